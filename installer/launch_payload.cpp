#include "installer/launch_payload.hpp"

#include "installer/show_message.hpp"
#include "resources/messages.hpp"
#include "installer/work_directory_path.hpp"
#include "plinth/log/log.hpp"
#include "plinth/unicode/convert.hpp"
#include "plinth/unique_resource.hpp"

#if !defined(_WIN64)
static_assert(sizeof(SHELLEXECUTEINFOW) == 60, "the launch record of 32-bit Windows");
#endif

BOOL shell_launcher::execute(SHELLEXECUTEINFOW* info) const { return ShellExecuteExW(info); }

const shell_launcher& system_shell() {
  static const shell_launcher shell;
  return shell;
}

namespace {

launch_outcome failed(bool silent, const char* text, const char* caption) {
  show_message(silent, text, caption);
  return launch_outcome{};
}

}  // namespace

launch_outcome launch_payload(const std::string& file, const std::string& parameters,
                              const std::string& start_directory, bool silent, bool log_ready,
                              const std::wstring& product_name, const shell_launcher& shell) {
  if (log_ready) {
    plinth::log::writef("");
    plinth::log::write_w(product_name);
    plinth::log::writef("File: %s", file.c_str());
    plinth::log::writef("Parameters: %s", parameters.c_str());
    plinth::log::writef("");
  }
  if (file.empty()) return failed(silent, messages::spawn_failed_text, messages::spawn_failed_caption);

  // The wide call: the shell's narrow one converts back and forth through the code page on its
  // own. Narrow text always converts (each byte or pair of bytes becomes a character).
  std::wstring wide_file, wide_parameters, wide_directory;
  try {
    wide_file = plinth::unicode::to_wide(file, CP_ACP);
    wide_parameters = plinth::unicode::to_wide(parameters, CP_ACP);
    // Under a drive root the start directory is "C:", which would start the payload in the work
    // directory, the current one of this process.
    wide_directory = plinth::unicode::to_wide(directory_argument(start_directory), CP_ACP);
  } catch (const std::exception&) {
    return failed(silent, messages::spawn_failed_text, messages::spawn_failed_caption);
  }

  // No owner window and no verb: the file's default verb, as a double click would do.
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // The process handle to wait on; and the whole launch done before the call returns, so that
  // a hand-over to a running program is complete before this process goes on or ends.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  // The shell's own error dialogs would stop an unattended run until someone closes them.
  if (silent) info.fMask |= SEE_MASK_FLAG_NO_UI;
  info.lpFile = wide_file.c_str();
  info.lpParameters = wide_parameters.c_str();
  info.lpDirectory = wide_directory.c_str();
  info.nShow = SW_SHOWNORMAL;

  if (!shell.execute(&info)) return failed(silent, messages::spawn_failed_text, messages::spawn_failed_caption);
  if (info.hProcess == nullptr) {
    // Nothing to wait on and nothing failed: the file went to a program that was already running.
    if (log_ready) plinth::log::writef("Handed to a running program, not waited for; the work directory stays for it");
    launch_outcome outcome;
    outcome.exit_code = 0;
    outcome.handed_over = true;
    return outcome;
  }
  const plinth::unique_handle process(info.hProcess);

  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0)
    return failed(silent, messages::wait_failed_text, messages::wait_failed_caption);
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.get(), &exit_code))
    return failed(silent, messages::exit_code_failed_text, messages::exit_code_failed_caption);
  // All 32 bits: codes above 255 and negative ones mean something to the payload's callers.
  launch_outcome outcome;
  outcome.exit_code = static_cast<int>(exit_code);
  return outcome;
}
