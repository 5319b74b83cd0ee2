#pragma once
// A directory handed on through narrow interfaces (the payload's command line, the ANSI calls that
// still take one): only ever a narrow path that names that very directory. The ANSI code page
// cannot hold every name, and the system's own conversion replaces what it cannot hold with a
// look-alike ("Ŝam" becomes "Sam", another directory) or "?"; so a name is narrowed only when it
// comes back unchanged, and otherwise by its short (8.3) form when that one does. Free of system
// calls: the conversions and the checks come in from the caller.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// Room for a short file name (8.3) after the directory within MAX_PATH: the longest directory
// that the narrow file calls can still create files in.
constexpr std::size_t narrow_directory_limit = 260 - 1 - 12;

struct narrowing_calls {
  // The text in the narrow code page when it converts back to exactly the same text; nothing
  // otherwise.
  std::function<std::optional<std::string>(const std::wstring&)> lossless;
  // The path's short form as the system gives it; empty when it has none.
  std::function<std::wstring(const std::wstring&)> short_form;
  // Whether the narrow path opens the directory meant.
  std::function<bool(const std::string&)> names_directory;
};

// The directory's path itself, else its short form: the first that narrows without loss, is at
// most narrow_directory_limit characters long and opens the directory meant. Nothing when
// neither does: the caller then refuses rather than work somewhere else.
std::optional<std::string> narrow_directory_path(const std::wstring& directory, const narrowing_calls& calls);

namespace plinth {
struct file_identity;
}

// The same over the system, in the ANSI code page the narrow calls use: the narrow path must
// open the directory with this identity (the held work directory).
std::optional<std::string> narrow_directory_path(const std::wstring& directory, const plinth::file_identity& identity);

// The same for a directory named by its path alone (links on the way followed): the temporary
// directory. Nothing when it cannot be opened.
std::optional<std::string> narrow_directory_path(const std::wstring& directory);
