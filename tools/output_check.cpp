#include "tools/output_check.hpp"

#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstring>

#include "tools/tool_error.hpp"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = boost::filesystem;

namespace {

bool writable_directory(const std::string& path) {
#ifdef _WIN32
  return _access(path.c_str(), 2) == 0;
#else
  return access(path.c_str(), W_OK | X_OK) == 0;
#endif
}

}  // namespace

void check_output(const std::string& output, const std::vector<named_input>& inputs) {
  const std::string prefix = "cannot write '" + output + "': ";
  struct stat target {};
  if (stat(output.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) throw tool_error(prefix + "it is a directory");
    if (!S_ISREG(target.st_mode)) throw tool_error(prefix + "it is not a regular file");
    for (const named_input& input : inputs) {
      // The same file by device and inode (volume and file index on Windows), whatever the
      // paths: a link or another spelling of the same file included. An input that cannot be
      // read is reported when it is read.
      boost::system::error_code error;
      if (fs::equivalent(output, input.path, error) && !error) {
        throw tool_error(prefix + "it is " + input.what + " as well; the package would replace it");
      }
    }
  }
  std::string folder = fs::path(output).parent_path().string();
  if (folder.empty()) folder = ".";
  struct stat directory {};
  if (stat(folder.c_str(), &directory) != 0) {
    const int reason = errno;
    throw tool_error(prefix + (reason == ENOENT ? "the folder '" + folder + "' does not exist"
                                                : "the folder '" + folder + "': " + std::strerror(reason)));
  }
  if (!S_ISDIR(directory.st_mode)) throw tool_error(prefix + "'" + folder + "' is not a folder");
  if (!writable_directory(folder)) throw tool_error(prefix + std::strerror(errno));
}
