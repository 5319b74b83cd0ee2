#pragma once
// Fault injection for the test program that links failing_allocation.cpp, which replaces the
// global allocation function: after arm(n), the n-th allocation throws std::bad_alloc.
#include <gtest/gtest.h>

#include <string>

namespace failing_allocation {

void arm(long n);
void disarm();
// Whether the armed allocation was reached (and failed) since the last arm().
bool failed();

}  // namespace failing_allocation

// Runs `setup` and then `step` once for each allocation the step makes, that allocation failing,
// and `check` after each run with whether an allocation failed.
template <class Setup, class Step, class Check>
void fail_each_allocation(Setup setup, Step step, Check check) {
  for (long n = 1;; ++n) {
    setup();
    failing_allocation::arm(n);
    step();
    failing_allocation::disarm();
    const bool hit = failing_allocation::failed();
    SCOPED_TRACE("allocation " + std::to_string(n) + (hit ? " failed" : " none failed"));
    check(hit);
    if (!hit) {
      // The step allocated at all, so its failures were exercised.
      EXPECT_GT(n, 1);
      break;
    }
  }
}
