#include "plinth/final_path.hpp"

#include <gtest/gtest.h>

namespace {

TEST(final_path, the_verbatim_prefix_goes_and_a_share_gets_its_two_backslashes) {
  struct row {
    const wchar_t* reported;
    const wchar_t* expected;
  };
  const row rows[] = {
      {L"\\\\?\\C:\\Temp\\Kestor.log.txt", L"C:\\Temp\\Kestor.log.txt"},
      {L"\\\\?\\UNC\\server\\share\\Kestor.log.txt", L"\\\\server\\share\\Kestor.log.txt"},
      // Without the prefix as the system writes it, the text stays as it is.
      {L"C:\\Temp\\Kestor.log.txt", L"C:\\Temp\\Kestor.log.txt"},
      {L"\\\\.\\C:\\x", L"\\\\.\\C:\\x"},
      {L"", L""},
  };
  for (const row& r : rows) EXPECT_EQ(std::wstring(r.expected), plinth::without_verbatim_prefix(r.reported));
}

}  // namespace
