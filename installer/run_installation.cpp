#include "installer/run_installation.hpp"

#include <exception>
#include <memory>
#include <string>

#include "archive/extract_archive.hpp"
#include "archive/output_file.hpp"
#include "archive/variable_table.hpp"
#include "config/configuration.hpp"
#include "installer/command_line.hpp"
#include "installer/installer_language.hpp"
#include "installer/instance_lock.hpp"
#include "installer/launch_payload.hpp"
#include "installer/launch_plan.hpp"
#include "installer/message_box_reporter.hpp"
#include "resources/messages.hpp"
#include "installer/module_path.hpp"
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

// The log is optional: a run that cannot write it goes on without it.
bool open_log() {
  try {
    std::unique_ptr<plinth::log::file> listener(new plinth::log::file(get_temp_path() + log_base_name));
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
  config::bootstrap(instance);

  std::unique_ptr<plinth::real_mutex> instance_mutex = take_instance_lock(instance_mutex_name);
  if (!instance_mutex) {
    show_message(silent, messages::already_running_text, messages::already_running_caption);
    return 1;
  }

  held_directory work = make_work_directory(silent);
  if (!work.valid() || !SetCurrentDirectoryA(work.path().c_str())) {
    show_message(silent, messages::no_working_directory_text, messages::no_working_directory_caption);
    return 1;
  }
  const std::string& work_directory = work.path();

  // The extracted files stay held, closed to writers, until the payload has ended.
  held_output_files extracted;
  message_box_reporter reporter(silent);
  const std::wstring product = config::product_name();
  const launch_plan plan = plan_launch(
      command_line, work_directory, table,
      [&](variable_table& archive_table) {
        return extract_archive(module_path(), work_directory, archive_table, reporter, extracted);
      },
      reset_file_attributes,
      [&product](const std::string& parameters) { return add_language(parameters, product); });

  int exit_code = 1;
  if (!plan.archive_ok) {
    show_message(silent, messages::invalid_archive_text, messages::invalid_archive_caption);
  } else {
    exit_code = launch_payload(plan.payload, plan.parameters, plan.start_directory, silent, log_ready, product);
  }

  extracted.release();
  leave_work_directory(work);
  // Only the handle is closed, never unlock: the system releases the mutex when this process
  // ends, and a stub waiting for it then finds it abandoned, which counts as acquired.
  instance_mutex.reset();
  return exit_code;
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
