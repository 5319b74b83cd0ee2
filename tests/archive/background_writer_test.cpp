// Blocks written behind the caller: all of them, in order, and after a failed write nothing more,
// the failure showing at a later write or at the wait.
#include "archive/background_writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(background_writer, writes_every_block_in_order) {
  std::string file;
  {
    background_writer writer([&file](const char* data, std::size_t size, os_error&) {
      file.append(data, size);
      return true;
    });
    os_error error = 0;
    std::string block;
    for (int i = 0; i < 1000; ++i) {
      block.assign(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26));
      ASSERT_TRUE(writer.write(block.data(), block.size(), error));
      block.assign(block.size(), '?');  // the writer took a copy
    }
    ASSERT_TRUE(writer.wait(error));
  }
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected.append(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26));
  EXPECT_EQ(file, expected);
}

TEST(background_writer, a_failed_write_ends_the_writing) {
  for (int failing : {0, 1, 5}) {
    SCOPED_TRACE(failing);
    int calls = 0;
    std::string file;
    background_writer writer([&](const char* data, std::size_t size, os_error& error) {
      if (calls++ == failing) {
        error = 28;
        return false;
      }
      file.append(data, size);
      return true;
    });
    os_error error = 0;
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
      const char c = static_cast<char>('a' + i);
      if (!writer.write(&c, 1, error)) {
        ++refused;
        EXPECT_EQ(error, 28u);
      }
    }
    error = 0;
    EXPECT_FALSE(writer.wait(error));
    EXPECT_EQ(error, 28u);
    EXPECT_EQ(file, std::string("abcdefghijklmnopqrst").substr(0, static_cast<std::size_t>(failing)));
    EXPECT_LE(calls, failing + 1);
    EXPECT_LT(refused, 20);
  }
}

}  // namespace
