#include "installer/held_directory.hpp"

#include <windows.h>

#include <utility>

#include "plinth/plain_file.hpp"

namespace {

constexpr DWORD open_directory = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// The identity of a plain directory (neither a reparse point nor a file); false for anything else.
bool directory_identity(HANDLE handle, plinth::file_identity& identity) {
  const plinth::result<plinth::file_facts> facts = plinth::facts_of(handle);
  if (!facts || !facts->directory || facts->reparse_point) return false;
  identity = facts->identity;
  return true;
}

}  // namespace

held_directory held_directory::open(const std::wstring& path, const file_location& location) {
  held_directory held;
  // Listing access takes part in the system's sharing checks, so leaving out FILE_SHARE_DELETE
  // keeps everybody else from opening the directory to delete or rename it. The current
  // directory is opened without delete access too, so the two can be open together.
  plinth::unique_handle handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           open_directory, nullptr));
  if (!handle || !directory_identity(handle.get(), held.m_identity)) return held;
  const std::optional<file_location> found = location_of(handle.get());
  if (!found || !same_location(*found, location)) return held;
  held.m_path = path;
  held.m_location = *found;
  held.m_handle = std::move(handle);
  return held;
}

bool held_directory::remove() {
  if (!valid()) return false;
  // A handle with delete access cannot be had while the held one denies deletion to others.
  m_handle.reset();
  plinth::unique_handle handle(CreateFileW(m_path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, open_directory, nullptr));
  plinth::file_identity identity;
  if (!handle || !directory_identity(handle.get(), identity) || !(identity == m_identity)) return false;
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

std::optional<file_location> directory_location(const std::wstring& path) {
  const plinth::unique_handle handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::nullopt;
  const plinth::result<plinth::file_facts> facts = plinth::facts_of(handle.get());
  if (!facts || !facts->directory) return std::nullopt;
  return location_of(handle.get());
}
