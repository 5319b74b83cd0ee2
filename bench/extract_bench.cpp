// Extraction of a 512 MiB payload against `md5sum` plus `cp` of the same bytes, in one run.
// The reference reads the payload's bytes twice (once to digest, once to copy) and writes them
// once; the extraction reads each byte once, digesting and writing it in the same pass.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive/extract_archive.hpp"
#include "archive/record_format.hpp"
#include "archive/record_writer.hpp"
#include "archive/variable_table.hpp"
#include "tests/archive/pe_image.hpp"

namespace {

// A failure goes to standard error; the run then counts as failed.
class stderr_reporter : public failure_reporter {
 public:
  void report(const std::string& caption, const std::string& path, os_error code) override {
    std::fprintf(stderr, "%s %s\n", caption.c_str(), failure_text(path, code).c_str());
  }
};

constexpr std::uint32_t payload_size = 512u << 20;
constexpr std::uint32_t block = 1u << 20;
constexpr int rounds = 5;

// Writes the bare payload, then a package carrying it, streamed in by the packer's own writer.
void make_files(const std::string& payload_path, const std::string& package_path) {
  {
    std::ofstream payload(payload_path, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(block);
    std::uint64_t x = 88172645463325252ull;
    for (std::uint32_t done = 0; done < payload_size; done += block) {
      for (std::size_t i = 0; i < buffer.size(); i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        for (int j = 0; j < 8; ++j) buffer[i + j] = static_cast<char>(x >> (8 * j));
      }
      payload.write(buffer.data(), buffer.size());
    }
  }
  std::ofstream package(package_path, std::ios::binary | std::ios::trunc);
  record_writer writer(package);
  // The archive is looked for only behind an image whose headers can be trusted.
  std::istringstream stub_image(pe_image::make(64 * 1024));
  writer.write_stub_entry(stub_image, "Kestor.exe", record_format::stub_key);
  std::ifstream payload(payload_path, std::ios::binary);
  writer.write_file_entry("installer32", "payload.bin", payload);
  writer.write_tail();
}

double seconds_of(const std::function<bool()>& run) {
  const auto start = std::chrono::steady_clock::now();
  if (!run()) {
    std::fprintf(stderr, "a run failed\n");
    std::exit(1);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestor-extract-bench";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "ours");
  std::filesystem::create_directories(dir / "theirs");
  const std::string payload = (dir / "payload.bin").string();
  const std::string package = (dir / "package.exe").string();
  make_files(payload, package);

  const std::string ours_destination = (dir / "ours").string() + "/";
  const std::string theirs_command =
      "md5sum '" + payload + "' > /dev/null && cp '" + payload + "' '" + (dir / "theirs").string() + "/'";

  // Each run starts alike: the copy of the run before removed and the dirty pages of every
  // earlier write on disk, so that neither the truncation of an old copy nor the write-back of
  // the last run's data (which competes for the processors) falls into a measured run.
  const auto settle = [&dir] {
    std::filesystem::remove(dir / "ours" / "payload.bin");
    std::filesystem::remove(dir / "theirs" / "payload.bin");
    sync();
  };
  // Taken in turns, best of each, so that other load on the machine affects both alike.
  double ours = 1e9, theirs = 1e9;
  for (int round = 0; round < rounds; ++round) {
    settle();
    ours = std::min(ours, seconds_of([&] {
      variable_table table;
      stderr_reporter reporter;
      return extract_archive(package, ours_destination, table, reporter, system_output_files()).accepted;
    }));
    settle();
    theirs = std::min(theirs, seconds_of([&] { return std::system(theirs_command.c_str()) == 0; }));
  }
  std::printf("payload %u MiB: extract_archive %.3f s, md5sum + cp %.3f s, ratio %.2f (goal <= 0.75)\n",
              payload_size >> 20, ours, theirs, ours / theirs);
  std::filesystem::remove_all(dir);
  return 0;
}
