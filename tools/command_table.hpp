#pragma once
// The commands of kestor-pack and the options each accepts: one table that the command line is
// checked against before a command runs, so that an unknown option always ends the run with
// exit code 2, whatever else the command line holds (--help and --version included).
#include <string>
#include <vector>

#include "tools/commands.hpp"

struct option_spec {
  const char* long_name;
  const char* short_name;  // null when there is none
  bool takes_value;
};

struct command_spec {
  const char* name;
  int (*run)(const arguments&);
  const char* help;
  std::vector<option_spec> options;  // besides the common ones
};

// The options every command accepts: --help, --version, --quiet.
const std::vector<option_spec>& common_options();
const std::vector<command_spec>& command_table();

// A command line checked against its command's options.
struct checked_arguments {
  arguments command_arguments;  // what the command parses: without the common options
  bool help = false;
  bool version = false;
  bool quiet = false;
  bool json = false;  // --json was given where the command takes it
};

// Throws usage_error for an option the command does not take, or one without its value.
checked_arguments check_arguments(const command_spec& command, const arguments& args);
