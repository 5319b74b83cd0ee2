// kestor-pack: makes packages for the Kestor stub and reads them back the way the stub does.
#include <exception>
#include <iostream>
#include <string>

#include "tools/command_table.hpp"
#include "tools/interrupt_cleanup.hpp"
#include "tools/json_writer.hpp"
#include "tools/quiet_mode.hpp"
#include "tools/tool_error.hpp"
#include "tools/version_report.hpp"

namespace {

const char help[] =
    "Usage: kestor-pack COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  create    write a package: a stub image followed by a chunked archive\n"
    "  list      show what the stub reads from a package, and whether it accepts it\n"
    "  extract   write what the stub would extract from a package into a directory\n"
    "  explain   show the payload and the parameters the stub would start it with\n"
    "\n"
    "Options of every command:\n"
    "  -h, --help      describe the command\n"
    "  -V, --version   tell the version and the stub image that create uses by default\n"
    "  -q, --quiet     no progress display and no confirmation lines; errors and warnings\n"
    "                  still appear\n"
    "\n"
    "kestor-pack COMMAND --help describes a command; kestor-pack --version tells the\n"
    "version and the stub image that create uses by default. Exit code 2 for a wrong command\n"
    "line, an unknown option included.\n";

int report_version(const std::string& prefix) {
  try {
    write_version_report(std::cout);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << prefix << "error: " << e.what() << '\n';
    return 1;
  }
}

// A failed command line or command: the message on standard error and, when JSON was asked
// for and none has been written, one JSON object with the error on standard output.
int fail(const std::string& message, const std::string& reason, bool json, int code) {
  std::cerr << message << '\n';
  if (json && !json_writer::written()) {
    json_writer writer(std::cout);
    writer.fail(reason);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const arguments args(argv + (argc > 0 ? 1 : 0), argv + argc);
  install_interrupt_cleanup();
  if (args.empty()) {
    std::cerr << help;
    return 2;
  }
  const std::string& first = args[0];
  const bool asks_help = first == "--help" || first == "-h" || first == "help";
  const bool asks_version = first == "--version" || first == "-V";
  if (asks_help || asks_version) {
    if (args.size() > 1) {
      std::cerr << "kestor-pack: unexpected argument '" << args[1] << "' after " << first << "\n"
                << "Try 'kestor-pack --help'.\n";
      return 2;
    }
    if (asks_version) return report_version("kestor-pack: ");
    std::cout << help;
    return 0;
  }
  for (const command_spec& c : command_table()) {
    if (first != c.name) continue;
    const std::string prefix = "kestor-pack " + std::string(c.name) + ": ";
    const arguments rest(args.begin() + 1, args.end());
    checked_arguments checked;
    bool json = false;
    for (const std::string& argument : rest) json = json || argument == "--json";
    try {
      checked = check_arguments(c, rest);
    } catch (const usage_error& e) {
      return fail(prefix + e.what() + "\nTry 'kestor-pack " + c.name + " --help'.", e.what(), json, 2);
    }
    if (checked.help) {
      std::cout << c.help;
      return 0;
    }
    if (checked.version) return report_version(prefix);
    set_quiet(checked.quiet);
    try {
      return c.run(checked.command_arguments);
    } catch (const usage_error& e) {
      return fail(prefix + e.what() + "\nTry 'kestor-pack " + c.name + " --help'.", e.what(), checked.json, 2);
    } catch (const std::exception& e) {
      return fail(prefix + "error: " + e.what(), e.what(), checked.json, 1);
    }
  }
  std::cerr << "kestor-pack: unknown command '" << first << "'\n\n" << help;
  return 2;
}
