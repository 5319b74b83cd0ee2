#pragma once
// What another local account can do to a named mutex that a program means to use: create it
// first, in the machine-wide namespace, with an access list that grants everybody only some
// rights, by default only the right to release it (0x1). Opening it then fails for every other
// right; a handle opened with that right alone could never be waited on. The object belongs to
// another owner (SYSTEM), as the squatter's object would: its owner could otherwise change the
// list.
#include <string>

#include "plinth/unique_resource.hpp"

namespace test_support {

class squatted_mutex {
 public:
  // Creates "Global\" + name; throws std::runtime_error when the system refuses.
  explicit squatted_mutex(const std::string& name, unsigned long granted = 0x1);
  const std::string& name() const { return m_name; }

 private:
  std::string m_name;
  plinth::unique_handle m_handle;
};

}  // namespace test_support
