// Helper process of the crash-dump tests: "crashing_threads <dump base> <threads>" puts an
// earlier top-level filter in place, installs the dump handler with the base, and lets the given
// number of threads crash at the same moment. The earlier filter ends the process with exit code
// 7, so that the test sees it ran. Exit code 3: the handler could not be installed; 4: the crash
// did not end the process within a minute.
#include <cstdlib>
#include <vector>

#include <windows.h>

#include "plinth/dump_handler.hpp"
#include "plinth/unique_resource.hpp"

namespace {

HANDLE go = nullptr;

LONG WINAPI earlier_filter(EXCEPTION_POINTERS*) {
  TerminateProcess(GetCurrentProcess(), 7);
  return EXCEPTION_CONTINUE_SEARCH;
}

DWORD WINAPI crash(void*) {
  WaitForSingleObject(go, INFINITE);
  RaiseException(0xE0000001, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  SetUnhandledExceptionFilter(earlier_filter);
  if (!plinth::install_dump_handler(argv[1])) return 3;
  plinth::unique_handle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  go = release.get();
  std::vector<plinth::unique_handle> threads;
  for (int i = 0; i < std::atoi(argv[2]); ++i) threads.emplace_back(CreateThread(nullptr, 0, crash, nullptr, 0, nullptr));
  Sleep(200);
  SetEvent(go);
  Sleep(60000);
  return 4;
}
