#include "installer/work_directory_path.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(work_directory_path, names_carry_a_non_negative_31_bit_random_number) {
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {0, "TVN0\\"},
      {1765450000, "TVN1765450000\\"},
      {0x7fffffffu, "TVN2147483647\\"},
      {0x80000000u, "TVN0\\"},
      {0xffffffffu, "TVN2147483647\\"},
  };
  for (const auto& [bits, name] : cases) {
    EXPECT_EQ(work_directory_name(random_work_directory_number(bits)), name) << bits;
  }
  // Numbers that follow a taken one may be negative, as the system prints them.
  EXPECT_EQ(work_directory_name(std::numeric_limits<std::int32_t>::min()), "TVN-2147483648\\");
}

TEST(work_directory_path, next_number_wraps_around) {
  EXPECT_EQ(next_work_directory_number(41), 42);
  EXPECT_EQ(next_work_directory_number(-1), 0);
  EXPECT_EQ(next_work_directory_number(std::numeric_limits<std::int32_t>::max()),
            std::numeric_limits<std::int32_t>::min());
}

TEST(work_directory_path, parent_is_cut_before_the_last_inner_backslash) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(C:\Temp\TVN123\)", R"(C:\Temp)"},
      {R"(C:\Users\Me\AppData\Local\Temp\TVN-5\)", R"(C:\Users\Me\AppData\Local\Temp)"},
      {R"(C:\TVN1\)", "C:"},
      {R"(\\server\share\TVN1\)", R"(\\server\share)"},
      {"TVN1\\", ""},
      {"\\", ""},
      {"", ""},
  };
  for (const auto& [work, parent] : cases) EXPECT_EQ(parent_directory(work), parent) << work;
}

TEST(work_directory_path, a_bare_drive_becomes_its_root) {
  EXPECT_EQ(directory_argument("C:"), "C:\\");
  EXPECT_EQ(directory_argument("z:"), "z:\\");
  for (const std::string same : {"C:\\Temp", "C:\\", "", "\\\\server\\share", "Temp"}) {
    EXPECT_EQ(directory_argument(same), same);
  }
}

}  // namespace
