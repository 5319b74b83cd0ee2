// Built with the stub's stack guard. "guard": exits with the low 32 bits of the guard value this
// process runs with. "overrun N": writes N bytes into an 8-byte local array, then returns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" std::uintptr_t __stack_chk_guard;

namespace {

__attribute__((noinline)) void overrun(std::size_t count) {
  char buffer[8];
  volatile char* bytes = buffer;
  for (std::size_t i = 0; i < count; ++i) bytes[i] = 'x';
  asm volatile("" : : "r"(buffer) : "memory");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "guard") == 0) return static_cast<int>(__stack_chk_guard);
  if (argc == 3 && std::strcmp(argv[1], "overrun") == 0) {
    overrun(static_cast<std::size_t>(std::atoi(argv[2])));
    return 0;
  }
  return 2;
}
