// The stub's log in the temporary directory, and the MSI log's place beside it.
#include "tests/e2e/installation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/file_io.hpp"
#include "tests/support/host_file_system.hpp"

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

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

}  // namespace
}  // namespace e2e
