// A stand-in for a real installer: it notes how it was started in wrap-setup.log in its current
// folder (the user's temporary folder, when a Kestor package starts it) and reports success.
#include <windows.h>

#include <fstream>
#include <string>

namespace {

// The folder of this program, with its trailing backslash.
std::string own_folder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const bool readme = GetFileAttributesA((own_folder() + "readme.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
  std::ofstream log("wrap-setup.log");
  log << "command line: " << GetCommandLineA() << "\n"
      << "readme.txt beside setup: " << (readme ? "yes" : "no") << "\n";
  log.close();
  return log ? 0 : 1;
}
