#include "config/system_calls.hpp"

#include <cstdlib>

#include <shlobj.h>

namespace config {

DWORD system_calls::module_file_name(HMODULE module, LPWSTR buffer, DWORD capacity) const {
  return GetModuleFileNameW(module, buffer, capacity);
}

HRESULT system_calls::folder_path(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path) const {
  return SHGetFolderPathW(owner, folder, token, flags, path);
}

int system_calls::at_exit(void (*function)()) const { return std::atexit(function); }

const system_calls& real_system_calls() {
  static const system_calls calls;
  return calls;
}

}  // namespace config
