// The stub on a package whose payload is far larger than its memory should ever be: its peak
// working set while it extracts, and its start-to-exit time against a plain copy of the package
// (CopyFileA) on the same machine, under Wine or Windows.
//
// The package carries the test payload as the program to start and a generated data file of
// DATA_MIB MiB (default 1536) beside it. The stub's peak is sampled while it runs, from outside.
//
// large_stub_bench STUB PAYLOAD [DATA_MIB]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_programs.hpp"

using namespace test_support;
using clock_type = std::chrono::steady_clock;

namespace {

void write_data(const std::string& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  std::uint32_t x = 2463534242u;
  for (std::uint64_t done = 0; done < size; done += block.size()) {
    for (std::size_t i = 0; i < block.size(); i += 4) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      for (std::size_t j = 0; j < 4; ++j) block[i + j] = static_cast<char>(x >> (8 * j));
    }
    out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - done)));
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::size_t peak_of(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
  return std::max(counters.PeakWorkingSetSize, counters.WorkingSetSize);
}

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 3) throw std::runtime_error("usage: large_stub_bench STUB PAYLOAD [DATA_MIB]");
  const std::string stub = windows_path(argv[1]);
  const std::string payload = windows_path(argv[2]);
  const std::uint64_t data_size = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1536) << 20;
  temp_dir scratch("kestor-large-stub-bench");

  const std::string data = scratch.file("data.bin");
  write_data(data, data_size);
  const std::string package = scratch.file("package.exe");
  const std::string packer = windows_path(KESTOR_BENCH_PACKER_EXE);
  const std::string create = quoted(packer) + " create -o " + quoted(package) + " --stub " + quoted(stub) +
                             " --file installer32=" + quoted(payload) + " --name ZEMPOSetup.exe --file data=" +
                             quoted(data) + " --name data.bin --value executable32=%installer32%";
  if (run_process(packer, create) != 0) throw std::runtime_error("kestor-pack failed: " + create);
  DeleteFileA(data.c_str());

  // The stub's work directory and log go to the scratch folder.
  process_options options;
  options.environment = {{"TMP", scratch.path()}, {"TEMP", scratch.path()}};
  const std::string copy = scratch.file("copy.exe");
  double stub_seconds = 1e9, copy_seconds = 1e9;
  std::size_t peak = 0;
  for (int round = 0; round < 2; ++round) {
    const auto start = clock_type::now();
    process run = start_process("", quoted(package) + " /s", options);
    while (!run.wait(std::chrono::milliseconds(20))) peak = std::max(peak, peak_of(run.handle()));
    const double seconds = seconds_since(start);
    peak = std::max(peak, peak_of(run.handle()));
    if (run.exit_code() != 0) throw std::runtime_error("the package ended with " + std::to_string(run.exit_code()));
    stub_seconds = std::min(stub_seconds, seconds);

    const auto copy_start = clock_type::now();
    if (!CopyFileA(package.c_str(), copy.c_str(), FALSE)) throw std::runtime_error("CopyFileA failed");
    copy_seconds = std::min(copy_seconds, seconds_since(copy_start));
    DeleteFileA(copy.c_str());
  }
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  GetFileAttributesExA(package.c_str(), GetFileExInfoStandard, &attributes);
  const double package_mib =
      (static_cast<double>(attributes.nFileSizeHigh) * 4294967296.0 + attributes.nFileSizeLow) / 1048576.0;
  std::printf("package of %.1f MiB (data file %.0f MiB), best of 2 runs each\n", package_mib,
              static_cast<double>(data_size >> 20));
  std::printf("stub start to exit:  %.2f s, peak working set %.1f MiB (sampled every 20 ms)\n", stub_seconds,
              static_cast<double>(peak) / 1048576.0);
  std::printf("CopyFileA of the package: %.2f s, ratio stub / copy %.2f\n", copy_seconds, stub_seconds / copy_seconds);
  DeleteFileA(package.c_str());
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "large_stub_bench: %s\n", error.what());
  return 1;
}
