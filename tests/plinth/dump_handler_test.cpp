#include "plinth/dump_handler.hpp"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/file_io.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_programs.hpp"

namespace {

// The filter that was in place before installation.
int earlier_filter_calls = 0;
EXCEPTION_POINTERS* earlier_filter_argument = nullptr;

LONG WINAPI earlier_filter(EXCEPTION_POINTERS* info) {
  ++earlier_filter_calls;
  earlier_filter_argument = info;
  return EXCEPTION_EXECUTE_HANDLER;
}

// The handler's state is process-wide and fixed by the first installation, so one test walks
// through its whole life. The crash of a real process is tested with the configuration. (Wine's
// MiniDumpWriteDump takes several seconds, so the filter runs once.)
TEST(dump_handler, names_the_dump_at_installation_and_passes_the_crash_on) {
  test_support::temp_dir folder("kestor-dumps");
  SetUnhandledExceptionFilter(earlier_filter);

  const long long before = _time64(nullptr);
  ASSERT_TRUE(plinth::install_dump_handler(folder.file("program.exe")));
  const long long after = _time64(nullptr);
  // Later calls keep the first name.
  Sleep(1100);
  EXPECT_TRUE(plinth::install_dump_handler(folder.file("other.exe")));

  EXCEPTION_RECORD record = {};
  record.ExceptionCode = 0xE0001234;
  CONTEXT context;
  RtlCaptureContext(&context);
  EXCEPTION_POINTERS pointers = {&record, &context};
  EXPECT_EQ(EXCEPTION_EXECUTE_HANDLER, plinth::dump_filter(&pointers));
  EXPECT_EQ(1, earlier_filter_calls);
  EXPECT_EQ(&pointers, earlier_filter_argument);

  const std::vector<std::string> dumps = test_support::directory_entries(folder.path(), "*.dmp");
  ASSERT_EQ(1u, dumps.size());
  const std::string& name = dumps[0];
  ASSERT_EQ(0u, name.rfind("program.exe.", 0)) << name;
  const long long stamp = std::stoll(name.substr(12, name.size() - 12 - 4));
  EXPECT_LE(before, stamp);
  EXPECT_GE(after, stamp);
  EXPECT_EQ(".dmp", name.substr(name.size() - 4));
  EXPECT_EQ("MDMP", test_support::read_file(folder.file(name)).substr(0, 4));

  // The earlier filter is in place again afterwards.
  plinth::uninstall_dump_handler();
  EXPECT_EQ(&earlier_filter, SetUnhandledExceptionFilter(nullptr));
}

// Whether a minidump is whole: its header, and a stream directory whose streams all lie inside
// the file.
bool complete_dump(const std::string& dump) {
  if (dump.size() < 32 || dump.compare(0, 4, "MDMP") != 0) return false;
  auto u32 = [&](std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, dump.data() + at, sizeof(value));
    return value;
  };
  const std::uint64_t streams = u32(8), directory = u32(12);
  if (streams == 0 || directory + streams * 12 > dump.size()) return false;
  for (std::uint64_t i = 0; i < streams; ++i) {
    const std::uint64_t entry = directory + i * 12;
    if (std::uint64_t(u32(entry + 8)) + u32(entry + 4) > dump.size()) return false;
  }
  return true;
}

// Several threads crash at once. One dump is written, whole, and the crash then goes on to the
// filter that was in place before.
TEST(dump_handler, threads_crashing_together_leave_one_complete_dump_and_reach_the_earlier_filter) {
  test_support::temp_dir folder("kestor-crash");
  const std::string program = test_support::quoted(test_support::windows_path(PLINTH_CRASHING_THREADS_EXE));
  test_support::process_options options;
  options.timeout = std::chrono::seconds(180);
  EXPECT_EQ(7u, test_support::run_process("", program + " " + test_support::quoted(folder.file("crash.exe")) + " 3",
                                          options));
  const std::vector<std::string> dumps = test_support::directory_entries(folder.path(), "*.dmp");
  ASSERT_EQ(1u, dumps.size());
  const std::string dump = test_support::read_file(folder.file(dumps[0]));
  EXPECT_TRUE(complete_dump(dump)) << dump.size() << " bytes";
}

}  // namespace
