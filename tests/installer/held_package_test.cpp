// Holding the package this process runs from (here the test program itself, which is as much a
// running image as the stub).
#include "installer/held_package.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "plinth/unique_resource.hpp"

namespace {

std::wstring own_path() {
  wchar_t buffer[MAX_PATH];
  return std::wstring(buffer, GetModuleFileNameW(nullptr, buffer, MAX_PATH));
}

std::string own_narrow_path() {
  char buffer[MAX_PATH];
  return std::string(buffer, GetModuleFileNameA(nullptr, buffer, MAX_PATH));
}

// The held package is read from its start through the held handle; others may read it too, but
// while it is held nobody can rename, delete or write it. A running program's file alone may be
// renamed, which the last step shows: the hold is what keeps it in place.
TEST(held_package, is_read_from_its_start_and_closed_to_renaming_deleting_and_writing_while_held) {
  const std::wstring path = own_path();
  const std::wstring moved = path + L".moved";
  held_package package = hold_own_package();
  ASSERT_TRUE(package.held()) << package.refusal;
  EXPECT_TRUE(package.refusal.empty());
  EXPECT_EQ(package.name, own_narrow_path());
  char start[2] = {};
  ASSERT_TRUE(package.file->read(start, sizeof start));
  EXPECT_EQ(std::string(start, sizeof start), "MZ");

  const plinth::unique_handle reader(CreateFileW(path.c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(reader.valid()) << GetLastError();

  struct denied_case {
    const char* what;
    DWORD access;
  };
  for (const denied_case& c : {denied_case{"delete", DELETE}, denied_case{"write", GENERIC_WRITE}}) {
    SCOPED_TRACE(c.what);
    const plinth::unique_handle opened(CreateFileW(path.c_str(), c.access,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                   OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(opened.valid());
  }
  const bool moved_while_held = MoveFileW(path.c_str(), moved.c_str()) != 0;
  const DWORD error = GetLastError();
  if (moved_while_held) MoveFileW(moved.c_str(), path.c_str());  // this program's next runs need it
  EXPECT_FALSE(moved_while_held);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));

  package.file.reset();
  ASSERT_TRUE(MoveFileW(path.c_str(), moved.c_str())) << GetLastError();
  EXPECT_TRUE(MoveFileW(moved.c_str(), path.c_str())) << GetLastError();
}

}  // namespace
