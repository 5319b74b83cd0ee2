// What a run ends with: the payload's exit code passed on, or 1 after the boxes of a failure,
// with nothing of the run left behind.
#include "tests/e2e/installation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/file_io.hpp"

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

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

}  // namespace
}  // namespace e2e
