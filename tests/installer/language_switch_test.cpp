#include "installer/installer_language.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(language_switch, goes_in_front_unless_a_capital_l_switch_is_there) {
  struct example {
    const char* parameters;
    std::string language;
    const char* expected;
  };
  const example examples[] = {
      // The MSI log option's lower-case /l is no language switch.
      {"/s /V\"/l*v \"C:\\Temp\\ZEMPO_msi.log.txt\"  A=1 B=2\"", "1031",
       "/L1031 /s /V\"/l*v \"C:\\Temp\\ZEMPO_msi.log.txt\"  A=1 B=2\""},
      {"/L1033 /s /V\" A=1\"", "1031", "/L1033 /s /V\" A=1\""},
      {" /V\" A=1\"", "", " /V\" A=1\""},
      // A /L anywhere counts: inside the /V text, inside a path.
      {" /V\" A=1 /Lx\"", "1031", " /V\" A=1 /Lx\""},
      {" /V\" TARGETDIR=C:\\Apps/Lib\"", "1031", " /V\" TARGETDIR=C:\\Apps/Lib\""},
      {"", "1031", "/L1031 "},
      // A value stored with more than one terminator reads with a NUL in it: the language ends
      // there, and the parameters after it still reach the payload.
      {"/s /qn", std::string("1031\0", 5), "/L1031 /s /qn"},
      {"/s /qn", std::string("1031\0\0x", 7), "/L1031 /s /qn"},
      {"/s /qn", std::string("\0" "1031", 5), "/s /qn"},
      // Only a number is a language: anything else would add switches or quotes of its own.
      {"/s", "10 31", "/s"},
      {"/s", "1031 /qb", "/s"},
      {"/s", "1031\"", "/s"},
      {"/s", "-1031", "/s"},
      {"/s", "\xb9\xb2", "/s"},
      {"/s", "0", "/L0 /s"},
  };
  for (const example& e : examples)
    EXPECT_EQ(e.expected, put_language_first(e.parameters, e.language)) << e.parameters << " / " << e.language;
}

}  // namespace
