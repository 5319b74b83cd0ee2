// Results of calls at the system boundary: a failure is never taken for success, whatever its
// code, and a value goes in and out without a copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plinth/result.hpp"

namespace {

struct base {
  virtual ~base() = default;
};
struct derived : base {};

TEST(result, a_failure_stays_a_failure_whatever_its_code) {
  // A call that fails without setting an error code still failed.
  for (unsigned long code : {0ul, 5ul, 0xfffffffful}) {
    SCOPED_TRACE(code);
    const plinth::result<std::string> text = plinth::failure{code};
    EXPECT_FALSE(text);
    EXPECT_EQ(text.error(), code);
    EXPECT_EQ(text.value_or("none"), "none");
    const plinth::result<void> done = plinth::failure{code};
    EXPECT_FALSE(done);
    EXPECT_EQ(done.error(), code);
  }
  EXPECT_TRUE(plinth::result<void>());
  EXPECT_EQ(plinth::result<void>().error(), 0u);
}

TEST(result, holds_a_move_only_value_of_a_derived_type) {
  plinth::result<std::unique_ptr<base>> made = std::make_unique<derived>();
  ASSERT_TRUE(made);
  EXPECT_EQ(made.error(), 0u);
  const std::unique_ptr<base> taken = std::move(*made);
  EXPECT_NE(dynamic_cast<derived*>(taken.get()), nullptr);
}

}  // namespace
