#pragma once
// Holds one acquisition of a lock for the lifetime of a block. A guard built with null does
// nothing at all; unlock() releases early, after which the destructor has nothing left to do.
#include "plinth/scope_semantics.hpp"

namespace plinth {

// Tells a guard that the caller already holds the lock (after a timed try that succeeded).
struct adopt_lock_t {};
constexpr adopt_lock_t adopt_lock{};

class scope final : public scope_semantics {
 public:
  explicit scope(scope_semantics* target);
  // Takes over one acquisition the caller holds already, to release it like its own.
  scope(scope_semantics* target, adopt_lock_t);
  ~scope();

  // One more acquisition of the target; the guard still releases only one.
  void lock() override;
  // Releases the guard's acquisition now.
  void unlock() override;

 private:
  scope_semantics* m_target;
};

}  // namespace plinth
