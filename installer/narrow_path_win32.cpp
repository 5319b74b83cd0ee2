// The narrowing of directory paths over the system's code page conversion and file calls.
#include <windows.h>

#include "installer/narrow_path.hpp"
#include "plinth/plain_file.hpp"
#include "plinth/read_sized_string.hpp"
#include "plinth/unicode/convert.hpp"
#include "plinth/unique_resource.hpp"

namespace {

std::wstring short_form(const std::wstring& path) {
  return plinth::read_sized_string<wchar_t>([&path](std::uint32_t size, wchar_t* buffer) {
    return static_cast<std::uint32_t>(GetShortPathNameW(path.c_str(), buffer, size));
  });
}

// The identity of the directory a path opens, links followed; nothing for anything else.
template <class open_call>
std::optional<plinth::file_identity> directory_identity(const open_call& open) {
  const plinth::unique_handle handle(open(FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::nullopt;
  const plinth::result<plinth::file_facts> facts = plinth::facts_of(handle.get());
  if (!facts || !facts->directory) return std::nullopt;
  return facts->identity;
}

}  // namespace

std::optional<std::string> narrow_directory_path(const std::wstring& directory, const plinth::file_identity& identity) {
  narrowing_calls calls;
  calls.lossless = [](const std::wstring& text) { return plinth::unicode::to_narrow_exactly(text, CP_ACP); };
  calls.short_form = short_form;
  calls.names_directory = [&identity](const std::string& narrow) {
    const std::optional<plinth::file_identity> opened = directory_identity(
        [&narrow](auto... arguments) { return CreateFileA(narrow.c_str(), arguments...); });
    return opened && *opened == identity;
  };
  return narrow_directory_path(directory, calls);
}

std::optional<std::string> narrow_directory_path(const std::wstring& directory) {
  const std::optional<plinth::file_identity> identity = directory_identity(
      [&directory](auto... arguments) { return CreateFileW(directory.c_str(), arguments...); });
  if (!identity) return std::nullopt;
  return narrow_directory_path(directory, *identity);
}
