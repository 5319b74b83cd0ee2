#pragma once
// The system calls through which the configuration finds its module and folders, and registers
// work for process exit. A test derives stand-ins (a module path longer than any test machine
// offers, a user without a profile folder, a count of exit registrations) and passes them to the
// bootstrap.
#include <windows.h>

namespace config {

class system_calls {
 public:
  virtual ~system_calls() = default;
  // GetModuleFileNameW.
  virtual DWORD module_file_name(HMODULE module, LPWSTR buffer, DWORD capacity) const;
  // SHGetFolderPathW.
  virtual HRESULT folder_path(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path) const;
  // std::atexit.
  virtual int at_exit(void (*function)()) const;
};

// The system's own.
const system_calls& real_system_calls();

}  // namespace config
