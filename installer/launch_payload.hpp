#pragma once
// Starting the payload through the shell and passing its exit code on.
#include <windows.h>
#include <shellapi.h>

#include <string>

// The shell's launch call. Tests derive a stand-in (a launch that fails, a process handle that
// cannot be waited on, a hand-over to a running program) and pass it in.
class shell_launcher {
 public:
  virtual ~shell_launcher() = default;
  // ShellExecuteExW.
  virtual BOOL execute(SHELLEXECUTEINFOW* info) const;
};
// The system's own.
const shell_launcher& system_shell();

struct launch_outcome {
  int exit_code = 1;
  // The shell gave the file to a program that was already running (a document handed over by
  // DDE, an application that reuses its instance): there is no process to wait for, and the
  // files in the work directory now belong to that program.
  bool handed_over = false;
};

// Starts `file` with `parameters` in `start_directory` with the file's default verb, shown
// normally, waits for it without a time-out and returns its exit code unchanged (any 32-bit
// value). Returns 1 after a message box (unless silent) when the file is empty or cannot be
// started, or when the wait or the exit code fails. A launch the shell reports as done without a
// process is not waited on: exit code 0, handed over. With `log_ready` the launch is logged first:
// an empty line, the product name, "File: ...", "Parameters: ...", an empty line.
launch_outcome launch_payload(const std::string& file, const std::string& parameters,
                              const std::string& start_directory, bool silent, bool log_ready,
                              const std::wstring& product_name, const shell_launcher& shell = system_shell());
