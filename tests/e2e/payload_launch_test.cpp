// What the stub starts: only the payload it extracted and holds, with its whole command line.
#include "tests/e2e/installation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "resources/messages.hpp"
#include "tests/support/file_io.hpp"

namespace e2e {
namespace {

using std::chrono::seconds;
using ::testing::IsEmpty;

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

}  // namespace
}  // namespace e2e
