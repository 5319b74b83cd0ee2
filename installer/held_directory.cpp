#include "installer/held_directory.hpp"

#include <windows.h>

#include <exception>
#include <utility>

#include "installer/read_sized_string.hpp"
#include "plinth/unicode/convert.hpp"

namespace {

constexpr DWORD open_directory = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

std::string without_trailing_separator(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && path[path.size() - 2] != ':')
    path.pop_back();
  return path;
}

// The identity of a plain directory (neither a reparse point nor a file); false for anything else.
bool directory_identity(HANDLE handle, file_identity& identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return false;
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return false;
  identity.volume = information.dwVolumeSerialNumber;
  identity.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return true;
}

}  // namespace

held_directory held_directory::open(const std::string& path, const std::string& final_path) {
  held_directory held;
  // Listing access takes part in the system's sharing checks, so leaving out FILE_SHARE_DELETE
  // keeps everybody else from opening the directory to delete or rename it. The current
  // directory is opened without delete access too, so the two can be open together.
  plinth::unique_handle handle(CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           open_directory, nullptr));
  if (!handle || !directory_identity(handle.get(), held.m_identity)) return held;
  if (!same_path(final_path_of(handle.get()), without_trailing_separator(final_path))) return held;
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
  file_identity identity;
  if (!handle || !directory_identity(handle.get(), identity) || !(identity == m_identity)) return false;
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

std::string final_path_of(void* handle) {
  std::string path = read_sized_string([handle](std::uint32_t size, char* buffer) {
    return static_cast<std::uint32_t>(
        GetFinalPathNameByHandleA(handle, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS));
  });
  // The system answers in its long form: "\\?\C:\..." or "\\?\UNC\server\share\...".
  if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + path.substr(8);
  if (path.compare(0, 4, "\\\\?\\") == 0) return path.substr(4);
  return path;
}

std::string final_path_of(const std::string& path) {
  const plinth::unique_handle handle(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle ? final_path_of(handle.get()) : std::string();
}

bool same_path(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  try {
    const std::wstring wide_a = plinth::unicode::to_wide(a, CP_ACP), wide_b = plinth::unicode::to_wide(b, CP_ACP);
    return CompareStringOrdinal(wide_a.c_str(), static_cast<int>(wide_a.size()), wide_b.c_str(),
                                static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
  } catch (const std::exception&) {
    return false;  // a text the code page cannot hold names no path of ours
  }
}
