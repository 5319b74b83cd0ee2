// The narrowing of directory paths over the system's code page conversion and file calls.
#include <windows.h>

#include <exception>

#include "installer/narrow_path.hpp"
#include "plinth/plain_file.hpp"
#include "plinth/read_sized_string.hpp"
#include "plinth/unicode/convert.hpp"
#include "plinth/unique_resource.hpp"

namespace {

// Converts to the ANSI code page without best-fit look-alikes, and keeps the result only when it
// converts back to the very same text (the used-default flag misses what best fit would map, and
// code pages that take no flags give no flag at all).
std::optional<std::string> lossless_narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  BOOL used_default = FALSE;
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  int size = WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, &used_default);
  if (size == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    size = WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
  }
  if (size <= 0 || used_default) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, text.data(), length, narrow.data(), size, nullptr,
                          flags != 0 ? &used_default : nullptr) != size ||
      used_default)
    return std::nullopt;
  try {
    if (plinth::unicode::to_wide(narrow, CP_ACP) != text) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return narrow;
}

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
  calls.lossless = lossless_narrow;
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
