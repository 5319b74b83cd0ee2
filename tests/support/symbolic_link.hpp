#pragma once
// Symbolic links of the host's file system, as another program of the user could make them in a
// directory the tests use. Wine makes none through the Windows calls and does not report them as
// reparse points, but it follows them when a file is opened through one: the same effect a link
// has on Windows for a program that does not look. It follows them when deleting, too, so a test
// that made one removes it with the host's tools, which this class does.
#include <string>

namespace test_support {

class symbolic_link {
 public:
  // No link.
  symbolic_link() = default;
  // Makes `link` (a Windows path under Wine) a symbolic link to the existing file `target` and
  // returns once it is there. Throws when it cannot.
  symbolic_link(const std::string& link, const std::string& target);
  symbolic_link(symbolic_link&& other) noexcept;
  symbolic_link& operator=(symbolic_link&&) = delete;
  symbolic_link(const symbolic_link&) = delete;
  ~symbolic_link();

 private:
  std::string m_link;
};

}  // namespace test_support
