#include "installer/run_installation.hpp"

#include <exception>
#include <memory>
#include <string>

#include "archive/extract_archive.hpp"
#include "archive/output_file.hpp"
#include "archive/recorded_output_files.hpp"
#include "archive/variable_table.hpp"
#include "config/configuration.hpp"
#include "installer/command_line.hpp"
#include "installer/held_package.hpp"
#include "installer/installer_language.hpp"
#include "installer/instance_lock.hpp"
#include "installer/launch_payload.hpp"
#include "installer/launch_plan.hpp"
#include "resources/messages.hpp"
#include "installer/narrow_path.hpp"
#include "installer/reset_file_attributes.hpp"
#include "installer/show_message.hpp"
#include "installer/work_directory.hpp"
#include "installer/work_directory_path.hpp"
#include "plinth/log/file.hpp"
#include "plinth/log/log.hpp"
#include "plinth/real_mutex.hpp"

namespace {

constexpr char instance_mutex_name[] = "Tovrelin.Installation";
constexpr char log_base_name[] = "Kestor";

// The log is optional: a run that cannot write it goes on without it, and so does a run whose
// temporary directory has no narrow name that leads there and nowhere else.
bool open_log() {
  try {
    const std::optional<std::string> temp = narrow_directory_path(read_temp_path().value_or(L""));
    if (!temp) return false;
    std::unique_ptr<plinth::log::file> listener(new plinth::log::file(*temp + log_base_name));
    plinth::log::attach(listener.get());
    listener.release();
    return true;
  } catch (...) {
    return false;
  }
}

// Steps from the lock to the removal of the work directory. Exceptions leave it to the caller's
// handler, which leaves the work directory in place for inspection.
int install(HINSTANCE instance, const std::string& command_line, bool silent, bool log_ready,
            variable_table& table) {
  // The package is held before anything else, and the archive is read from it alone.
  const held_package package = hold_own_package();
  if (!package.held()) {
    if (log_ready) plinth::log::writef("Package refused: %s", package.refusal.c_str());
    show_message(silent, messages::invalid_archive_text, messages::invalid_archive_caption);
    return 1;
  }

  config::bootstrap(instance);

  std::unique_ptr<plinth::real_mutex> instance_mutex = take_instance_lock(instance_mutex_name);
  if (!instance_mutex) {
    show_message(silent, messages::already_running_text, messages::already_running_caption);
    return 1;
  }

  held_directory work = make_work_directory(silent);
  // The payload's command line and start directory are narrow: they name the work directory only
  // by a narrow path that leads there and nowhere else.
  const std::optional<std::string> narrow_work =
      work.valid() ? narrow_directory_path(work.path(), work.identity()) : std::nullopt;
  if (!narrow_work || !SetCurrentDirectoryW(work.path().c_str())) {
    show_message(silent, messages::no_working_directory_text, messages::no_working_directory_caption);
    // Nothing was put into it yet.
    work.remove();
    return 1;
  }
  const std::string& work_directory = *narrow_work;

  const std::wstring product = config::product_name();
  const std::string user_v_text = set_run_values(command_line, work_directory, table);

  // The extracted files stay held, closed to writers, until the payload has ended; the payload
  // must be one of them.
  held_output_files extracted;
  recorded_output_files recorded(extracted, work_directory);
  message_box_reporter reporter(silent);
  const bool accepted = extract_archive(*package.file, package.name, work_directory, table, reporter, recorded).accepted;

  // The registry is asked only for an archive the stub accepts.
  const std::string language = accepted ? read_installer_language(product) : std::string();
  const launch_plan plan = plan_launch(table, work_directory, user_v_text, accepted, language, recorded.finished());
  if (plan.msi_log) reset_file_attributes(*plan.msi_log);

  launch_outcome outcome;
  if (!plan.archive_ok) {
    show_message(silent, messages::invalid_archive_text, messages::invalid_archive_caption);
  } else if (!plan.launch.allowed()) {
    if (log_ready) {
      plinth::log::writef("Not started: %s (error %lu): %s", plan.payload.c_str(), plan.launch.error_code(),
                          plan.launch.reason().c_str());
    }
    show_message(silent, messages::spawn_failed_text, messages::spawn_failed_caption);
  } else {
    outcome = launch_payload(plan.payload, plan.parameters, plan.start_directory, silent, log_ready, product);
  }

  extracted.release();
  // A program that was handed the payload's file keeps using the work directory after this run.
  if (!outcome.handed_over) leave_work_directory(work);
  // Only the handle is closed, never unlock: the system releases the mutex when this process
  // ends, and a stub waiting for it then finds it abandoned, which counts as acquired.
  instance_mutex.reset();
  return outcome.exit_code;
}

}  // namespace

int run_installation(HINSTANCE instance, const char* command_line) {
  variable_table table;
  int exit_code = 1;
  bool silent = false;
  try {
    const bool log_ready = open_log();
    silent = has_silent_switch(command_line);
    exit_code = install(instance, command_line, silent, log_ready, table);
  } catch (const std::exception& error) {
    show_message(silent, messages::unhandled_text, error.what());
    exit_code = 1;
  } catch (...) {
    show_message(silent, messages::unhandled_text, messages::no_context_caption);
    exit_code = 1;
  }
  plinth::log::detach_all();
  return exit_code;
}
