// One installation at a time: the machine-wide lock held while the payload runs, taken over
// from a killed run, and made first by another account.
#include "tests/e2e/installation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "plinth/log/file.hpp"
#include "plinth/plain_file.hpp"
#include "plinth/unicode/convert.hpp"
#include "tests/support/file_io.hpp"
#include "tests/support/squatted_mutex.hpp"

namespace e2e {
namespace {

using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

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

}  // namespace
}  // namespace e2e
