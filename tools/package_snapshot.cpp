#include "tools/package_snapshot.hpp"

#include <boost/filesystem.hpp>

#include "tools/tool_error.hpp"

namespace fs = boost::filesystem;

namespace {

package_snapshot snapshot_of(const std::string& path, boost::system::error_code& error) {
  package_snapshot snapshot;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return snapshot;
  if (fs::is_directory(status)) throw tool_error("'" + path + "' is a directory, not a package");
  if (!fs::is_regular_file(status)) {
    throw tool_error("'" + path + "' is not a regular file (a pipe or a device?): a package is read from its "
                     "end, so it has to be a file that can be read at any offset");
  }
  snapshot.exists = true;
  snapshot.size = fs::file_size(path, error);
  if (!error) snapshot.modified = fs::last_write_time(path, error);
  return snapshot;
}

}  // namespace

package_snapshot take_package_snapshot(const std::string& path) {
  boost::system::error_code error;
  return snapshot_of(path, error);
}

void confirm_package_unchanged(const std::string& path, const package_snapshot& before) {
  if (!before.exists) return;
  boost::system::error_code error;
  const package_snapshot now = snapshot_of(path, error);
  if (!error && now.exists && now.size == before.size && now.modified == before.modified) return;
  std::string what = "'" + path + "' changed while it was read (" + std::to_string(before.size) + " bytes before, ";
  what += now.exists ? std::to_string(now.size) + " bytes now" : "gone now";
  throw tool_error(what + "): what was read of it does not belong together; read it again once it is complete");
}
