// The one owner of system resources: what counts as none, moves and release, one close each, and
// the thread's last error kept across a close.
#include "plinth/unique_resource.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

bool is_open(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

HANDLE new_event() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

TEST(unique_resource, both_failure_values_of_the_kernel_calls_mean_none) {
  for (HANDLE failed : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    const plinth::unique_handle handle(failed);
    EXPECT_FALSE(handle.valid());
    EXPECT_EQ(handle.get(), nullptr);
  }
  WIN32_FIND_DATAA data;
  const plinth::unique_find_handle search(FindFirstFileA("Z:\\no such folder\\*", &data));
  EXPECT_FALSE(search.valid());
  EXPECT_EQ(search.get(), INVALID_HANDLE_VALUE);
}

TEST(unique_resource, one_owner_closes_once_and_release_hands_over) {
  HANDLE raw = new_event();
  {
    plinth::unique_handle first(raw);
    plinth::unique_handle second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), raw);
    plinth::unique_handle third;
    third = std::move(second);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));

  plinth::unique_handle kept(new_event());
  HANDLE released = kept.release();
  EXPECT_FALSE(kept.valid());
  EXPECT_TRUE(is_open(released));
  CloseHandle(released);
}

// A caller that reads the last error of a failed call after its resources went must read that
// failure's code, not the code of a close.
TEST(unique_resource, closing_keeps_the_last_error) {
  plinth::unique_handle handle(new_event());
  SetLastError(ERROR_FILE_NOT_FOUND);
  handle.reset();
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A view of a file mapping stays mapped while it has its owner, and only so long.
TEST(unique_resource, a_mapped_view_is_unmapped_by_its_owner) {
  const plinth::unique_handle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
  ASSERT_TRUE(mapping.valid()) << GetLastError();
  const auto state = [](const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(address, &info, sizeof info) == sizeof info ? info.State : 0;
  };
  const void* address = nullptr;
  {
    const plinth::unique_mapped_view view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    ASSERT_TRUE(view.valid()) << GetLastError();
    address = view.get();
    EXPECT_EQ(state(address), static_cast<DWORD>(MEM_COMMIT));
  }
  EXPECT_EQ(state(address), static_cast<DWORD>(MEM_FREE));
}

}  // namespace
