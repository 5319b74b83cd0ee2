#pragma once
// The system calls through which the registry library reads. A test derives stand-ins for what
// cannot be provoked on every test machine (a refused write access, a value that changes between
// two queries, an expansion that fails) and passes them to the root key; every key opened below
// it uses the same.
#include <windows.h>

namespace plinth {
namespace registry2 {

class system_calls {
 public:
  virtual ~system_calls() = default;
  // RegOpenKeyExW.
  virtual LONG open_key(HKEY parent, LPCWSTR path, DWORD options, REGSAM access, PHKEY result) const;
  // RegQueryValueExW.
  virtual LONG query_value(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) const;
  // ExpandEnvironmentStringsW.
  virtual DWORD expand_strings(LPCWSTR source, LPWSTR destination, DWORD capacity) const;
};

// The system's own.
const system_calls& real_system_calls();

}  // namespace registry2
}  // namespace plinth
