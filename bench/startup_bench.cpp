// Start-to-exit time of a package against starting its payload directly, under Wine or Windows,
// and the bare stub's own start against the smallest GUI program built the same way.
//
// The payload is the test payload padded to the size of a real one (about 1.3 MB), so the
// package's run reads, verifies and writes as much as a release does; stub and payload are
// stripped, as released files are (bench/startup.sh strips them). Runs of the package and of
// the payload alternate, so that a drift of the machine touches both alike; the figures are the
// medians.
//
// startup_bench STUB PAYLOAD [runs]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/file_io.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_programs.hpp"

using namespace test_support;
using clock_type = std::chrono::steady_clock;

namespace {

constexpr std::size_t payload_size = 1300 * 1000;

// Milliseconds from the start of the program to its end; another exit code than the expected one
// is a failed run.
double timed_run(const std::string& command_line, const process_options& options, DWORD expected = 0) {
  const auto start = clock_type::now();
  const DWORD code = run_process("", command_line, options);
  const auto end = clock_type::now();
  if (code != expected) throw std::runtime_error(command_line + " ended with " + std::to_string(code));
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 3) throw std::runtime_error("usage: startup_bench STUB PAYLOAD [runs]");
  const std::string stub = windows_path(argv[1]);
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
  temp_dir scratch("kestor-startup-bench");

  // Bytes after the image's sections are not loaded, so the padded payload runs as before.
  std::string payload_bytes = read_file(windows_path(argv[2]));
  std::mt19937 random(20261211);
  while (payload_bytes.size() < payload_size) payload_bytes += static_cast<char>(random() & 0xFF);
  const std::string payload = scratch.file("payload.exe");
  write_file(payload, payload_bytes);

  const std::string package = scratch.file("package.exe");
  const std::string packer = windows_path(KESTOR_BENCH_PACKER_EXE);
  const std::string create = quoted(packer) + " create -o " + quoted(package) + " --stub " +
                             quoted(stub) + " --file installer32=" +
                             quoted(payload) + " --name ZEMPOSetup.exe --value executable32=%installer32%" +
                             " --value msilog=ON";
  if (run_process(packer, create) != 0) throw std::runtime_error("kestor-pack failed: " + create);

  // The stub's work directory and log go to the scratch folder.
  process_options options;
  options.environment = {{"TMP", scratch.path()}, {"TEMP", scratch.path()}};

  // The stub without an archive, silent: its own start, configuration and tail search, then
  // exit code 1 without a box. It shows how much of the package's time is the stub's process.
  const std::string bare_stub = quoted(stub) + " /s";
  const std::string minimal_gui = quoted(windows_path(KESTOR_BENCH_MINIMAL_GUI_EXE));
  timed_run(quoted(payload), options);  // warm the file cache and Wine's first start
  timed_run(quoted(package), options);
  timed_run(bare_stub, options, 1);
  timed_run(minimal_gui, options);
  std::vector<double> direct, packaged, bare, minimal;
  for (int i = 0; i < runs; ++i) {
    direct.push_back(timed_run(quoted(payload), options));
    packaged.push_back(timed_run(quoted(package), options));
    bare.push_back(timed_run(bare_stub, options, 1));
    minimal.push_back(timed_run(minimal_gui, options));
  }
  const double d = median(direct), p = median(packaged), b = median(bare), m = median(minimal);
  std::printf("stub of %zu bytes, payload of %zu bytes, package of %zu bytes, %d runs each\n",
              read_file(stub).size(), payload_bytes.size(), read_file(package).size(), runs);
  std::printf("payload started directly: median %8.1f ms (min %.1f)\n", d,
              *std::min_element(direct.begin(), direct.end()));
  std::printf("package start to exit:    median %8.1f ms (min %.1f)\n", p,
              *std::min_element(packaged.begin(), packaged.end()));
  std::printf("bare stub, /s:            median %8.1f ms (min %.1f)\n", b,
              *std::min_element(bare.begin(), bare.end()));
  std::printf("minimal GUI program:      median %8.1f ms (min %.1f)\n", m,
              *std::min_element(minimal.begin(), minimal.end()));
  std::printf("ratio package / payload:  %.2f  (the stub adds %.1f ms)\n", p / d, p - d);
  std::printf("ratio bare stub / minimal GUI program: %.2f\n", b / m);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "startup_bench: %s\n", error.what());
  return 1;
}
