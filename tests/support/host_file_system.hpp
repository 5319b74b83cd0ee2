#pragma once
// The host's file system under Wine, changed as another program of the user could change it in a
// directory the tests use: symbolic links, and renames that no Windows sharing rule stops. Wine makes none through the Windows calls and does not report them as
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
  // Removes the link held so far, then takes the other's.
  symbolic_link& operator=(symbolic_link&& other) noexcept;
  symbolic_link(const symbolic_link&) = delete;
  ~symbolic_link();

 private:
  void remove() noexcept;

  std::string m_link;
};

// Renames `from` to `to` (Windows paths under Wine) with the host's mv, which Windows share modes
// do not stop. Throws when it cannot.
void host_rename(const std::string& from, const std::string& to);

}  // namespace test_support
