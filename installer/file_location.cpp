#include "installer/file_location.hpp"

#include <windows.h>

#include <vector>

#include "plinth/plain_file.hpp"

namespace {

std::wstring with_separator(const std::wstring& path) {
  return !path.empty() && path.back() == L'\\' ? path : path + L'\\';
}

}  // namespace

std::optional<file_location> location_of(void* handle) {
  const plinth::result<plinth::file_facts> facts = plinth::facts_of(handle);
  if (!facts) return std::nullopt;
  // A path on a volume is at most 32,767 characters; the buffer holds that and the length field.
  std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size())))
    return std::nullopt;
  const auto* name = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
  file_location location;
  location.volume = facts->identity.volume;
  location.path.assign(name->FileName, name->FileNameLength / sizeof(wchar_t));
  while (location.path.size() > 1 && location.path.back() == L'\\') location.path.pop_back();
  if (location.path.empty() || location.path.front() != L'\\') return std::nullopt;
  return location;
}

file_location location_in(const file_location& directory, const std::wstring& name) {
  return {directory.volume, with_separator(directory.path) + name};
}

bool same_location(const file_location& a, const file_location& b) {
  return a.volume == b.volume && plinth::same_path(a.path, b.path);
}

bool lies_inside(const file_location& inner, const file_location& outer) {
  const std::wstring prefix = with_separator(outer.path);
  return inner.volume == outer.volume && inner.path.size() > prefix.size() &&
         plinth::same_path(inner.path.substr(0, prefix.size()), prefix);
}
