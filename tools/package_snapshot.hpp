#pragma once
// What a package file is when the packer starts reading it, so that a change while it is read
// (a file that shrinks, grows or is rewritten) ends the command with an error instead of a
// listing or extraction of bytes that no longer belong together. Packages are read from their
// end: a pipe or another file that cannot be read at any offset is refused from the start.
#include <cstdint>
#include <ctime>
#include <string>

struct package_snapshot {
  bool exists = false;
  std::uint64_t size = 0;
  std::time_t modified = 0;
};

// Throws tool_error when the path names something other than a regular file. A path that names
// nothing gives a snapshot that does not exist: opening it fails as the stub's would.
package_snapshot take_package_snapshot(const std::string& path);

// Throws tool_error when the file is no longer what `before` describes.
void confirm_package_unchanged(const std::string& path, const package_snapshot& before);
