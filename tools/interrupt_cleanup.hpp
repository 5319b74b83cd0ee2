#pragma once
// Files that must not outlive an interrupted run: the temporary files the packer is writing.
// Once the handlers are installed, SIGINT, SIGTERM and SIGHUP remove every file still
// registered and end the process with 128 + the signal's number, the code shells report for a
// program ended by that signal.
#include <string>

void install_interrupt_cleanup();

// Registers `path` for removal on an interrupt until release() or the end of this object.
// The path is used as given, so it must stay valid while the working directory stays put.
class interrupt_removal {
 public:
  explicit interrupt_removal(const std::string& path);
  ~interrupt_removal() { release(); }
  interrupt_removal(const interrupt_removal&) = delete;
  interrupt_removal& operator=(const interrupt_removal&) = delete;

  // The file is complete (renamed into place) or gone: an interrupt leaves it alone.
  void release();

 private:
  int m_slot = -1;
};
