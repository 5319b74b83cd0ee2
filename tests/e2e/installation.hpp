#pragma once
// Packages made by kestor-pack from the real Kestor.exe and the test payload, started the way a
// user starts them: an exact command line, a temporary directory of their own (TMP and TEMP),
// and then the exit code, the message boxes, what is left in the temporary directory, the log and
// what the payload recorded about its start. The fixture of every end-to-end installation test.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/message_box_watcher.hpp"
#include "tests/support/named_event.hpp"
#include "tests/support/payload_report.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_programs.hpp"

namespace e2e {

using namespace test_support;

inline constexpr char payload_name[] = "ZEMPOSetup.exe";

inline const message_box already_running{
    "Already Running",
    "Another installation is already running or in the process of starting up.\nPlease wait until "
    "the other installation has completed before trying again."};
inline const message_box invalid_archive{
    "Invalid Archive!",
    "We are sorry, but your installation / update did not complete due to unexpected download "
    "errors.\r\nPlease download full version of the program"};
inline const message_box spawn_failed{"ShellExecuteEx failed", "Unable to spawn process"};
inline const message_box no_working_directory{"SetCurrentDirectory failed", "Unable to set Working Directory"};
inline const message_box no_product_name{"[resource string 2002 is not found]", "Unhandled Exception"};

// One argument for a program that splits its command line by the C run-time's rules: quoted,
// with quotes escaped and the backslashes in front of them doubled.
std::string argument(const std::string& text);

// The archive values of a package besides the payload file entry, in the order the packer gets
// them.
using archive_values = std::vector<std::pair<std::string, std::string>>;

inline const archive_values standard_values = {
    {"executable32", "%installer32%"}, {"parameters", "/V\"A=1 B=2\""}, {"msilog", "ON"}};

// Packages are made once per test program and shared by the tests that need the same one.
class packages {
 public:
  static packages& instance();

  // Kestor.exe (or another stub) with the payload as "installer32" and the given values.
  const std::string& get(const archive_values& values, const std::string& stub = stub_exe(),
                         const std::vector<std::string>& extra_options = {});

  const std::string& standard() { return get(standard_values); }

  // The stub and the payload with the given values, written as another tool could write them:
  // for packages the packer refuses to make, where only the stub's own checks stand.
  const std::string& unchecked(const archive_values& values);

  static std::string stub_exe() { return windows_path(KESTOR_E2E_STUB_EXE); }

  std::string scratch(const std::string& name) const { return m_dir.file(name); }

 private:
  packages() : m_dir("e2e-packages") {}
  temp_dir m_dir;
  std::map<std::string, std::string> m_made;
};

struct run_result {
  DWORD exit_code = 0;
  std::vector<message_box> boxes;
  std::vector<std::string> work_directories;  // TVN* left in the temporary directory
  std::optional<payload_report> report;
  // The payload's command line cut into the file part and the parameters after it.
  std::string payload_file;
  std::string payload_parameters;
};

// A user's machine for one test: its temporary directory, and runs of packages in it. Its helpers
// are public for the checks that a test file of one subject keeps to itself.
class installation : public ::testing::Test {
 public:
  installation() : m_temp("e2e-temp") {}

  const std::string& temp() const { return m_temp.path(); }
  std::string log_path() const { return m_temp.file("Kestor.log.txt"); }
  std::string report_path() const { return m_temp.file("payload-report.txt"); }

  process_options options(const std::string& payload_exit = "0") const;

  static std::string command_line(const std::string& package, const std::string& arguments) {
    return arguments.empty() ? quoted(package) : quoted(package) + " " + arguments;
  }

  run_result run(const std::string& package, const std::string& arguments,
                 const process_options& run_options) const;

  run_result run(const std::string& package, const std::string& arguments = "",
                 const std::string& payload_exit = "0") const {
    return run(package, arguments, options(payload_exit));
  }

  // The shell starts the payload as `"<file>" <parameters>`.
  static void split_payload_command_line(run_result& result);

  // The work directory (with its trailing backslash) that the payload file lies in.
  std::string work_directory_of(const run_result& result) const;

  // The payload ran from a fresh TVN<n> directory of this temporary directory, in the temporary
  // directory, and nothing of the run is left but the log.
  void expect_payload_ran_normally(const run_result& result) const;

  std::string msi_log() const { return temp() + "\\ZEMPO_msi.log.txt"; }

  // The packer's dry run of the same start must name the payload, its parameters and its start
  // directory exactly as the run gave them to the payload.
  void expect_explain_matches(const std::string& package, const std::string& user, const run_result& result,
                              const std::string& language = "") const;
  // Where explain's values start: after its longest header.
  static constexpr std::size_t explain_column = sizeof("start directory: ") - 1;

  // A run whose payload has started and waits until `release` is set.
  process start_waiting_run(const std::string& package, const named_event& release) const;

 protected:
  temp_dir m_temp;
};

}  // namespace e2e
