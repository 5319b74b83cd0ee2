#include "installer/windows_tree_file_system.hpp"

#include <windows.h>

#include "plinth/plain_file.hpp"
#include "plinth/unique_resource.hpp"

std::optional<std::vector<directory_entry>> windows_tree_file_system::list(const std::wstring& directory) {
  WIN32_FIND_DATAW data;
  const plinth::unique_find_handle search(FindFirstFileW((directory + L"*").c_str(), &data));
  if (!search.valid()) return std::nullopt;
  // The whole listing is read before anything is deleted, so no search stays open while the
  // walk descends.
  std::vector<directory_entry> entries;
  do {
    directory_entry entry;
    entry.name = data.cFileName;
    entry.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.reparse_point = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search.get(), &data));
  return entries;
}

bool windows_tree_file_system::delete_file(const std::wstring& path) { return delete_inside(path, false); }

bool windows_tree_file_system::remove_directory(const std::wstring& path) { return delete_inside(path, true); }

bool windows_tree_file_system::delete_inside(const std::wstring& path, bool directory) {
  const plinth::unique_handle entry(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING,
                                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!entry) return false;
  // A name that turned from a directory into a file or back since the listing is left alone.
  const plinth::result<plinth::file_facts> facts = plinth::facts_of(entry.get());
  if (!facts || facts->directory != directory) return false;
  const std::optional<file_location> location = location_of(entry.get());
  // The directory itself may go too, once it is empty.
  if (!location || !(lies_inside(*location, m_confined_to) || (directory && same_location(*location, m_confined_to))))
    return false;
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(entry.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}
