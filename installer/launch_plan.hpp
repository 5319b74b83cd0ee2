#pragma once
// The run's composition of its launch, free of system calls: the stub composes its launch with
// it, and the packer's dry run (kestor-pack explain) composes the very same one, so that what it
// shows cannot drift from what the stub does. Data in, data out: the caller extracts the archive
// between the two steps, reads the installer language, and resets the MSI log's attributes.
#include <optional>
#include <string>

#include "archive/variable_table.hpp"
#include "installer/launch_check.hpp"

// Before the extraction: sets "source" and cuts the user's /V switch out of `command_line` into
// "commandline". They go into the table first because the archive's values never replace a key.
// Returns the user's /V text.
std::string set_run_values(const std::string& command_line, const std::string& work_directory,
                           variable_table& table);

struct launch_plan {
  bool archive_ok = false;      // false: "Invalid Archive!", exit code 1, nothing started
  // The MSI log file the payload is asked to write (also for a refused archive): its attributes
  // are to be reset, since a read-only one left by an earlier run would make the installer fail.
  std::optional<std::string> msi_log;
  std::string program;          // the expanded "executable32"
  std::string payload;          // the program the shell starts: the work directory and `program`
  std::string parameters;       // its parameters, expanded, the installer language in front
  std::string start_directory;  // the work directory's parent
  launch_verdict launch;        // for an accepted archive: whether the payload may be started
};

// After the extraction, on the table it filled: merges the parameters and adds the MSI log
// option; then, for an accepted archive only, expands the parameters, puts `installer_language`
// (the recorded text, "" for none) first, finds the payload file and checks the launch against
// the files the extraction finished.
launch_plan plan_launch(variable_table& table, const std::string& work_directory, const std::string& user_v_text,
                        bool archive_ok, const std::string& installer_language, const extracted_files& extracted);
