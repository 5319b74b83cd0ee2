// The smallest GUI program, built like the stub (same toolchain, flags and static run time), as
// the floor of a process's start for the start-up benchmark. It imports user32 as every GUI
// program does (the stub shows message boxes), without showing anything unless asked to.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  if (std::strcmp(command_line, "/box") == 0) MessageBoxA(nullptr, "minimal", "minimal", MB_OK);
  return 0;
}
