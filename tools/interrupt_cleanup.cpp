#include "tools/interrupt_cleanup.hpp"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/tool_error.hpp"

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace {

// A handler may only read what is already in place, so each path is copied into memory of its
// own and published with one atomic store; the handler calls nothing but unlink and _exit.
constexpr int slot_count = 16;
std::atomic<char*> slots[slot_count];

void remove_path(const char* path) {
#ifdef _WIN32
  _unlink(path);
#else
  unlink(path);
#endif
}

extern "C" void on_interrupt(int signal_number) {
  for (std::atomic<char*>& slot : slots) {
    if (const char* path = slot.load()) remove_path(path);
  }
  _exit(128 + signal_number);
}

}  // namespace

void install_interrupt_cleanup() {
#ifdef _WIN32
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
#else
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
#endif
}

interrupt_removal::interrupt_removal(const std::string& path) {
  char* copy = static_cast<char*>(std::malloc(path.size() + 1));
  if (!copy) throw tool_error("out of memory");
  std::memcpy(copy, path.c_str(), path.size() + 1);
  for (int i = 0; i < slot_count; ++i) {
    char* expected = nullptr;
    if (slots[i].compare_exchange_strong(expected, copy)) {
      m_slot = i;
      return;
    }
  }
  std::free(copy);
  throw tool_error("too many files open for writing at once");
}

void interrupt_removal::release() {
  if (m_slot < 0) return;
  std::free(slots[m_slot].exchange(nullptr));
  m_slot = -1;
}
