// The stack protector's guard value and failure path, in place of the compiler's support library.
//
// That library fills the guard through CryptAcquireContext, which makes the process load the
// cryptographic service provider and crypt32 before anything else runs: under Wine the largest
// single cost of the stub's start. The system's preferred generator, taken from the system
// folder's bcrypt.dll, gives the guard as unpredictable a value at a fraction of that. (Not
// RtlGenRandom: advapi32 forwards it to cryptbase.dll, which the loader would look for beside
// the package first.) Defining both symbols here keeps the library's object out of the link.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "installer/system_random.hpp"

extern "C" {

// The value every protected function copies below its locals on entry and checks on return. It
// starts as a fixed non-zero value for code that might run before the constructor below.
std::uintptr_t __stack_chk_guard = static_cast<std::uintptr_t>(0x2B992DDFA23249D6ULL);

// A protected function found its copy overwritten: the stack is no longer trustworthy, so the
// process ends at once, running nothing of its own (no handlers, no destructors), with the status
// Windows reserves for it.
[[noreturn]] void __stack_chk_fail() {
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  __builtin_trap();
}

}  // extern "C"

namespace {

// Runs right after the restriction of the library search (priority 101) and before every other
// static constructor, so that no function that checks the guard is on the stack when it changes.
// It is itself never protected: it would otherwise check against the value it has just replaced.
__attribute__((constructor(102), no_stack_protector)) void set_stack_guard() {
  std::uintptr_t value = 0;
  for (std::size_t filled = 0; filled < sizeof value; filled += sizeof(std::uint32_t)) {
    const std::optional<std::uint32_t> bits = system_random_bits();
    if (!bits) {
      value = 0;
      break;
    }
    value = (value << 16 << 16) | *bits;
  }
  if (value == 0) {
    // No random generator: what the system offers that differs between runs and processes.
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    value = __stack_chk_guard ^ static_cast<std::uintptr_t>(counter.QuadPart) ^
            (static_cast<std::uintptr_t>(GetCurrentProcessId()) << 16) ^ GetCurrentThreadId() ^
            now.dwLowDateTime ^ GetTickCount();
  }
  __stack_chk_guard = value;
}

}  // namespace
