// kestor-pack extract: writes into a directory exactly what the stub would extract, and shows the
// values it would take from the archive.
#include <boost/filesystem.hpp>
#include <iostream>
#include <list>
#include <memory>

#include "archive/extract_archive.hpp"
#include "archive/failure_reporter.hpp"
#include "archive/file_name_check.hpp"
#include "archive/input_file.hpp"
#include "archive/output_file.hpp"
#include "archive/variable_table.hpp"
#include "tools/argument_cursor.hpp"
#include "tools/commands.hpp"
#include "tools/package_reading.hpp"
#include "tools/package_snapshot.hpp"
#include "tools/progress_input_file.hpp"
#include "tools/progress_meter.hpp"
#include "tools/quiet_mode.hpp"
#include "tools/shown_text.hpp"
#include "tools/staged_output_files.hpp"
#include "tools/tool_error.hpp"

const char extract_help[] =
    "Usage: kestor-pack extract [--overwrite] PACKAGE DIR\n"
    "\n"
    "Extracts PACKAGE into DIR with the stub's own extraction: every file entry is written\n"
    "under its stored name, in the order the stub meets it, and the variables the stub would\n"
    "take from the archive are printed as \"KEY\" = \"TEXT\" (with C escapes); a text longer than\n"
    "65536 bytes is shown by its first 65536 bytes, its length and its MD5 digest. DIR is\n"
    "created when it does not exist. Failures are reported with the captions of the stub's\n"
    "message boxes. PACKAGE has to be a regular file; one that changes while it is read ends\n"
    "the command with an error.\n"
    "\n"
    "Each file is written under a temporary name in DIR and renamed to its stored name once its\n"
    "digest has matched: a failed or interrupted extraction leaves complete files only.\n"
    "\n"
    "  --overwrite   replace files already in DIR; without it a file in the way ends the\n"
    "                command before anything is written\n"
    "\n"
    "Exit code 0 when the stub would accept the package and every file was written, 1\n"
    "otherwise, 2 for a wrong command line.\n";

namespace {

constexpr char separator = static_cast<char>(boost::filesystem::path::preferred_separator);

// The stub's message box, if the extraction reported one, as a line on standard error. A file
// that cannot be written into DIR is this machine's trouble, not the package's: it is told as an
// error of its own.
void tell(const extraction_result& extraction) {
  if (!extraction.report) return;
  const extraction_report& report = *extraction.report;
  if (extraction.stop == extraction_stop::file_failed) {
    std::cerr << "kestor-pack extract: error: writing '" << report.path << "' failed: " << os_error_text(report.error)
              << '\n';
    return;
  }
  std::cerr << "kestor-pack extract: " << report.caption << " File: " << report.path
            << " Error: " << os_error_text(report.error) << '\n';
}

// The files the package would write, named as the stub would name them in `destination`.
class stored_names : public extraction_listener {
 public:
  explicit stored_names(const std::string& destination) : m_destination(destination) {}
  void on_archive(const archive_location&) override {}
  void on_entry(const archive_entry& entry) override {
    if (entry.kind == entry_kind::file && is_extractable_file_name(entry.text)) paths.push_back(m_destination + entry.text);
  }
  std::vector<std::string> paths;

 private:
  const std::string& m_destination;
};

// Without --overwrite nothing in DIR is replaced: a file in the way is found by a reading of the
// package before anything is written. An empty DIR needs no reading.
void refuse_files_in_the_way(const std::string& package, const package_snapshot& snapshot,
                             const std::string& destination) {
  if (boost::filesystem::is_empty(destination)) return;
  stored_names names(destination);
  read_package(package, snapshot, names);
  for (const std::string& path : names.paths) {
    boost::system::error_code error;
    if (boost::filesystem::symlink_status(path, error).type() != boost::filesystem::file_not_found) {
      throw tool_error("'" + path + "' already exists; give --overwrite to replace it");
    }
  }
}

// The machine's file system, noting each file the extraction writes and how much it holds.
class noting_output_files : public output_file_system {
 public:
  struct written {
    std::string path;
    std::uint64_t size = 0;
  };

  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override {
    plinth::result<std::unique_ptr<output_file>> file = m_files.create(path);
    if (!file) return file;
    // A second entry of the same name replaces the file the first one wrote.
    forget(path);
    m_written.push_back(written{path, 0});
    return std::make_unique<counted_file>(std::move(*file), m_written.back().size);
  }

  void remove(const std::string& path) override {
    m_files.remove(path);
    forget(path);
  }

  const std::list<written>& files() const { return m_written; }

 private:
  class counted_file : public output_file {
   public:
    counted_file(std::unique_ptr<output_file> file, std::uint64_t& size)
        : m_file(std::move(file)), m_size(size) {}
    plinth::result<void> write(const void* data, std::size_t size) override {
      plinth::result<void> wrote = m_file->write(data, size);
      if (wrote) m_size += size;
      return wrote;
    }
    plinth::result<void> finish() override { return m_file->finish(); }

   private:
    std::unique_ptr<output_file> m_file;
    std::uint64_t& m_size;
  };

  void forget(const std::string& path) {
    m_written.remove_if([&path](const written& file) { return file.path == path; });
  }

  staged_output_files m_files;
  // The open file counts into its entry by reference, which a list keeps valid whatever else is
  // added or taken away.
  std::list<written> m_written;
};

}  // namespace

int extract_command(const arguments& args) {
  argument_cursor cursor(args);
  std::vector<std::string> operands;
  bool overwrite = false;
  while (!cursor.done()) {
    const std::string argument = cursor.next();
    if (argument == "--overwrite") {
      overwrite = true;
    } else if (is_option(argument)) {
      throw usage_error("unknown option '" + argument + "'");
    } else {
      operands.push_back(argument);
    }
  }
  if (operands.size() != 2) throw usage_error("give a package and a directory");
  const std::string& path = operands[0];
  std::string destination = operands[1];
  const package_snapshot snapshot = take_package_snapshot(path);

  boost::system::error_code error;
  boost::filesystem::create_directories(destination, error);
  if (error) throw tool_error("cannot create '" + destination + "': " + error.message());
  // The stub appends the stored names to its work directory as they stand.
  if (destination.back() != separator && destination.back() != '/') destination += separator;
  if (!overwrite) refuse_files_in_the_way(path, snapshot, destination);

  const plinth::result<std::unique_ptr<input_file>> file = open_input_file(path);
  if (!file) {
    tell(unopened_package(path, file.error(), unshown_failures()));
    return 1;
  }
  variable_table table;
  noting_output_files files;
  text_bound texts(held_text_limit);
  extraction_result extraction;
  {
    progress_meter meter("extracting " + path, snapshot.size, snapshot.size);
    progress_input_file archive(**file, meter);
    extraction = extract_archive(archive, path, destination, table, unshown_failures(), files, &texts);
  }
  // The meter has cleared its line.
  tell(extraction);
  confirm_package_unchanged(path, snapshot);

  for (const auto& written : files.files()) {
    if (quiet()) break;
    std::cout << "wrote " << written.path << " (" << written.size << " bytes)\n";
  }
  for (const auto& pair : table.entries()) {
    const auto cut = texts.cut.find(pair.first);
    if (cut == texts.cut.end()) {
      std::cout << quoted_text(pair.first) << " = " << quoted_text(pair.second) << '\n';
    } else {
      std::cout << shown_text(pair.first, cut->second.key) << " = " << shown_text(pair.second, cut->second.value)
                << '\n';
    }
  }
  if (extraction.stop == extraction_stop::file_failed) return 1;
  if (!extraction.accepted) {
    std::cerr << "kestor-pack extract: the stub does not accept " << path
              << " (see 'kestor-pack list')\n";
    return 1;
  }
  return 0;
}
