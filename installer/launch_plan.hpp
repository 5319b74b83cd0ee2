#pragma once
// The run's steps from its work directory to the payload's launch, in the stub's order, free of
// system calls: the stub runs them for real, and the packer's dry run (kestor-pack explain) runs
// the very same steps, so that what it shows cannot drift from what the stub does. What needs the
// system (the extraction's files and boxes, the MSI log's attributes, the registry's installer
// language) comes in from the caller.
#include <functional>
#include <string>

#include "archive/variable_table.hpp"
#include "installer/command_line.hpp"
#include "installer/launch_check.hpp"

struct launch_plan {
  std::string user_v_text;      // the user's /V switch's text, cut out of the command line
  bool archive_ok = false;      // false: "Invalid Archive!", exit code 1, nothing started
  std::string program;          // the expanded "executable32"
  std::string payload;          // the program the shell starts: the work directory and `program`
  std::string parameters;       // its parameters, expanded, the installer language in front
  std::string start_directory;  // the work directory's parent
  launch_verdict launch;        // for an accepted archive: whether the payload may be started
};

// Reads the archive into the table; true when the stub accepts it.
using archive_extraction = std::function<bool(variable_table& table)>;
// Puts the installer language in front of the expanded parameters (or leaves them as they are).
using language_placement = std::function<std::string(const std::string& parameters)>;

// Sets "source", cuts the user's /V switch out of `command_line` into "commandline", extracts,
// merges the parameters, adds the MSI log option and, for an accepted archive, expands the
// parameters, puts the language first, finds the payload file and checks the launch against the
// files the extraction finished (`extracted`, as filled by `extract`).
launch_plan plan_launch(const std::string& command_line, const std::string& work_directory, variable_table& table,
                        const archive_extraction& extract, const reset_file_attributes_function& reset_attributes,
                        const language_placement& language_first, const extracted_files& extracted);
