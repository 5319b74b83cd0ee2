// kestor-pack explain: a dry run of the stub on a package. It reads the package with the stub's
// extraction and composes the payload's command line with the stub's own functions, in the
// stub's order, without writing or starting anything.
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>

#include "archive/extract_archive.hpp"
#include "archive/failure_reporter.hpp"
#include "archive/output_file.hpp"
#include "archive/recorded_output_files.hpp"
#include "archive/variable_table.hpp"
#include "installer/command_line.hpp"
#include "installer/launch_plan.hpp"
#include "resources/messages.hpp"
#include "installer/work_directory_path.hpp"
#include "tools/argument_cursor.hpp"
#include "tools/commands.hpp"
#include "tools/discarded_files.hpp"
#include "tools/json_writer.hpp"
#include "tools/package_snapshot.hpp"
#include "tools/shown_text.hpp"
#include "tools/tool_error.hpp"

const char explain_help[] =
    "Usage: kestor-pack explain PACKAGE [--command-line TEXT] [--temp DIR] [--language N]\n"
    "                           [--work-number N] [--json]\n"
    "\n"
    "Shows what the stub would do when started from PACKAGE: the payload file it would start,\n"
    "the exact parameter string it would hand to it and the start directory, composed by the\n"
    "stub's own functions (the /V split and merge, the MSI log option, the %name% expansion,\n"
    "the /L language) from the archive as the stub reads it. Nothing is written or run. An\n"
    "archive that gives a variable a key or value longer than 65536 bytes is refused.\n"
    "\n"
    "  --command-line TEXT   the command line the user starts the package with, without the\n"
    "                        program's name (default: empty); \"/s\" in it means silent\n"
    "  --temp DIR            the user's temporary directory (default: C:\\Temp\\)\n"
    "  --language N          the \"InstallerLanguage\" the product's uninstall registration holds\n"
    "                        (default: none)\n"
    "  --work-number N       the number of the work directory TVN<N>\\ (default: a random one, as\n"
    "                        the stub draws)\n"
    "  --json                the same as one JSON object (texts as in 'list --json')\n"
    "\n"
    "Exit code 0 when the stub would start the payload, 1 when it would end with exit code 1\n"
    "instead (an archive it does not accept, or a payload it does not start: \"executable32\"\n"
    "absent, not a plain name of a file the package extracts, or a command line longer than the\n"
    "shell passes whole), 2 for a wrong command line.\n";

namespace {

// The message boxes the extraction would show.
class noted_failures : public failure_reporter {
 public:
  void report(const std::string& caption, const std::string& path, os_error code) override {
    boxes.push_back({caption, failure_text(path, code)});
  }

  struct box {
    std::string caption;
    std::string text;
  };
  std::vector<box> boxes;
};

struct explain_options {
  std::string package;
  std::string command_line;
  std::string temp = "C:\\Temp\\";
  std::string language;
  bool work_number_given = false;
  std::int32_t work_number = 0;
  bool json = false;
};

explain_options parse(const arguments& args) {
  explain_options options;
  argument_cursor cursor(args);
  while (!cursor.done()) {
    const std::string argument = cursor.next();
    if (argument == "--command-line") {
      options.command_line = cursor.value_of(argument);
    } else if (argument == "--temp") {
      options.temp = cursor.value_of(argument);
    } else if (argument == "--language") {
      options.language = cursor.value_of(argument);
    } else if (argument == "--work-number") {
      const std::string& number = cursor.value_of(argument);
      try {
        std::size_t used = 0;
        const long long value = std::stoll(number, &used);
        if (used != number.size() || value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
          throw std::out_of_range(number);
        options.work_number = static_cast<std::int32_t>(value);
      } catch (const std::logic_error&) {
        throw usage_error("--work-number needs a 32-bit number, got '" + number + "'");
      }
      options.work_number_given = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (is_option(argument)) {
      throw usage_error("unknown option '" + argument + "'");
    } else if (options.package.empty()) {
      options.package = argument;
    } else {
      throw usage_error("more than one package given");
    }
  }
  if (options.package.empty()) throw usage_error("no package given");
  if (options.temp.empty()) throw usage_error("--temp is empty");
  // The system reports the temporary directory with its trailing backslash.
  if (options.temp.back() != '\\') options.temp += '\\';
  return options;
}

struct explanation {
  bool silent = false;
  std::string work_directory;
  bool archive_ok = false;
  std::vector<noted_failures::box> boxes;  // shown unless silent
  std::vector<std::string> extracted;      // the files the stub would write
  std::string payload;
  std::string parameters;
  std::string start_directory;
  launch_verdict launch;                   // whether the stub starts the payload
  variable_table table;

  bool starts() const { return archive_ok && launch.allowed(); }
};

// The stub's run from the work directory to the launch, in its order.
explanation explain(const explain_options& options) {
  explanation result;
  result.silent = has_silent_switch(options.command_line);
  const std::int32_t number = options.work_number_given
                                  ? options.work_number
                                  : random_work_directory_number(std::random_device()());
  result.work_directory = options.temp + work_directory_name(number);

  noted_failures failures;
  discarded_files files;
  recorded_output_files recorded(files, result.work_directory);
  const package_snapshot snapshot = take_package_snapshot(options.package);
  text_bound texts(held_text_limit);
  const std::string user_v_text = set_run_values(options.command_line, result.work_directory, result.table);
  const bool accepted =
      extract_archive(options.package, result.work_directory, result.table, failures, recorded, &texts).accepted;
  // The MSI log the plan names is not touched: it is the user's machine's.
  const launch_plan plan = plan_launch(result.table, result.work_directory, user_v_text, accepted,
                                       options.language, recorded.finished());
  confirm_package_unchanged(options.package, snapshot);
  if (!texts.cut.empty()) {
    // What the stub composes from such a text cannot be shown from its first bytes, and no
    // Windows command line could hold it anyway.
    const auto& [key, cut] = *texts.cut.begin();
    throw tool_error("the archive gives the variable " + shown_text(key, cut.key) + " a " +
                     (is_cut(key, cut.key) ? "key of " + std::to_string(cut.key.size) + " bytes"
                                           : "value of " + std::to_string(cut.value.size) + " bytes") +
                     "; explain composes command lines only from texts of up to " +
                     std::to_string(held_text_limit) + " bytes (a Windows command line holds at most 32767 "
                     "characters): see 'kestor-pack list'");
  }
  result.archive_ok = plan.archive_ok;
  result.boxes = failures.boxes;
  result.extracted = files.created;
  if (!result.archive_ok) {
    result.boxes.push_back({messages::invalid_archive_caption, messages::invalid_archive_text});
    return result;
  }
  result.parameters = plan.parameters;
  result.payload = plan.payload;
  result.start_directory = plan.start_directory;
  result.launch = plan.launch;
  if (!result.launch.allowed())
    result.boxes.push_back({messages::spawn_failed_caption, messages::spawn_failed_text});
  return result;
}

void print_text(const explanation& e) {
  std::cout << "work directory:  " << e.work_directory << '\n';
  for (const std::string& file : e.extracted) std::cout << "extracts:        " << file << '\n';
  for (const auto& box : e.boxes) {
    std::cout << (e.silent ? "box (silent, not shown): " : "message box:     ") << quoted_text(box.caption);
    if (!box.text.empty()) std::cout << ' ' << quoted_text(box.text);
    std::cout << '\n';
  }
  if (!e.archive_ok) {
    std::cout << "the stub ends with exit code 1 without starting a payload\n";
    return;
  }
  std::cout << "payload:         " << e.payload << '\n'
            << "parameters:      " << e.parameters << '\n'
            << "quoted:          " << quoted_text(e.parameters) << '\n'
            << "start directory: " << e.start_directory << '\n';
  if (!e.launch.allowed()) {
    std::cout << "the stub does not start the payload: " << e.launch.reason() << " (error "
              << e.launch.error_code() << "), and ends with exit code 1\n";
  }
}

void print_json(const explain_options& options, const explanation& e) {
  json_writer json(std::cout);
  json.begin_object();
  json.member("package", options.package);
  json.member("command_line", options.command_line);
  json.member("silent", e.silent);
  json.member("work_directory", e.work_directory);
  json.member("archive_accepted", e.archive_ok);
  json.key("extracted");
  json.begin_array();
  for (const std::string& file : e.extracted) json.value(file);
  json.end_array();
  json.key("message_boxes");
  json.begin_array();
  for (const auto& box : e.boxes) {
    json.begin_object();
    json.member("caption", box.caption);
    json.member("text", box.text);
    json.member("shown", !e.silent);
    json.end_object();
  }
  json.end_array();
  json.key("payload");
  if (e.archive_ok) json.value(e.payload); else json.null();
  json.key("parameters");
  if (e.archive_ok) json.value(e.parameters); else json.null();
  json.key("start_directory");
  if (e.archive_ok) json.value(e.start_directory); else json.null();
  json.member("starts_payload", e.starts());
  json.key("launch_refusal");
  if (e.archive_ok && !e.launch.allowed()) json.value(e.launch.reason()); else json.null();
  json.key("variables");
  json.begin_object();
  for (const auto& pair : e.table.entries()) json.member(pair.first, pair.second);
  json.end_object();
  if (!e.archive_ok) json.member("error", "the stub would end with exit code 1 without starting a payload");
  json.end_object();
}

}  // namespace

int explain_command(const arguments& args) {
  const explain_options options = parse(args);
  const explanation e = explain(options);
  if (options.json) {
    print_json(options, e);
  } else {
    print_text(e);
  }
  if (e.starts()) return 0;
  std::cerr << "kestor-pack explain: " << options.package
            << ": the stub would end with exit code 1 without starting a payload\n";
  return 1;
}
