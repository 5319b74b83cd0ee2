// The attribute reset of the MSI log under Wine, with links made as another process of the user
// could make them in the temporary directory.
#include "installer/reset_file_attributes.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/installer/failing_allocation.hpp"
#include "tests/support/file_io.hpp"
#include "tests/support/host_file_system.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

bool read_only(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

TEST(reset_file_attributes, a_read_only_log_is_made_writable) {
  test_support::temp_dir folder("kestor-attributes");
  const std::string log = folder.file("ZEMPO_msi.log.txt");
  test_support::write_file(log, "old log");
  ASSERT_TRUE(SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(reset_file_attributes(log));
  EXPECT_FALSE(read_only(log));
  EXPECT_EQ(0u, GetFileAttributesA(log.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ("old log", test_support::read_file(log));
}

// A link in the log's place would hand the reset to another file: that file keeps its attributes,
// and nothing is made where there was nothing.
TEST(reset_file_attributes, a_link_in_the_logs_place_changes_nothing) {
  using test_support::symbolic_link;
  struct row {
    const char* what;
    std::function<symbolic_link(const std::string& log, const std::string& other)> plant;
  };
  const row rows[] = {
      {"hard link to a read-only file",
       [](const std::string& log, const std::string& other) {
         EXPECT_TRUE(CreateHardLinkA(log.c_str(), other.c_str(), nullptr));
         return symbolic_link();
       }},
      {"symbolic link to a read-only file",
       [](const std::string& log, const std::string& other) { return symbolic_link(log, other); }},
      {"no file", [](const std::string&, const std::string&) { return symbolic_link(); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    test_support::temp_dir folder("kestor-attributes");
    const std::string log = folder.file("ZEMPO_msi.log.txt");
    const std::string other = folder.file("precious.txt");
    test_support::write_file(other, "precious");
    ASSERT_TRUE(SetFileAttributesA(other.c_str(), FILE_ATTRIBUTE_READONLY));
    const symbolic_link link = r.plant(log, other);

    const bool planted = test_support::file_exists(log);
    EXPECT_FALSE(reset_file_attributes(log));
    EXPECT_EQ(planted, test_support::file_exists(log));
    EXPECT_TRUE(read_only(other));
    EXPECT_EQ("precious", test_support::read_file(other));
    SetFileAttributesA(other.c_str(), FILE_ATTRIBUTE_NORMAL);  // for the folder's removal
  }
}

// The driver goes on whatever the reset answers, so the reset must not throw: checking the file
// takes memory, and without it the file keeps its attributes.
TEST(reset_file_attributes, a_failed_allocation_leaves_the_attributes_without_throwing) {
  test_support::temp_dir folder("kestor-attributes");
  const std::string log = folder.file("ZEMPO_msi.log.txt");
  test_support::write_file(log, "old log");
  bool reset = false;
  fail_each_allocation(
      [&] { EXPECT_TRUE(SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_READONLY)); },
      [&] { reset = reset_file_attributes(log); },
      [&](bool hit) {
        EXPECT_EQ(reset, !hit);
        EXPECT_EQ(read_only(log), hit);
      });
}

}  // namespace
