#include <windows.h>

#include "installer/run_installation.hpp"

// The DLL search is restricted before this runs (dll_search_hardening.cpp).
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
  return run_installation(instance, command_line ? command_line : "");
}
