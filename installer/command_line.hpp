#pragma once
// Composition of the payload's command line from the user's arguments and the archive's values.
// Pure string logic on the run's variable table, so that it is tested natively and shared with
// the packer's dry run; the one system call involved (resetting the MSI log's attributes) is the
// driver's, on the path add_msi_log returns.
#include <optional>
#include <string>

#include "archive/variable_table.hpp"

// Stores the work directory (given with its trailing backslash) without that backslash as
// "source", through which archive values name the extracted files.
void set_source(variable_table& table, const std::string& work_directory);

// True when the command line holds "/s" anywhere (lower-case s only), also inside a longer word
// or a /V text. The switch is not removed: it reaches the payload with the rest.
bool has_silent_switch(const std::string& command_line);

// Cuts the user's /V switch out of the command line: the first quoted /V"..." if there is one,
// otherwise the first /V (either letter case). Stores the rest as "commandline" and returns the
// switch's text without its quotes. Should anything fail, "commandline" is the whole command line
// and the text is empty.
std::string split_command_line(const std::string& command_line, variable_table& table);

// Merges the user's /V text into the /V switch of "parameters" and puts "commandline" in front.
// Should anything fail, "parameters" keeps the value it had.
void merge_parameters(variable_table& table, const std::string& user_v_text);

// The MSI log file beside the work directory (it outlives the work directory's removal).
std::string msi_log_path(const std::string& work_directory);

// When "msilog" is exactly "ON": puts the verbose log option for the MSI log file at the start
// of the /V text in "parameters" and returns that file's path, whose attributes the driver resets
// (also when the option could not be added). Should anything fail, "parameters" keeps the value
// it had.
std::optional<std::string> add_msi_log(variable_table& table, const std::string& work_directory);

// The payload program's name: the expanded "executable32" (empty when it is absent or empty).
std::string payload_name(variable_table& table);
