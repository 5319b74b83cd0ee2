#include "tools/default_stub.hpp"

#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/filesystem.hpp>

#include "tools/tool_error.hpp"

namespace fs = boost::filesystem;

std::string default_stub_path() {
  boost::system::error_code error;
  const fs::path program = boost::dll::program_location(error);
  if (error) throw tool_error("cannot find kestor-pack's own executable: " + error.message());
  return (program.parent_path().parent_path() / "share" / "kestor" / "Kestor.exe")
      .lexically_normal()
      .make_preferred()
      .string();
}

std::string find_default_stub() {
  const std::string path = default_stub_path();
  boost::system::error_code error;
  // Anything else wrong with it (not a file, unreadable) is reported when the image is read.
  if (fs::status(path, error).type() != fs::file_not_found) return path;
  std::string reason = "no stub image given (--stub STUB) and none installed: '" + path + "' ";
  // A build tree links the stub from the tree that builds it, which may not be built yet.
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    reason += "links to '" + fs::read_symlink(path, error).string() + "', which does not exist";
  } else {
    reason += "does not exist";
  }
  throw tool_error(reason);
}
