#include "installer/narrow_path.hpp"

std::optional<std::string> narrow_directory_path(const std::wstring& directory, const narrowing_calls& calls) {
  auto usable = [&](const std::wstring& path) -> std::optional<std::string> {
    if (path.empty()) return std::nullopt;
    std::optional<std::string> narrow = calls.lossless(path);
    if (!narrow || narrow->empty() || narrow->size() > narrow_directory_limit || !calls.names_directory(*narrow))
      return std::nullopt;
    return narrow;
  };
  if (std::optional<std::string> as_named = usable(directory)) return as_named;
  // The short form is asked for only when needed: the system may have to read every directory
  // on the way for it.
  return usable(calls.short_form(directory));
}
