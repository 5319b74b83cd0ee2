#include "installer/held_directory.hpp"

#include <windows.h>

#include <utility>

#include "plinth/plain_file.hpp"

namespace {

constexpr DWORD open_directory = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

std::wstring without_trailing_separator(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') && path[path.size() - 2] != L':')
    path.pop_back();
  return path;
}

// The identity of a plain directory (neither a reparse point nor a file); false for anything else.
bool directory_identity(HANDLE handle, plinth::file_identity& identity) {
  plinth::file_facts facts;
  unsigned long error = 0;
  if (!plinth::facts_of(handle, facts, error) || !facts.directory || facts.reparse_point) return false;
  identity = facts.identity;
  return true;
}

}  // namespace

held_directory held_directory::open(const std::string& path, const std::wstring& final_path) {
  held_directory held;
  // Listing access takes part in the system's sharing checks, so leaving out FILE_SHARE_DELETE
  // keeps everybody else from opening the directory to delete or rename it. The current
  // directory is opened without delete access too, so the two can be open together.
  plinth::unique_handle handle(CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           open_directory, nullptr));
  if (!handle || !directory_identity(handle.get(), held.m_identity)) return held;
  unsigned long error = 0;
  if (!plinth::same_path(plinth::final_path_of(handle.get(), error), without_trailing_separator(final_path)))
    return held;
  held.m_path = path;
  held.m_handle = std::move(handle);
  return held;
}

bool held_directory::remove() {
  if (!valid()) return false;
  // A handle with delete access cannot be had while the held one denies deletion to others.
  m_handle.reset();
  plinth::unique_handle handle(CreateFileA(m_path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, open_directory, nullptr));
  plinth::file_identity identity;
  if (!handle || !directory_identity(handle.get(), identity) || !(identity == m_identity)) return false;
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

std::wstring directory_final_path(const std::string& path) {
  const plinth::unique_handle handle(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  unsigned long error = 0;
  return handle ? without_trailing_separator(plinth::final_path_of(handle.get(), error)) : std::wstring();
}
