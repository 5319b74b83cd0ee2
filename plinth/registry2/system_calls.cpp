#include "plinth/registry2/system_calls.hpp"

namespace plinth {
namespace registry2 {

LONG system_calls::open_key(HKEY parent, LPCWSTR path, DWORD options, REGSAM access, PHKEY result) const {
  return RegOpenKeyExW(parent, path, options, access, result);
}

LONG system_calls::query_value(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                               LPDWORD size) const {
  return RegQueryValueExW(key, name, reserved, type, data, size);
}

DWORD system_calls::expand_strings(LPCWSTR source, LPWSTR destination, DWORD capacity) const {
  return ExpandEnvironmentStringsW(source, destination, capacity);
}

const system_calls& real_system_calls() {
  static const system_calls calls;
  return calls;
}

}  // namespace registry2
}  // namespace plinth
