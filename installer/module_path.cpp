#include "installer/module_path.hpp"

#include <windows.h>

#include "plinth/read_sized_string.hpp"

std::string module_path() {
  // Read whole however deep the folder: a path cut at MAX_PATH would name another file.
  return plinth::read_filled_string<char>(
      [](std::uint32_t size, char* buffer) { return static_cast<std::uint32_t>(GetModuleFileNameA(nullptr, buffer, size)); },
      MAX_PATH);
}
