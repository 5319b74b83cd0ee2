// kestor-pack create: a package from a stub image and entries given in order.
#include <iostream>
#include <memory>

#include "tools/argument_cursor.hpp"
#include "tools/commands.hpp"
#include "tools/code_page.hpp"
#include "tools/default_stub.hpp"
#include "tools/package_launch.hpp"
#include "tools/output_check.hpp"
#include "tools/package_plan.hpp"
#include "tools/quiet_mode.hpp"
#include "tools/temporary_file.hpp"
#include "tools/tool_error.hpp"

const char create_help[] =
    "Usage: kestor-pack create [--dry-run] [-q] -o PACKAGE [--stub STUB] [--stub-name NAME]\n"
    "                          [--codepage N] [--value KEY=TEXT | --value-file KEY=PATH |\n"
    "                          --file KEY=PATH [--name NAME]]...\n"
    "\n"
    "Writes PACKAGE: the stub image STUB, then the entries in the order given, then the\n"
    "archive's tail record.\n"
    "\n"
    "  -o, --output PACKAGE   the package to write; it appears only when complete\n"
    "  --dry-run              check everything and tell the package's size, write nothing\n"
    "  --stub STUB            the stub's executable image, without an archive of its own\n"
    "                         (default: the one installed with kestor-pack,\n"
    "                         ../share/kestor/Kestor.exe from the folder kestor-pack is in)\n"
    "  --stub-name NAME       the file name stored with the stub image (never read by the stub;\n"
    "                         default: the base name of STUB)\n"
    "  --value KEY=TEXT       a value entry: KEY is everything before the first '=', TEXT the\n"
    "                         rest, byte for byte\n"
    "  --value-file KEY=PATH  a value entry whose TEXT is the content of the file PATH, byte for\n"
    "                         byte (a final line break included), for texts too long or awkward\n"
    "                         for a command line\n"
    "  --file KEY=PATH        a file entry with the content of PATH; KEY may be empty (\"=PATH\"),\n"
    "                         then the stub sets no variable for it\n"
    "  --name NAME            the stored name of the file just before (default: the base name\n"
    "                         of PATH); the stub writes the file under this name\n"
    "  --codepage N           convert keys, values and stored names from UTF-8 into the Windows\n"
    "                         code page N (1252, 932, ...), the bytes the stub's ANSI calls read\n"
    "                         on machines running that code page; a character N lacks is an\n"
    "                         error. Without it, bytes outside ASCII are stored as given and\n"
    "                         get a warning that shows how code page 1252 reads them\n"
    "  -q, --quiet            no progress display and no \"wrote\" line\n"
    "\n"
    "Order matters: the stub reads the archive from its end, so it meets the entries in the\n"
    "reverse of the order given, and when two entries share a key the one given LAST wins\n"
    "(a warning names both).\n"
    "Two files with the same stored name are both written, the one given first last, so its\n"
    "content stays on disk.\n"
    "\n"
    "Example:\n"
    "  kestor-pack create -o Setup.exe \\\n"
    "      --file installer32=build/ZEMPOSetup.exe \\\n"
    "      --value executable32=%installer32% \\\n"
    "      --value 'parameters=/V\"USER_BRAND_NAME=\\\"Mirelund\\\" WEBINSTALLER=1\"' \\\n"
    "      --value msilog=ON\n"
    "\n"
    "Exit code 0 when the package was written; 1 when an input is missing or unreadable (the\n"
    "default stub included), a content exceeds 2147483644 bytes, the package would reach\n"
    "4294967295 bytes (4 GiB - 1), a stored name would be refused by the stub (empty, \".\",\n"
    "\"..\", or containing \\ / :), or the stub image is no Windows executable, is already signed\n"
    "or already carries an archive, or the stub would not start the payload (\"executable32\" must\n"
    "be, after its references, the stored name of a file of the package, and the command line\n"
    "must fit the 32766 characters the shell passes whole); 2 for a wrong command line. Packages\n"
    "are signed after packing. PACKAGE is checked before any input is read: a directory, a missing\n"
    "folder, a place that cannot be written to, or one of the inputs themselves is refused at\n"
    "once. The package is written under a temporary name beside PACKAGE and renamed at the end; on\n"
    "failure, and on SIGINT, SIGTERM or SIGHUP (exit code 128 + the signal's number), the\n"
    "temporary file is removed: a file already named PACKAGE stays as it was.\n";

namespace {

// Splits "KEY=REST" at the first '='.
void split_assignment(const std::string& option, const std::string& argument, std::string& key,
                      std::string& rest) {
  const auto equals = argument.find('=');
  if (equals == std::string::npos) throw usage_error(option + " needs KEY=..., got '" + argument + "'");
  key = argument.substr(0, equals);
  rest = argument.substr(equals + 1);
}

struct create_options {
  std::string output;
  bool dry_run = false;
  package_plan plan;
};

create_options parse(const arguments& args) {
  create_options options;
  argument_cursor cursor(args);
  bool stub_name_given = false;
  while (!cursor.done()) {
    const std::string option = cursor.next();
    if (option == "-o" || option == "--output") {
      options.output = cursor.value_of(option);
    } else if (option == "--dry-run") {
      options.dry_run = true;
    } else if (option == "--stub") {
      options.plan.stub_path = cursor.value_of(option);
    } else if (option == "--stub-name") {
      options.plan.stub_name = cursor.value_of(option);
      stub_name_given = true;
    } else if (option == "--value") {
      planned_entry entry;
      split_assignment(option, cursor.value_of(option), entry.key, entry.text);
      options.plan.entries.push_back(entry);
    } else if (option == "--value-file") {
      planned_entry entry;
      entry.text_from_file = true;
      split_assignment(option, cursor.value_of(option), entry.key, entry.path);
      if (entry.path.empty()) throw usage_error("--value-file needs a path after '='");
      options.plan.entries.push_back(entry);
    } else if (option == "--codepage") {
      const std::string& number = cursor.value_of(option);
      if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos ||
          std::stoul(number) == 0) {
        throw usage_error("--codepage needs a Windows code page number such as 1252 or 932, got '" + number + "'");
      }
      options.plan.code_page = static_cast<unsigned>(std::stoul(number));
      check_code_page(options.plan.code_page);
    } else if (option == "--file") {
      planned_entry entry;
      entry.type = planned_entry::entry_type::file;
      split_assignment(option, cursor.value_of(option), entry.key, entry.path);
      if (entry.path.empty()) throw usage_error("--file needs a path after '='");
      options.plan.entries.push_back(entry);
    } else if (option == "--name") {
      const std::string& name = cursor.value_of(option);
      if (options.plan.entries.empty() ||
          options.plan.entries.back().type != planned_entry::entry_type::file ||
          options.plan.entries.back().name_given) {
        throw usage_error("--name must follow the --file it names");
      }
      options.plan.entries.back().name = name;
      options.plan.entries.back().name_given = true;
    } else {
      throw usage_error("unknown argument '" + option + "'");
    }
  }
  if (options.output.empty()) throw usage_error("no package given (-o PACKAGE)");
  if (stub_name_given && options.plan.stub_name.empty()) throw usage_error("--stub-name is empty");
  return options;
}

}  // namespace

int create_command(const arguments& args) {
  create_options options = parse(args);
  if (options.plan.stub_path.empty()) options.plan.stub_path = find_default_stub();
  // The place to write is checked, and taken, before a byte of the inputs is read.
  std::vector<named_input> inputs = {{"the stub image", options.plan.stub_path}};
  for (const planned_entry& entry : options.plan.entries) {
    if (entry.type == planned_entry::entry_type::file) inputs.push_back({"the file '" + entry.path + "'", entry.path});
    if (entry.text_from_file) inputs.push_back({"the value file '" + entry.path + "'", entry.path});
  }
  check_output(options.output, inputs);
  std::unique_ptr<temporary_file> package;
  if (!options.dry_run) package = std::make_unique<temporary_file>(options.output);

  for (const std::string& warning : check_plan(options.plan)) {
    std::cerr << "kestor-pack: warning: " << warning << '\n';
  }
  const launch_plan launch = package_launch(options.plan);
  if (!launch.launch.allowed()) throw tool_error("the stub would not start this package: " + launch.launch.reason());
  if (package) {
    write_package(options.plan, *package);
    package->commit();
  }
  if (quiet()) return 0;
  const std::size_t count = options.plan.entries.size();
  std::cout << (options.dry_run ? "would write " : "wrote ") << options.output << ": "
            << package_size(options.plan) << " bytes, " << count
            << (count == 1 ? " entry" : " entries") << " besides the stub\n";
  return 0;
}
