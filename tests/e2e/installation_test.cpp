// Packages made by kestor-pack from the real Kestor.exe and the test payload, started the way a
// user starts them: an exact command line, a temporary directory of their own (TMP and TEMP),
// and then the exit code, the message boxes, what is left in the temporary directory, the log and
// what the payload recorded about its start.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <thread>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plinth/log/file.hpp"
#include "plinth/plain_file.hpp"
#include "plinth/unicode/convert.hpp"
#include "resources/messages.hpp"
#include "tests/archive/package_builder.hpp"
#include "tests/support/file_io.hpp"
#include "tests/support/message_box_watcher.hpp"
#include "tests/support/named_event.hpp"
#include "tests/support/payload_report.hpp"
#include "tests/support/process.hpp"
#include "tests/support/squatted_mutex.hpp"
#include "tests/support/host_file_system.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_programs.hpp"

namespace {

using namespace test_support;
using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char payload_name[] = "ZEMPOSetup.exe";

const message_box already_running{
    "Already Running",
    "Another installation is already running or in the process of starting up.\nPlease wait until "
    "the other installation has completed before trying again."};
const message_box invalid_archive{
    "Invalid Archive!",
    "We are sorry, but your installation / update did not complete due to unexpected download "
    "errors.\r\nPlease download full version of the program"};
const message_box spawn_failed{"ShellExecuteEx failed", "Unable to spawn process"};
const message_box no_working_directory{"SetCurrentDirectory failed", "Unable to set Working Directory"};
const message_box no_product_name{"[resource string 2002 is not found]", "Unhandled Exception"};

// One argument for a program that splits its command line by the C run-time's rules: quoted,
// with quotes escaped and the backslashes in front of them doubled.
std::string argument(const std::string& text) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

// The archive values of a package besides the payload file entry, in the order the packer gets
// them.
using archive_values = std::vector<std::pair<std::string, std::string>>;

const archive_values standard_values = {
    {"executable32", "%installer32%"}, {"parameters", "/V\"A=1 B=2\""}, {"msilog", "ON"}};

// Packages are made once per test program and shared by the tests that need the same one.
class packages {
 public:
  static packages& instance() {
    static packages the_packages;
    return the_packages;
  }

  // Kestor.exe (or another stub) with the payload as "installer32" and the given values.
  const std::string& get(const archive_values& values, const std::string& stub = stub_exe(),
                         const std::vector<std::string>& extra_options = {}) {
    std::string key = stub;
    for (const auto& [name, value] : values) key += "\n" + name + "=" + value;
    for (const auto& option : extra_options) key += "\n" + option;
    auto found = m_made.find(key);
    if (found != m_made.end()) return found->second;

    const std::string package = m_dir.file("package-" + std::to_string(m_made.size()) + ".exe");
    const std::string packer = windows_path(KESTOR_E2E_PACKER_EXE);
    std::string command = quoted(packer) + " create -o " + argument(package) + " --stub " + argument(stub) +
                          " --file installer32=" + argument(payload_exe()) + " --name " + payload_name;
    for (const auto& option : extra_options) command += " " + option;
    for (const auto& [name, value] : values) command += " --value " + argument(name + "=" + value);
    const DWORD code = run_process(packer, command);
    if (code != 0) throw std::runtime_error("kestor-pack failed (" + std::to_string(code) + "): " + command);
    return m_made.emplace(key, package).first->second;
  }

  const std::string& standard() { return get(standard_values); }

  // The stub and the payload with the given values, written as another tool could write them:
  // for packages the packer refuses to make, where only the stub's own checks stand.
  const std::string& unchecked(const archive_values& values) {
    std::string key = "unchecked";
    for (const auto& [name, value] : values) key += "\n" + name + "=" + value;
    auto found = m_made.find(key);
    if (found != m_made.end()) return found->second;
    package_builder builder;
    builder.stub(read_file(stub_exe())).file("installer32", payload_name, read_file(payload_exe()));
    for (const auto& [name, value] : values) builder.value(name, value);
    const std::string package = m_dir.file("package-" + std::to_string(m_made.size()) + ".exe");
    write_file(package, builder.tail().bytes());
    return m_made.emplace(key, package).first->second;
  }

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

// A user's machine for one test: its temporary directory, and runs of packages in it.
class installation : public ::testing::Test {
 protected:
  installation() : m_temp("e2e-temp") {}

  const std::string& temp() const { return m_temp.path(); }
  std::string log_path() const { return m_temp.file("Kestor.log.txt"); }
  std::string report_path() const { return m_temp.file("payload-report.txt"); }

  process_options options(const std::string& payload_exit = "0") const {
    process_options result;
    result.environment = {{"TMP", temp()},
                          {"TEMP", temp()},
                          {payload_report_variable, report_path()},
                          {payload_exit_variable, payload_exit}};
    return result;
  }

  static std::string command_line(const std::string& package, const std::string& arguments) {
    return arguments.empty() ? quoted(package) : quoted(package) + " " + arguments;
  }

  run_result run(const std::string& package, const std::string& arguments,
                 const process_options& run_options) const {
    DeleteFileA(report_path().c_str());
    message_box_watcher watcher;
    run_result result;
    result.exit_code = run_process(package, command_line(package, arguments), run_options);
    watcher.settle();
    result.boxes = watcher.boxes();
    result.work_directories = directory_entries(temp(), "TVN*");
    if (file_exists(report_path())) {
      result.report = read_payload_report(report_path());
      split_payload_command_line(result);
    }
    return result;
  }

  run_result run(const std::string& package, const std::string& arguments = "",
                 const std::string& payload_exit = "0") const {
    return run(package, arguments, options(payload_exit));
  }

  // The shell starts the payload as `"<file>" <parameters>`.
  static void split_payload_command_line(run_result& result) {
    const std::string& line = result.report->command_line;
    if (line.size() < 2 || line[0] != '"') return;
    const std::size_t close = line.find('"', 1);
    if (close == std::string::npos) return;
    result.payload_file = line.substr(1, close - 1);
    if (close + 1 < line.size() && line[close + 1] == ' ') result.payload_parameters = line.substr(close + 2);
  }

  // The work directory (with its trailing backslash) that the payload file lies in.
  std::string work_directory_of(const run_result& result) const {
    const std::string& file = result.payload_file;
    const std::size_t slash = file.rfind('\\');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  }

  // The payload ran from a fresh TVN<n> directory of this temporary directory, in the temporary
  // directory, and nothing of the run is left but the log.
  void expect_payload_ran_normally(const run_result& result) const {
    ASSERT_TRUE(result.report.has_value());
    EXPECT_TRUE(std::regex_match(result.payload_file, std::regex(R"(.*\\TVN-?[0-9]+\\ZEMPOSetup\.exe)")))
        << result.report->command_line;
    EXPECT_EQ(work_directory_of(result).substr(0, temp().size() + 1), temp() + "\\");
    EXPECT_EQ(result.report->current_directory, temp());
    EXPECT_THAT(result.work_directories, IsEmpty());
  }

  std::string msi_log() const { return temp() + "\\ZEMPO_msi.log.txt"; }

  // The packer's dry run of the same start must name the payload, its parameters and its start
  // directory exactly as the run gave them to the payload.
  void expect_explain_matches(const std::string& package, const std::string& user, const run_result& result,
                              const std::string& language = "") const {
    std::smatch number;
    ASSERT_TRUE(std::regex_search(result.payload_file, number, std::regex(R"(\\TVN(-?[0-9]+)\\[^\\]*$)")))
        << result.payload_file;
    const std::string packer = windows_path(KESTOR_E2E_PACKER_EXE);
    std::string command = quoted(packer) + " explain " + argument(package) + " --command-line " + argument(user) +
                          " --temp " + argument(temp()) + " --work-number " + number[1].str();
    if (!language.empty()) command += " --language " + language;
    process_options explain_options;
    explain_options.output_file = m_temp.file("explain.txt");
    ASSERT_EQ(run_process(packer, command, explain_options), 0u) << command;

    std::map<std::string, std::string> lines;
    std::istringstream text(read_file(explain_options.output_file));
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Each value starts in the column after the longest header, "start directory: ", and
      // keeps the blanks of its own.
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos && line.size() >= explain_column) {
        lines[line.substr(0, colon)] = line.substr(explain_column);
      }
    }
    EXPECT_EQ(lines["payload"], result.payload_file);
    EXPECT_EQ(lines["parameters"], result.payload_parameters);
    EXPECT_EQ(lines["start directory"], result.report->current_directory);
  }
  // Where explain's values start: after its longest header.
  static constexpr std::size_t explain_column = sizeof("start directory: ") - 1;

  // A run whose payload has started and waits until `release` is set.
  process start_waiting_run(const std::string& package, const named_event& release) const {
    process_options run_options = options("0");
    run_options.environment.push_back({payload_wait_variable, release.name()});
    process started = start_process(package, command_line(package, ""), run_options);
    if (!wait_for_file(report_path(), seconds(60))) throw std::runtime_error("the waiting payload did not start");
    return started;
  }

  // One of the signed packages made by make_signed_package.sh: the genuine payload runs with the
  // genuine parameters, as the packer's dry run says, and its exit code comes back.
  void expect_genuine_signed_run(const char* name) const {
    SCOPED_TRACE(name);
    const std::string package = windows_path(KESTOR_E2E_SIGNED_DIR) + "\\" + name;
    ASSERT_TRUE(file_exists(package)) << package;
    const run_result result = run(package, "", "300");
    EXPECT_EQ(result.exit_code, 300u);
    EXPECT_THAT(result.boxes, IsEmpty());
    expect_payload_ran_normally(result);
    EXPECT_EQ(result.payload_parameters,
              " /V\"/l*v \"" + msi_log() + "\"  USER_BRAND_NAME=\\\"Mirelund\\\" WEBINSTALLER=1\"");
    expect_explain_matches(package, "", result);
  }

  temp_dir m_temp;
};

TEST_F(installation, payload_exit_code_is_passed_on_unchanged_with_and_without_boxes) {
  struct code_case {
    const char* requested;
    DWORD expected;
  };
  const code_case codes[] = {{"0", 0}, {"300", 300}, {"-5", 0xFFFFFFFBu}};
  for (const auto& c : codes) {
    for (const std::string arguments : {"", "/s"}) {
      SCOPED_TRACE(std::string(c.requested) + " [" + arguments + "]");
      const run_result result = run(packages::instance().standard(), arguments, c.requested);
      EXPECT_EQ(result.exit_code, c.expected);
      EXPECT_THAT(result.boxes, IsEmpty());
      expect_payload_ran_normally(result);
    }
  }
}

TEST_F(installation, failed_runs_end_with_1_after_their_boxes_and_leave_no_work_directory) {
  packages& made = packages::instance();

  // One altered byte in the payload's content: the record fails its digest.
  const std::string& good = made.standard();
  std::string bytes = read_file(good);
  const std::string payload = read_file(payload_exe());
  const std::size_t at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);
  bytes[at + payload.size() / 2] ^= 0x01;
  const std::string corrupt = made.scratch("corrupt-payload.exe");
  write_file(corrupt, bytes);

  // Kestor.exe with nothing appended: no archive at all.
  const std::string bare = made.scratch("bare-stub.exe");
  write_file(bare, read_file(packages::stub_exe()));

  // A file entry that cannot be created (a name longer than any file system takes, which the
  // packer's name check lets through), met before the payload.
  const std::string long_name = std::string(300, 'a') + ".exe";
  const std::string unwritable =
      made.get(standard_values, packages::stub_exe(), {"--file =" + argument(payload_exe()), "--name", long_name});

  // An executable32 that names no extracted file.
  const std::string missing_payload = made.unchecked({{"executable32", "missing.exe"}, {"parameters", "/V\"A=1\""}});

  struct case_t {
    const char* name;
    std::string package;
    std::vector<std::string> box_captions;  // in order; the texts are checked below
  };
  const case_t cases[] = {
      {"digest failure", corrupt, {"Invalid Archive!"}},
      {"bare stub", bare, {"Invalid Archive!"}},
      {"file cannot be created", unwritable, {"Failed to extract file!", "Invalid Archive!"}},
      {"payload missing", missing_payload, {"ShellExecuteEx failed"}},
  };
  for (const auto& c : cases) {
    for (const std::string arguments : {"", "/s"}) {
      SCOPED_TRACE(std::string(c.name) + " [" + arguments + "]");
      const run_result result = run(c.package, arguments);
      EXPECT_EQ(result.exit_code, 1u);
      EXPECT_FALSE(result.report.has_value()) << "the payload ran";
      EXPECT_THAT(result.work_directories, IsEmpty());
      if (arguments == "/s") {
        EXPECT_THAT(result.boxes, IsEmpty());
        continue;
      }
      std::vector<std::string> captions;
      for (const auto& box : result.boxes) captions.push_back(box.caption);
      EXPECT_EQ(captions, c.box_captions);
      for (const auto& box : result.boxes) {
        if (box.caption == invalid_archive.caption) {
          EXPECT_EQ(box, invalid_archive);
        } else if (box.caption == spawn_failed.caption) {
          EXPECT_EQ(box, spawn_failed);
        }
        if (box.caption == "Failed to extract file!") {
          EXPECT_TRUE(std::regex_match(box.text, std::regex(R"(File: .*\\TVN-?[0-9]+\\a{300}\.exe\rError: .+)")))
              << box;
          EXPECT_EQ(box.text.substr(0, 6 + temp().size() + 4), "File: " + temp() + "\\TVN");
        }
      }
    }
  }
}

// The stub starts only a file it extracted and holds, by a plain name, with its whole command
// line. Whatever else "executable32" names, or a command line the shell would cut, ends the run
// at once: the launch failure box, exit code 1, the work directory removed, and neither the
// payload nor the program planted beside the work directory started.
TEST_F(installation, a_payload_outside_the_extracted_files_or_with_a_cut_command_line_is_never_started) {
  // The test payload under another name in the temporary directory, where each of these values
  // leads: it writes the report when it runs.
  ASSERT_TRUE(CopyFileA(payload_exe().c_str(), m_temp.file("x.exe").c_str(), FALSE));
  const std::string long_parameters = "/V\"" + std::string(40000, 'A') + "\"";
  struct case_t {
    const char* name;
    archive_values values;
    const char* logged;  // in the log's line about the refusal
  };
  const case_t cases[] = {
      {"parent", {{"executable32", "..\\x.exe"}}, "(error 123)"},
      {"through the payload's name", {{"executable32", "ZEMPOSetup.exe\\..\\..\\x.exe"}}, "(error 123)"},
      {"forward slash", {{"executable32", "../x.exe"}}, "(error 123)"},
      {"absent", {{"parameters", "/V\"A=1\""}}, "(error 2)"},
      {"empty", {{"executable32", ""}}, "(error 2)"},
      {"parameters of 40,000 characters", {{"executable32", "%installer32%"}, {"parameters", long_parameters}},
       "(error 206)"},
  };
  for (const auto& c : cases) {
    const std::string& package = packages::instance().unchecked(c.values);
    for (const std::string arguments : {"", "/s"}) {
      SCOPED_TRACE(std::string(c.name) + " [" + arguments + "]");
      process_options run_options = options();
      run_options.timeout = seconds(30);
      DeleteFileA(log_path().c_str());
      const run_result result = run(package, arguments, run_options);
      EXPECT_EQ(result.exit_code, 1u);
      EXPECT_FALSE(result.report.has_value()) << "a program ran: " << result.report->command_line;
      EXPECT_THAT(result.work_directories, IsEmpty());
      EXPECT_EQ(result.boxes, arguments.empty() ? std::vector<message_box>{spawn_failed} : std::vector<message_box>{});
      EXPECT_THAT(read_file(log_path()), ::testing::HasSubstr(c.logged));
    }
  }
  EXPECT_TRUE(file_exists(m_temp.file("x.exe")));
}

TEST_F(installation, no_usable_temporary_directory_ends_with_1_after_set_current_directory_failed) {
  // A temporary directory two levels below a missing one: neither it nor the work directory can
  // be created.
  const std::string missing = temp() + "\\missing\\deeper";
  for (const std::string arguments : {"", "/s"}) {
    SCOPED_TRACE("[" + arguments + "]");
    process_options run_options = options();
    run_options.environment[0].second = missing;
    run_options.environment[1].second = missing;
    const run_result result = run(packages::instance().standard(), arguments, run_options);
    EXPECT_EQ(result.exit_code, 1u);
    EXPECT_FALSE(result.report.has_value());
    if (arguments.empty()) {
      EXPECT_THAT(result.boxes, ElementsAre(no_working_directory));
    } else {
      EXPECT_THAT(result.boxes, IsEmpty());
    }
    EXPECT_FALSE(is_directory(temp() + "\\missing"));
  }
}

TEST_F(installation, an_exception_from_the_configuration_shows_its_text_and_leaves_nothing_behind) {
  const std::string& package = packages::instance().get(standard_values, windows_path(KESTOR_E2E_NO_PRODUCT_STUB_EXE));
  for (const std::string arguments : {"", "/s"}) {
    SCOPED_TRACE("[" + arguments + "]");
    const run_result result = run(package, arguments);
    EXPECT_EQ(result.exit_code, 1u);
    EXPECT_FALSE(result.report.has_value());
    EXPECT_THAT(result.work_directories, IsEmpty());
    if (arguments.empty()) {
      EXPECT_THAT(result.boxes, ElementsAre(no_product_name));
    } else {
      EXPECT_THAT(result.boxes, IsEmpty());
    }
  }
  // The failed runs hold no mutex: the next one installs.
  const run_result after = run(packages::instance().standard(), "", "0");
  EXPECT_EQ(after.exit_code, 0u);
  expect_payload_ran_normally(after);
}

// The parameters the payload receives, for user command lines and archive values of the
// composition rules. L is the MSI log path beside the work directory.
TEST_F(installation, the_payload_receives_the_composed_parameters) {
  struct case_t {
    const char* user;
    archive_values values;
    const char* expected;  // "L" stands for the MSI log path
  };
  const archive_values a1b2_msilog = {
      {"executable32", "%installer32%"}, {"parameters", "/V\"A=1 B=2\""}, {"msilog", "ON"}};
  const archive_values a1 = {{"executable32", "%installer32%"}, {"parameters", "/V\"A=1\""}};
  const archive_values none = {{"executable32", "%installer32%"}};
  const archive_values unquoted = {{"executable32", "%installer32%"}, {"parameters", "-q /VA=1"}};
  const case_t cases[] = {
      {"", a1b2_msilog, " /V\"/l*v \"L\"  A=1 B=2\""},
      {"/s", a1b2_msilog, "/s /V\"/l*v \"L\"  A=1 B=2\""},
      {"/s /v\"X=1 Y=2\" /qn", a1b2_msilog, "/s  /qn /V\"/l*v \"L\" X=1 Y=2 A=1 B=2\""},
      {"/VX=1 /qn", a1, " /qn /V\"X=1 A=1\""},
      {"/VX=1", none, " /V\"X=1\""},
      {"/V\"X=1", a1, " /V\"X=1 A=1\""},
      {"/s", unquoted, "/s -q /V\"\"A=1"},
      {"/L1033 /s", a1, "/L1033 /s /V\" A=1\""},
      {"/x /verbose", a1, "/x  /V\"erbose A=1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("user command line [") + c.user + "]");
    const std::string& package = packages::instance().get(c.values);
    const run_result result = run(package, c.user, "7");
    EXPECT_EQ(result.exit_code, 7u);
    EXPECT_THAT(result.boxes, IsEmpty());
    expect_payload_ran_normally(result);
    std::string expected = c.expected;
    const std::size_t l = expected.find("\"L\"");
    if (l != std::string::npos) expected.replace(l + 1, 1, msi_log());
    EXPECT_EQ(result.payload_parameters, expected);
    expect_explain_matches(package, c.user, result);
  }

  // A reference to the work directory, expanded to the directory the payload was started from.
  const std::string& source_package =
      packages::instance().get({{"executable32", "%installer32%"}, {"parameters", "/V\"SRC=%source%\""}});
  const run_result result = run(source_package);
  EXPECT_EQ(result.exit_code, 0u);
  expect_payload_ran_normally(result);
  const std::string work = work_directory_of(result);
  EXPECT_EQ(result.payload_parameters, " /V\" SRC=" + work.substr(0, work.size() - 1) + "\"");
  expect_explain_matches(source_package, "", result);
}

// The log in the temporary directory gets the launch's five lines.
TEST_F(installation, the_log_holds_the_launch_lines_and_an_unwritable_log_stops_nothing) {
  const run_result result = run(packages::instance().standard(), "/qn", "0");
  EXPECT_EQ(result.exit_code, 0u);
  expect_payload_ran_normally(result);

  const std::string log = read_file(log_path());
  std::vector<std::string> texts;
  // Date and time, the level character of level 1 (a blank), two blanks, the text.
  const std::regex line("\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}    ([^\r\n]*)\r\n");
  // The file is UTF-8 and begins with its byte order mark.
  EXPECT_EQ(log.substr(0, 3), "\xEF\xBB\xBF");
  std::string rest = log.substr(log.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  std::smatch match;
  while (std::regex_search(rest, match, line, std::regex_constants::match_continuous)) {
    texts.push_back(match[1]);
    rest = match.suffix();
  }
  EXPECT_THAT(rest, IsEmpty()) << "not in the line format: " << log;
  const std::string parameters = "/qn /V\"/l*v \"" + msi_log() + "\"  A=1 B=2\"";
  EXPECT_THAT(texts, ElementsAre("", "Tovrelin", "File: " + result.payload_file, "Parameters: " + parameters, ""));
  EXPECT_EQ(result.payload_parameters, parameters);

  // A directory in the log file's place: the run goes on without a log.
  DeleteFileA(log_path().c_str());
  ASSERT_TRUE(CreateDirectoryA(log_path().c_str(), nullptr));
  const run_result without_log = run(packages::instance().standard(), "", "300");
  EXPECT_EQ(without_log.exit_code, 300u);
  EXPECT_THAT(without_log.boxes, IsEmpty());
  expect_payload_ran_normally(without_log);
  EXPECT_TRUE(is_directory(log_path()));
}

// Another process of the user puts links in the places of the two logs in the temporary
// directory: the stub's log a symbolic link to another file, the MSI log a hard link to a
// read-only file. The run neither writes to the one nor makes the other writable, and installs.
TEST_F(installation, links_in_the_logs_places_lead_nowhere) {
  const std::string appended_to = m_temp.file("other.txt");
  write_file(appended_to, "precious\r\n");
  const symbolic_link link(log_path(), appended_to);
  const std::string made_writable = m_temp.file("read-only.txt");
  write_file(made_writable, "read-only");
  ASSERT_TRUE(SetFileAttributesA(made_writable.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateHardLinkA(msi_log().c_str(), made_writable.c_str(), nullptr));

  const run_result result = run(packages::instance().standard(), "", "300");
  EXPECT_EQ(result.exit_code, 300u);
  EXPECT_THAT(result.boxes, IsEmpty());
  expect_payload_ran_normally(result);
  EXPECT_EQ(read_file(appended_to), "precious\r\n");
  EXPECT_NE(GetFileAttributesA(made_writable.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  SetFileAttributesA(made_writable.c_str(), FILE_ATTRIBUTE_NORMAL);  // for the folder's removal
}

// The language of an earlier installation, recorded in the product's uninstall key.
class registry_value {
 public:
  registry_value(const std::string& key, const std::string& name, const std::string& value) : m_name(name) {
    DWORD disposition = 0;
    HKEY handle = nullptr;
    const LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                        &handle, &disposition);
    m_key.reset(handle);
    if (status != ERROR_SUCCESS) {
      throw std::runtime_error("RegCreateKeyExA failed for " + key);
    }
    m_created = disposition == REG_CREATED_NEW_KEY;
    m_path = key;
    RegSetValueExA(m_key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  }
  ~registry_value() {
    RegDeleteValueA(m_key.get(), m_name.c_str());
    m_key.reset();
    if (m_created) RegDeleteKeyA(HKEY_LOCAL_MACHINE, m_path.c_str());
  }
  registry_value(const registry_value&) = delete;
  registry_value& operator=(const registry_value&) = delete;

 private:
  plinth::unique_key m_key;
  std::string m_name;
  std::string m_path;
  bool m_created = false;
};

TEST_F(installation, the_recorded_installer_language_goes_in_front_unless_the_user_gives_one) {
  const registry_value language("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovrelin",
                                "InstallerLanguage", "1031");
  const std::string& package = packages::instance().get({{"executable32", "%installer32%"}, {"parameters", "/V\"A=1\""}});
  const std::pair<const char*, const char*> cases[] = {
      {"", "/L1031  /V\" A=1\""},
      {"/L1033 /s", "/L1033 /s /V\" A=1\""},
  };
  for (const auto& [user, expected] : cases) {
    SCOPED_TRACE(std::string("[") + user + "]");
    const run_result result = run(package, user);
    EXPECT_EQ(result.exit_code, 0u);
    expect_payload_ran_normally(result);
    EXPECT_EQ(result.payload_parameters, expected);
    expect_explain_matches(package, user, result, "1031");
  }
}

// A value written with two terminators (12 bytes) reads with a NUL after the number. A silent
// installation stays silent: the payload gets everything after the language too.
TEST_F(installation, a_language_stored_with_two_terminators_cuts_nothing_off) {
  const registry_value language("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovrelin",
                                "InstallerLanguage", std::string("1031\0", 5));
  const std::string& package = packages::instance().standard();
  const run_result result = run(package, "/s /qn", "0");
  EXPECT_EQ(result.exit_code, 0u);
  expect_payload_ran_normally(result);
  EXPECT_EQ(result.payload_parameters, "/L1031 /s /qn /V\"/l*v \"" + msi_log() + "\"  A=1 B=2\"");
}

// A TVN<n> directory that exists before the run is never the work directory: what was planted
// there neither runs nor is deleted.
TEST_F(installation, an_existing_work_directory_name_is_never_used) {
  const std::int64_t now = _time64(nullptr);
  std::vector<std::string> planted;
  for (std::int64_t n = now - 1; n <= now + 10; ++n) {
    const std::string directory = temp() + "\\TVN" + std::to_string(static_cast<std::int32_t>(n));
    ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr));
    write_file(directory + "\\" + payload_name, "planted");
    planted.push_back(directory);
  }
  const run_result result = run(packages::instance().standard(), "", "5");
  EXPECT_EQ(result.exit_code, 5u);
  ASSERT_TRUE(result.report.has_value());
  const std::string work = work_directory_of(result);
  for (const auto& directory : planted) {
    EXPECT_NE(work, directory + "\\");
    EXPECT_EQ(read_file(directory + "\\" + payload_name), "planted");
  }
  EXPECT_EQ(result.report->current_directory, temp());
  EXPECT_FALSE(is_directory(work));
  EXPECT_EQ(result.work_directories.size(), planted.size());
}

// While one installation's payload runs, a second start of the package gives up at once.
TEST_F(installation, a_second_run_while_the_first_waits_ends_with_already_running) {
  const std::string& package = packages::instance().standard();
  named_event release;
  process first = start_waiting_run(package, release);
  const std::vector<std::string> first_directories = directory_entries(temp(), "TVN*");
  ASSERT_EQ(first_directories.size(), 1u);
  const std::string first_work = temp() + "\\" + first_directories[0];

  // The second run's payload would report elsewhere, so a report proves it ran.
  process_options second_options = options("0");
  second_options.environment[2].second = temp() + "\\second-report.txt";
  for (const std::string arguments : {"", "/s"}) {
    SCOPED_TRACE("[" + arguments + "]");
    const run_result second = run(package, arguments, second_options);
    EXPECT_EQ(second.exit_code, 1u);
    if (arguments.empty()) {
      EXPECT_THAT(second.boxes, ElementsAre(already_running));
    } else {
      EXPECT_THAT(second.boxes, IsEmpty());
    }
    EXPECT_FALSE(file_exists(temp() + "\\second-report.txt"));
    EXPECT_EQ(directory_entries(temp(), "TVN*"), first_directories);
    EXPECT_TRUE(file_exists(first_work + "\\" + payload_name));
  }

  release.set();
  ASSERT_TRUE(first.wait(seconds(60)));
  EXPECT_EQ(first.exit_code(), 0u);
  EXPECT_THAT(directory_entries(temp(), "TVN*"), IsEmpty());
}

// Another account makes the names of the stub's two locks first and grants only the right to
// release them. The log's lock costs the log, not the installation; the single-instance lock
// that cannot be taken means another installation may be running.
TEST_F(installation, locks_made_by_another_account) {
  {
    write_file(log_path(), "");
    const unique_handle log(CreateFileA(log_path().c_str(), 0, 7, nullptr, OPEN_EXISTING, 0, nullptr));
    const squatted_mutex log_lock(plinth::unicode::to_narrow(
        plinth::log::lock_name_of(plinth::final_path_of(log.get()).value_or(L"")), CP_ACP, true));
    const run_result result = run(packages::instance().standard(), "", "300");
    EXPECT_EQ(result.exit_code, 300u);
    EXPECT_THAT(result.boxes, IsEmpty());
    expect_payload_ran_normally(result);
  }
  const squatted_mutex instance_lock("Tovrelin.Installation");
  for (const std::string arguments : {"", "/s"}) {
    SCOPED_TRACE("[" + arguments + "]");
    const run_result result = run(packages::instance().standard(), arguments, "0");
    EXPECT_EQ(result.exit_code, 1u);
    if (arguments.empty()) {
      EXPECT_THAT(result.boxes, ElementsAre(already_running));
    } else {
      EXPECT_THAT(result.boxes, IsEmpty());
    }
    EXPECT_FALSE(result.report.has_value());
    EXPECT_THAT(result.work_directories, IsEmpty());
  }
}

// What a process of the user watching the temporary directory would do: every ZEMPOSetup.exe that
// appears in a TVN directory is overwritten with another program, or moved aside or deleted and
// then replaced, as fast as it can, until a payload has started (`started` exists) or it is
// stopped.
class payload_replacer {
 public:
  payload_replacer(const std::string& temp, const std::string& replacement, const std::string& started)
      : m_thread([this, temp, replacement, started] {
          while (!m_stop && !file_exists(started)) {
            for (const std::string& name : directory_entries(temp, "TVN*")) {
              const std::string target = temp + "\\" + name + "\\" + payload_name;
              if (!file_exists(target)) continue;
              if (CopyFileA(replacement.c_str(), target.c_str(), FALSE)) continue;
              if (MoveFileA(target.c_str(), (target + ".old").c_str()) || DeleteFileA(target.c_str()))
                CopyFileA(replacement.c_str(), target.c_str(), TRUE);
            }
            Sleep(1);
          }
        }) {}
  ~payload_replacer() {
    m_stop = true;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The payload is extracted first and held while a large file is extracted after it, which gives
// the replacer time; still the replacement never runs (it would end with 0xBADBFFFF and write no
// report): the genuine payload runs, or the run refuses the package. Once the payload has ended
// the run lets its files go, and what the replacer does then no longer matters.
TEST_F(installation, an_extracted_payload_cannot_be_replaced_before_it_starts) {
  const std::string big = packages::instance().scratch("big.bin");
  write_file(big, std::string(96 << 20, 'b'));
  const std::string package = packages::instance().scratch("replace-target.exe");
  const std::string packer = windows_path(KESTOR_E2E_PACKER_EXE);
  // The stub meets the entries in the reverse order: the payload before the large file.
  std::string command = quoted(packer) + " create -o " + argument(package) + " --stub " + argument(packages::stub_exe()) +
                        " --file big=" + argument(big) + " --file installer32=" + argument(payload_exe()) +
                        " --name " + payload_name;
  for (const auto& [name, value] : standard_values) command += " --value " + argument(name + "=" + value);
  ASSERT_EQ(run_process(packer, command), 0u) << command;

  run_result result;
  {
    const payload_replacer replacer(temp(), windows_path(KESTOR_E2E_REPLACEMENT_EXE), report_path());
    result = run(package, "", "5");
  }
  if (result.report) {
    EXPECT_EQ(result.exit_code, 5u);
    EXPECT_THAT(result.boxes, IsEmpty());
    EXPECT_EQ(result.payload_file.substr(result.payload_file.size() - sizeof payload_name + 1), payload_name);
  } else {
    // The replacer had the payload open in the instant between its writing and its holding: the
    // run refuses it as a file it could not extract, and starts nothing.
    EXPECT_EQ(result.exit_code, 1u);
    ASSERT_EQ(result.boxes.size(), 2u);
    EXPECT_EQ(result.boxes[0].caption, messages::extract_failed_caption);
    EXPECT_EQ(result.boxes[1], invalid_archive);
  }
}

// A stub killed while its payload runs leaves the mutex abandoned; the next run takes it.
TEST_F(installation, a_run_after_a_killed_installation_succeeds) {
  const std::string& package = packages::instance().standard();
  named_event release;
  process first = start_waiting_run(package, release);
  first.kill(9);

  const run_result next = run(package, "", "42");
  // The killed run's payload is still waiting, from the killed run's work directory.
  release.set();
  EXPECT_EQ(next.exit_code, 42u);
  EXPECT_THAT(next.boxes, IsEmpty());
  ASSERT_TRUE(next.report.has_value());
  EXPECT_EQ(next.report->current_directory, temp());
  EXPECT_FALSE(is_directory(work_directory_of(next)));
  // Let the orphaned payload end before the temporary directory goes.
  Sleep(500);
}

// Code signing appends a certificate table after the archive; the package still installs, signed
// once, signed again with a nested signature, or signed anew.
TEST_F(installation, signed_package_installs) {
  for (const char* name : {"signed.exe", "nested.exe", "resigned.exe"}) expect_genuine_signed_run(name);
}

// A signed package (once, and again with a nested signature) with a second archive put into its
// certificate table after signing: the signature still verifies, but the stub reads only what the
// signature covers, so the smuggled program never starts.
TEST_F(installation, signed_package_with_a_smuggled_archive_runs_the_genuine_payload) {
  for (const char* name : {"signed-smuggled.exe", "nested-smuggled.exe"}) expect_genuine_signed_run(name);
}

// The temporary directory and the work directory as the system names them, in UTF-16: names the
// ANSI code page cannot hold, and lengths the narrow calls cannot take.
class wide_temporary_directory : public installation {
 protected:
  static std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

  // The names in `directory` matching `pattern`.
  static std::vector<std::wstring> names_in(const std::wstring& directory, const std::wstring& pattern = L"*") {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW((directory + L"\\" + pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = data.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return names;
  }

  // A directory of exactly `length` characters inside the test's temporary directory, made of
  // nested folders named with `letter`.
  std::wstring nested_directory(std::size_t length, wchar_t letter) const {
    std::wstring path = wide(temp());
    while (path.size() < length) {
      path += L'\\';
      path.append(std::min<std::size_t>(length - path.size(), 60), letter);
      if (path.back() == L'\\') path.back() = letter;
      EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << path.size();
    }
    return path;
  }

  // A run with TMP and TEMP set to `temp_path`, which the narrow environment of run() cannot
  // carry: the variables are set in this process for the child to inherit.
  run_result run_with_temp(const std::wstring& temp_path, const std::string& package) const {
    const std::wstring with_separator = temp_path + L"\\";
    const std::vector<std::pair<std::wstring, std::wstring>> variables = {
        {L"TMP", with_separator},
        {L"TEMP", with_separator},
        {wide(payload_report_variable), wide(report_path())},
        {wide(payload_exit_variable), L"0"}};
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> previous;
    for (const auto& [name, value] : variables) {
      std::wstring old(32768, L'\0');
      const DWORD length = GetEnvironmentVariableW(name.c_str(), old.data(), static_cast<DWORD>(old.size()));
      previous.emplace_back(name, length == 0 ? std::nullopt : std::optional<std::wstring>(old.substr(0, length)));
      SetEnvironmentVariableW(name.c_str(), value.c_str());
    }
    run_result result = run(package, "", process_options{});
    for (const auto& [name, value] : previous) SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    return result;
  }

  // Whether the narrow path the run handed on opens the directory at `wide_path`.
  static bool same_directory(const std::string& narrow_path, const std::wstring& wide_path) {
    const auto identity = [](HANDLE handle) {
      BY_HANDLE_FILE_INFORMATION info = {};
      const unique_handle owned(handle);
      if (!owned || !GetFileInformationByHandle(owned.get(), &info)) return std::string();
      return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
             std::to_string(info.nFileIndexLow);
    };
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::string narrow = identity(
        CreateFileA(narrow_path.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return !narrow.empty() && narrow == identity(CreateFileW(wide_path.c_str(), 0, share, nullptr, OPEN_EXISTING,
                                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  }

  // What the machine's shared C:\Temp holds of runs: work directories and the MSI log.
  static std::vector<std::wstring> shared_temp_traces() {
    std::vector<std::wstring> traces = names_in(L"C:\\Temp", L"TVN*");
    for (const auto& name : names_in(L"C:\\Temp", L"ZEMPO_msi.log.txt")) traces.push_back(name);
    return traces;
  }
};

// `...\Ŝam` must not become the existing `...\Sam` (best fit), nor `...\Дима` become `????`: the
// run works in the directory named, or refuses without touching another.
TEST_F(wide_temporary_directory, a_name_outside_the_code_page_is_the_directory_used) {
  const std::wstring look_alike = wide(temp()) + L"\\Sam";
  ASSERT_TRUE(CreateDirectoryW(look_alike.c_str(), nullptr));
  for (const std::wstring name : {L"\u015cam", L"\u0414\u0438\u043c\u0430"}) {
    SCOPED_TRACE(hex_utf16(name));
    const std::wstring directory = wide(temp()) + L"\\" + name;
    ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
    const run_result result = run_with_temp(directory, packages::instance().standard());
    EXPECT_EQ(result.exit_code, 0u);
    EXPECT_THAT(result.boxes, IsEmpty());
    ASSERT_TRUE(result.report.has_value());
    // The payload's start directory and its MSI log, narrow on its command line, lead there too.
    EXPECT_TRUE(same_directory(result.report->current_directory, directory)) << result.report->current_directory;
    std::smatch msi_log;
    ASSERT_TRUE(std::regex_search(result.payload_parameters, msi_log, std::regex(R"(/l\*v "(.*)\\ZEMPO_msi\.log\.txt")")))
        << result.payload_parameters;
    EXPECT_TRUE(same_directory(msi_log[1].str(), directory)) << msi_log[1].str();
    EXPECT_THAT(names_in(directory, L"TVN*"), IsEmpty());
    EXPECT_THAT(names_in(directory, L"Kestor.log.txt"), ElementsAre(L"Kestor.log.txt"));
    EXPECT_THAT(names_in(look_alike), IsEmpty());
  }
}

// A long temporary directory is used as it is, up to the system's limit; beyond it the run
// refuses. The machine's shared C:\Temp, where anybody can plant links, is never the way out.
TEST_F(wide_temporary_directory, a_long_temporary_directory_works_or_is_refused_never_moved_to_c_temp) {
  const std::vector<std::wstring> traces_before = shared_temp_traces();
  {
    // The whole run works at this length; only the shell may still refuse to start a program
    // whose start directory is this long (Wine's does), and that ends as any failed launch.
    const std::wstring directory = nested_directory(236, L'd');
    const run_result result = run_with_temp(directory, packages::instance().standard());
    if (result.report) {
      EXPECT_EQ(result.exit_code, 0u);
      EXPECT_THAT(result.boxes, IsEmpty());
    } else {
      EXPECT_EQ(result.exit_code, 1u);
      ASSERT_FALSE(result.boxes.empty());
      EXPECT_EQ(result.boxes.back(), spawn_failed);
    }
    EXPECT_THAT(names_in(directory, L"TVN*"), IsEmpty());
    EXPECT_THAT(names_in(directory, L"Kestor.log.txt"), ElementsAre(L"Kestor.log.txt"));
  }
  {
    const std::wstring directory = nested_directory(300, L'e');
    const run_result result = run_with_temp(directory, packages::instance().standard());
    EXPECT_EQ(result.exit_code, 1u);
    EXPECT_THAT(result.boxes, ElementsAre(no_working_directory));
    EXPECT_FALSE(result.report.has_value());
    EXPECT_THAT(names_in(directory, L"TVN*"), IsEmpty());
  }
  EXPECT_EQ(shared_temp_traces(), traces_before);
}

// A file whose name the code page cannot hold, made by the payload beside itself, goes with the
// work directory.
TEST_F(installation, a_file_named_outside_the_code_page_is_removed_with_the_work_directory) {
  process_options with_file = options("0");
  with_file.environment.push_back({payload_make_variable, hex_utf16(L"\u0414\u0438\u043c\u0430.txt")});
  const run_result result = run(packages::instance().standard(), "", with_file);
  EXPECT_EQ(result.exit_code, 0u);
  expect_payload_ran_normally(result);
}

// A host link put into the work directory while the payload runs: the clean-up removes what is
// inside the work directory, never the link's target outside it.
TEST_F(installation, a_link_planted_in_the_work_directory_costs_its_target_nothing) {
  const std::string target = m_temp.file("precious.txt");
  write_file(target, "precious");
  named_event release;
  process waiting = start_waiting_run(packages::instance().standard(), release);
  run_result started;
  started.report = read_payload_report(report_path());
  split_payload_command_line(started);
  const std::string work = work_directory_of(started);
  ASSERT_FALSE(work.empty());
  const symbolic_link link(work + "planted.txt", target);
  release.set();
  EXPECT_EQ(waiting.wait(), 0u);
  ASSERT_TRUE(file_exists(target));
  EXPECT_EQ(read_file(target), "precious");
  EXPECT_FALSE(file_exists(work + payload_name));
}

}  // namespace
