#include "tests/e2e/installation.hpp"

#include <gmock/gmock.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "tests/archive/package_builder.hpp"
#include "tests/support/file_io.hpp"

namespace e2e {

using std::chrono::seconds;
using ::testing::IsEmpty;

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

packages& packages::instance() {
  static packages the_packages;
  return the_packages;
}

const std::string& packages::get(const archive_values& values, const std::string& stub,
                                 const std::vector<std::string>& extra_options) {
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

const std::string& packages::unchecked(const archive_values& values) {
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

process_options installation::options(const std::string& payload_exit) const {
  process_options result;
  result.environment = {{"TMP", temp()},
                        {"TEMP", temp()},
                        {payload_report_variable, report_path()},
                        {payload_exit_variable, payload_exit}};
  return result;
}

run_result installation::run(const std::string& package, const std::string& arguments,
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

void installation::split_payload_command_line(run_result& result) {
  const std::string& line = result.report->command_line;
  if (line.size() < 2 || line[0] != '"') return;
  const std::size_t close = line.find('"', 1);
  if (close == std::string::npos) return;
  result.payload_file = line.substr(1, close - 1);
  if (close + 1 < line.size() && line[close + 1] == ' ') result.payload_parameters = line.substr(close + 2);
}

std::string installation::work_directory_of(const run_result& result) const {
  const std::string& file = result.payload_file;
  const std::size_t slash = file.rfind('\\');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

void installation::expect_payload_ran_normally(const run_result& result) const {
  ASSERT_TRUE(result.report.has_value());
  EXPECT_TRUE(std::regex_match(result.payload_file, std::regex(R"(.*\\TVN-?[0-9]+\\ZEMPOSetup\.exe)")))
      << result.report->command_line;
  EXPECT_EQ(work_directory_of(result).substr(0, temp().size() + 1), temp() + "\\");
  EXPECT_EQ(result.report->current_directory, temp());
  EXPECT_THAT(result.work_directories, IsEmpty());
}

void installation::expect_explain_matches(const std::string& package, const std::string& user,
                                          const run_result& result, const std::string& language) const {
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

process installation::start_waiting_run(const std::string& package, const named_event& release) const {
  process_options run_options = options("0");
  run_options.environment.push_back({payload_wait_variable, release.name()});
  process started = start_process(package, command_line(package, ""), run_options);
  if (!wait_for_file(report_path(), seconds(60))) throw std::runtime_error("the waiting payload did not start");
  return started;
}

}  // namespace e2e
