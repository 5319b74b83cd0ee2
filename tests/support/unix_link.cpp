#include "tests/support/unix_link.hpp"

#include <windows.h>

#include <functional>
#include <vector>

#include "plinth/unicode/convert.hpp"
#include "tests/support/process.hpp"

namespace test_support {
namespace {

// Runs `program` (a Unix path: Wine starts Unix programs too) with `option` and the paths, then
// waits until `done` holds. Wine gives no process handle to wait on for a Unix program.
bool run_unix(const std::string& program, const std::string& option, const std::vector<std::string>& paths,
              const std::function<bool()>& done) {
  std::string command = program;
  if (!option.empty()) command += " " + option;
  for (const std::string& path : paths) {
    const std::string unix = unix_path(path);
    if (unix.empty()) return false;
    command += " " + quoted(unix);
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    return false;
  const unique_handle process(started.hProcess), thread(started.hThread);
  for (int waited = 0; waited < 10000; waited += 20) {
    if (done()) return true;
    Sleep(20);
  }
  return false;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::string unix_path(const std::string& windows_path) {
  using unix_name_call = char*(CDECL*)(const WCHAR*);
  const auto call = reinterpret_cast<unix_name_call>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
  if (!call) return {};
  char* name = call(plinth::unicode::to_wide(windows_path, CP_ACP).c_str());
  if (!name) return {};
  std::string path = name;
  HeapFree(GetProcessHeap(), 0, name);
  return path;
}

bool make_unix_symbolic_link(const std::string& target, const std::string& link) {
  return run_unix("/bin/ln", "-s", {target, link}, [&link] { return exists(link); });
}

bool make_unix_hard_link(const std::string& target, const std::string& link) {
  return run_unix("/bin/ln", "", {target, link}, [&link] { return exists(link); });
}

bool unix_rename(const std::string& from, const std::string& to) {
  return run_unix("/bin/mv", "", {from, to}, [&from, &to] { return !exists(from) && exists(to); });
}

bool unix_remove_link(const std::string& link) {
  return run_unix("/bin/rm", "", {link}, [&link] { return !exists(link); });
}

}  // namespace test_support
