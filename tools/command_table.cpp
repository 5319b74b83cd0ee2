#include "tools/command_table.hpp"

#include "tools/argument_cursor.hpp"
#include "tools/tool_error.hpp"

const std::vector<option_spec>& common_options() {
  static const std::vector<option_spec> options = {
      {"--help", "-h", false},
      {"--version", "-V", false},
      {"--quiet", "-q", false},
  };
  return options;
}

const std::vector<command_spec>& command_table() {
  static const std::vector<command_spec> commands = {
      {"create", create_command, create_help,
       {{"--output", "-o", true},
        {"--dry-run", nullptr, false},
        {"--stub", nullptr, true},
        {"--stub-name", nullptr, true},
        {"--value", nullptr, true},
        {"--value-file", nullptr, true},
        {"--file", nullptr, true},
        {"--name", nullptr, true},
        {"--codepage", nullptr, true}}},
      {"list", list_command, list_help, {{"--json", nullptr, false}}},
      {"extract", extract_command, extract_help, {{"--overwrite", nullptr, false}}},
      {"explain", explain_command, explain_help,
       {{"--command-line", nullptr, true},
        {"--temp", nullptr, true},
        {"--language", nullptr, true},
        {"--work-number", nullptr, true},
        {"--json", nullptr, false}}},
  };
  return commands;
}

namespace {

const option_spec* find_option(const std::vector<option_spec>& options, const std::string& argument) {
  for (const option_spec& option : options) {
    if (argument == option.long_name || (option.short_name && argument == option.short_name)) return &option;
  }
  return nullptr;
}

}  // namespace

checked_arguments check_arguments(const command_spec& command, const arguments& args) {
  checked_arguments checked;
  argument_cursor cursor(args);
  while (!cursor.done()) {
    const std::string argument = cursor.next();
    if (const option_spec* common = find_option(common_options(), argument)) {
      const std::string name = common->long_name;
      if (name == "--help") checked.help = true;
      if (name == "--version") checked.version = true;
      if (name == "--quiet") checked.quiet = true;
      continue;
    }
    checked.command_arguments.push_back(argument);
    if (!is_option(argument)) continue;
    const option_spec* option = find_option(command.options, argument);
    if (!option) throw usage_error("unknown option '" + argument + "'");
    if (std::string(option->long_name) == "--json") checked.json = true;
    if (option->takes_value) checked.command_arguments.push_back(cursor.value_of(argument));
  }
  return checked;
}
