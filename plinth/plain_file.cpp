#include "plinth/plain_file.hpp"

#include <exception>

#include "plinth/final_path.hpp"
#include "plinth/read_sized_string.hpp"
#include "plinth/unicode/convert.hpp"

#include <windows.h>

namespace plinth {
namespace {

// Runs a path function of the system that takes a buffer and its size in characters and returns
// the length of the path without its terminator, the size it needs (terminator included) when the
// buffer is too small, or 0 on failure. The system's error code on failure, else 0.
template <typename Call>
DWORD path_from(Call call, std::wstring& path) {
  DWORD error = 0;
  path = read_sized_string<wchar_t>(
      [&](std::uint32_t size, wchar_t* buffer) {
        const DWORD length = call(buffer, size);
        if (length == 0) error = GetLastError();
        return length;
      },
      MAX_PATH);
  // A path that keeps growing between the calls is given up after a few rounds.
  if (path.empty() && error == 0) error = ERROR_INSUFFICIENT_BUFFER;
  return error;
}

// The path asked for as the system spells the file it names: complete, with long names where it
// was given short (8.3) ones, as the temporary directory often is.
DWORD full_long_path(const std::wstring& path, std::wstring& full) {
  if (const DWORD error = path_from(
          [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); }, full))
    return error;
  std::wstring long_form;
  // Without the right to list a parent directory the long form cannot be had; the full path is
  // then compared as it is, which can only refuse more.
  if (path_from([&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(full.c_str(), buffer, size); },
                long_form) == 0)
    full = long_form;
  return 0;
}

plain_file_fault examine(HANDLE file, const std::wstring& path, std::wstring& final_path, unsigned long& error) {
  if (GetFileType(file) != FILE_TYPE_DISK) return plain_file_fault::not_a_plain_file;
  const result<file_facts> facts = facts_of(file);
  if (!facts) {
    error = facts.error();
    return plain_file_fault::unverifiable;
  }
  if (facts->directory || facts->reparse_point) return plain_file_fault::not_a_plain_file;
  if (facts->links != 1) return plain_file_fault::several_links;

  // A link the system followed anyway (a file system whose links are no reparse points) shows
  // in the path of what was opened.
  result<std::wstring> opened = final_path_of(file);
  if (!opened) {
    error = opened.error();
    return plain_file_fault::unverifiable;
  }
  final_path = std::move(*opened);
  std::wstring asked;
  error = full_long_path(path, asked);
  if (error != 0) return plain_file_fault::unverifiable;
  return same_path(asked, final_path) ? plain_file_fault::none : plain_file_fault::elsewhere;
}

}  // namespace

result<file_facts> facts_of(void* handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return failure{GetLastError()};
  file_facts facts;
  facts.identity.volume = information.dwVolumeSerialNumber;
  facts.identity.index = (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  facts.directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.reparse_point = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  facts.links = information.nNumberOfLinks;
  return facts;
}

result<std::wstring> final_path_of(void* handle) {
  std::wstring final_path;
  if (const DWORD error = path_from(
          [&](wchar_t* buffer, DWORD size) {
            return GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
          },
          final_path))
    return failure{error};
  return without_verbatim_prefix(final_path);
}

bool same_path(const std::wstring& a, const std::wstring& b) {
  // The file system's own rule: ordinal, ignoring case by the system's upper-case table.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

plain_file open_plain_file(const std::wstring& path, unsigned long access, unsigned long share, when_missing missing) {
  plain_file result;
  auto open = [&](DWORD disposition) {
    result.handle.reset(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    result.error = result.handle ? 0 : GetLastError();
  };
  // Opening and creating are two steps: creating only ever makes a new name (CREATE_NEW fails
  // on any name that exists, a link to a missing file included), so nothing is created at the
  // far end of a link.
  open(OPEN_EXISTING);
  if (!result.handle && result.error == ERROR_FILE_NOT_FOUND && missing == when_missing::create) {
    open(CREATE_NEW);
    // Somebody made the name in between: take what is there now, examined like anything else.
    if (!result.handle && result.error == ERROR_FILE_EXISTS) open(OPEN_EXISTING);
  }
  if (!result.handle) {
    result.fault = plain_file_fault::open_failed;
    return result;
  }
  result.fault = examine(result.handle.get(), path, result.final_path, result.error);
  if (result.fault != plain_file_fault::none) {
    result.handle.reset();
    result.final_path.clear();
  }
  return result;
}

plain_file open_plain_file(const std::string& path, unsigned long access, unsigned long share, when_missing missing) {
  std::wstring wide;
  try {
    // The code page the A functions of the file system convert with.
    wide = unicode::to_wide(path, CP_ACP);
  } catch (const std::exception&) {
    plain_file refused;
    refused.fault = plain_file_fault::open_failed;
    refused.error = ERROR_NO_UNICODE_TRANSLATION;
    return refused;
  }
  return open_plain_file(wide, access, share, missing);
}

const char* describe(plain_file_fault fault) {
  switch (fault) {
    case plain_file_fault::none:
      return "";
    case plain_file_fault::open_failed:
      return "it cannot be opened";
    case plain_file_fault::not_a_plain_file:
      return "it is a directory, a link or a device";
    case plain_file_fault::several_links:
      return "it has more than one name (a hard link)";
    case plain_file_fault::elsewhere:
      return "it leads to another file";
    case plain_file_fault::unverifiable:
      return "it cannot be examined";
  }
  return "";
}

}  // namespace plinth
