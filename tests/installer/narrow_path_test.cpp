// Which narrow path a directory is handed on by, over stand-in conversions: a code page that holds
// ASCII only, short forms from a table, and a set of narrow paths that lead to the directory.
#include "installer/narrow_path.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

struct narrowing_case {
  const char* what;
  std::wstring directory;
  std::wstring short_form;              // empty: none
  std::set<std::string> leads_there;    // narrow paths that open the directory meant
  std::optional<std::string> expected;  // nothing: refused
};

std::optional<std::string> ascii_only(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) {
    if (c > 0x7f) return std::nullopt;
    narrow += static_cast<char>(c);
  }
  return narrow;
}

TEST(narrow_directory_path, is_the_path_itself_or_its_short_form_only_when_it_leads_there) {
  const std::wstring long_name(260, L'd');
  const std::string long_narrow(long_name.begin(), long_name.end());
  const narrowing_case cases[] = {
      {"held by the code page", L"C:\\Temp\\TVN1\\", L"C:\\TEMP\\TVN1\\", {"C:\\Temp\\TVN1\\"}, "C:\\Temp\\TVN1\\"},
      {"a look-alike the code page would make", L"C:\\\u015cam\\TVN1\\", L"C:\\_AM~1\\TVN1\\",
       {"C:\\_AM~1\\TVN1\\", "C:\\Sam\\TVN1\\"}, "C:\\_AM~1\\TVN1\\"},
      {"no short form", L"C:\\\u0414\u0438\u043c\u0430\\TVN1\\", L"", {}, std::nullopt},
      {"a short form the code page cannot hold either", L"C:\\\u0414\\TVN1\\", L"C:\\\u0414\\TVN1\\",
       {}, std::nullopt},
      {"a short form that leads elsewhere", L"C:\\\u015cam\\TVN1\\", L"C:\\SAM\\TVN1\\", {"C:\\Sam\\TVN1\\"},
       std::nullopt},
      {"a path that leads elsewhere", L"C:\\Temp\\TVN1\\", L"C:\\TEMP~1\\TVN1\\", {"C:\\TEMP~1\\TVN1\\"},
       "C:\\TEMP~1\\TVN1\\"},
      {"too long for the narrow calls", L"C:\\" + long_name + L"\\TVN1\\", L"C:\\DDDDDD~1\\TVN1\\",
       {"C:\\" + long_narrow + "\\TVN1\\", "C:\\DDDDDD~1\\TVN1\\"}, "C:\\DDDDDD~1\\TVN1\\"},
      {"too long in both forms", L"C:\\" + long_name + L"\\TVN1\\", L"C:\\" + long_name + L"\\TVN1\\",
       {"C:\\" + long_narrow + "\\TVN1\\"}, std::nullopt},
  };
  for (const narrowing_case& c : cases) {
    int short_forms_asked = 0;
    narrowing_calls calls;
    calls.lossless = ascii_only;
    calls.short_form = [&](const std::wstring& path) {
      EXPECT_EQ(path, c.directory);
      ++short_forms_asked;
      return c.short_form;
    };
    calls.names_directory = [&](const std::string& narrow) { return c.leads_there.count(narrow) != 0; };
    EXPECT_EQ(narrow_directory_path(c.directory, calls), c.expected) << c.what;
    // A path that can be used as it is needs no short form, which costs the system a walk.
    if (c.expected && ascii_only(c.directory) == c.expected) {
      EXPECT_EQ(short_forms_asked, 0) << c.what;
    }
  }
}

}  // namespace
