// The stub's stack guard, seen from processes that carry it (stack_guard_child).
#include <windows.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/process.hpp"
#include "tests/support/test_programs.hpp"

namespace {

const std::string child = test_support::windows_path(KESTOR_STACK_GUARD_CHILD_EXE);

DWORD run_child(const std::string& arguments) {
  return test_support::run_process(child, test_support::quoted(child) + " " + arguments);
}

// A guard an attacker can predict protects nothing: each process draws its own, and none keeps
// the fixed value the image starts with (or zero, which a string copy would write).
TEST(stack_guard, each_process_draws_its_own) {
  std::set<DWORD> guards;
  for (int i = 0; i < 4; ++i) {
    const DWORD guard = run_child("guard");
    EXPECT_NE(guard, 0u);
    EXPECT_NE(guard, 0xA23249D6u) << "the guard was never set at start";
    guards.insert(guard);
  }
  EXPECT_GT(guards.size(), 2u) << "the guard repeats between processes";
}

// Writing past a local array onto the guard ends the process at the function's return, with the
// status reserved for it; a write that stays inside the array changes nothing.
TEST(stack_guard, an_overrun_ends_the_process) {
  EXPECT_EQ(run_child("overrun 8"), 0u);
  EXPECT_EQ(run_child("overrun 64"), static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN));
}

}  // namespace
