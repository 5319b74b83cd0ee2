#include "tools/version_report.hpp"

#include <boost/algorithm/hex.hpp>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "tools/default_stub.hpp"
#include "tools/sha256.hpp"
#include "tools/tool_error.hpp"

namespace fs = boost::filesystem;

namespace {

struct file_facts {
  std::uintmax_t size = 0;
  std::string sha256_hex;
};

file_facts read_facts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw tool_error("cannot read the stub image '" + path + "': " + std::strerror(errno));
  file_facts facts;
  sha256 hash;
  std::vector<char> block(1 << 16);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    hash.update(block.data(), static_cast<std::size_t>(in.gcount()));
    facts.size += static_cast<std::uintmax_t>(in.gcount());
  }
  if (in.bad()) throw tool_error("reading the stub image '" + path + "' failed");
  const sha256::digest digest = hash.finish();
  boost::algorithm::hex_lower(digest.begin(), digest.end(), std::back_inserter(facts.sha256_hex));
  return facts;
}

}  // namespace

void write_version_report(std::ostream& out) {
  out << "kestor-pack " << KESTOR_VERSION << '\n';
  const std::string stub = default_stub_path();
  boost::system::error_code error;
  const fs::file_status status = fs::status(stub, error);
  if (status.type() == fs::file_not_found) {
    out << "stub: none (no file " << stub << "; create needs --stub)\n";
    return;
  }
  if (error) throw tool_error("cannot look for the stub image '" + stub + "': " + error.message());
  const file_facts facts = read_facts(stub);
  out << "stub: " << stub << '\n'
      << "stub size: " << facts.size << " bytes\n"
      << "stub SHA-256: " << facts.sha256_hex << '\n';
}
