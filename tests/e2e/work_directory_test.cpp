// The work directory of a run: a new one in the temporary directory as the system names it,
// removed at the end with all that is in it and nothing outside it.
#include "tests/e2e/installation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_io.hpp"
#include "tests/support/host_file_system.hpp"

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A TVN<n> directory that exists before the run is never the work directory: what was planted
// there neither runs nor is deleted.
TEST_F(installation, an_existing_work_directory_name_is_never_used) {
  const std::int64_t now = _time64(nullptr);
  std::vector<std::string> planted;
  for (std::int64_t n = now - 1; n <= now + 10; ++n) {
    const std::string directory = temp() + "\\TVN" + std::to_string(static_cast<std::int32_t>(n));
    ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr));
    write_file(directory + "\\" + payload_name, "planted");
    planted.push_back(directory);
  }
  const run_result result = run(packages::instance().standard(), "", "5");
  EXPECT_EQ(result.exit_code, 5u);
  ASSERT_TRUE(result.report.has_value());
  const std::string work = work_directory_of(result);
  for (const auto& directory : planted) {
    EXPECT_NE(work, directory + "\\");
    EXPECT_EQ(read_file(directory + "\\" + payload_name), "planted");
  }
  EXPECT_EQ(result.report->current_directory, temp());
  EXPECT_FALSE(is_directory(work));
  EXPECT_EQ(result.work_directories.size(), planted.size());
}

// The temporary directory and the work directory as the system names them, in UTF-16: names the
// ANSI code page cannot hold, and lengths the narrow calls cannot take.
class wide_temporary_directory : public installation {
 protected:
  static std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

  // The names in `directory` matching `pattern`.
  static std::vector<std::wstring> names_in(const std::wstring& directory, const std::wstring& pattern = L"*") {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW((directory + L"\\" + pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = data.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return names;
  }

  // A directory of exactly `length` characters inside the test's temporary directory, made of
  // nested folders named with `letter`.
  std::wstring nested_directory(std::size_t length, wchar_t letter) const {
    std::wstring path = wide(temp());
    while (path.size() < length) {
      path += L'\\';
      path.append(std::min<std::size_t>(length - path.size(), 60), letter);
      if (path.back() == L'\\') path.back() = letter;
      EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << path.size();
    }
    return path;
  }

  // A run with TMP and TEMP set to `temp_path`, which the narrow environment of run() cannot
  // carry: the variables are set in this process for the child to inherit.
  run_result run_with_temp(const std::wstring& temp_path, const std::string& package) const {
    const std::wstring with_separator = temp_path + L"\\";
    const std::vector<std::pair<std::wstring, std::wstring>> variables = {
        {L"TMP", with_separator},
        {L"TEMP", with_separator},
        {wide(payload_report_variable), wide(report_path())},
        {wide(payload_exit_variable), L"0"}};
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> previous;
    for (const auto& [name, value] : variables) {
      std::wstring old(32768, L'\0');
      const DWORD length = GetEnvironmentVariableW(name.c_str(), old.data(), static_cast<DWORD>(old.size()));
      previous.emplace_back(name, length == 0 ? std::nullopt : std::optional<std::wstring>(old.substr(0, length)));
      SetEnvironmentVariableW(name.c_str(), value.c_str());
    }
    run_result result = run(package, "", process_options{});
    for (const auto& [name, value] : previous) SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    return result;
  }

  // Whether the narrow path the run handed on opens the directory at `wide_path`.
  static bool same_directory(const std::string& narrow_path, const std::wstring& wide_path) {
    const auto identity = [](HANDLE handle) {
      BY_HANDLE_FILE_INFORMATION info = {};
      const unique_handle owned(handle);
      if (!owned || !GetFileInformationByHandle(owned.get(), &info)) return std::string();
      return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
             std::to_string(info.nFileIndexLow);
    };
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::string narrow = identity(
        CreateFileA(narrow_path.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return !narrow.empty() && narrow == identity(CreateFileW(wide_path.c_str(), 0, share, nullptr, OPEN_EXISTING,
                                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  }

  // What the machine's shared C:\Temp holds of runs: work directories and the MSI log.
  static std::vector<std::wstring> shared_temp_traces() {
    std::vector<std::wstring> traces = names_in(L"C:\\Temp", L"TVN*");
    for (const auto& name : names_in(L"C:\\Temp", L"ZEMPO_msi.log.txt")) traces.push_back(name);
    return traces;
  }
};

// `...\Ŝam` must not become the existing `...\Sam` (best fit), nor `...\Дима` become `????`: the
// run works in the directory named, or refuses without touching another.
TEST_F(wide_temporary_directory, a_name_outside_the_code_page_is_the_directory_used) {
  const std::wstring look_alike = wide(temp()) + L"\\Sam";
  ASSERT_TRUE(CreateDirectoryW(look_alike.c_str(), nullptr));
  for (const std::wstring name : {L"\u015cam", L"\u0414\u0438\u043c\u0430"}) {
    SCOPED_TRACE(hex_utf16(name));
    const std::wstring directory = wide(temp()) + L"\\" + name;
    ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
    const run_result result = run_with_temp(directory, packages::instance().standard());
    EXPECT_EQ(result.exit_code, 0u);
    EXPECT_THAT(result.boxes, IsEmpty());
    ASSERT_TRUE(result.report.has_value());
    // The payload's start directory and its MSI log, narrow on its command line, lead there too.
    EXPECT_TRUE(same_directory(result.report->current_directory, directory)) << result.report->current_directory;
    std::smatch msi_log;
    ASSERT_TRUE(std::regex_search(result.payload_parameters, msi_log, std::regex(R"(/l\*v "(.*)\\ZEMPO_msi\.log\.txt")")))
        << result.payload_parameters;
    EXPECT_TRUE(same_directory(msi_log[1].str(), directory)) << msi_log[1].str();
    EXPECT_THAT(names_in(directory, L"TVN*"), IsEmpty());
    EXPECT_THAT(names_in(directory, L"Kestor.log.txt"), ElementsAre(L"Kestor.log.txt"));
    EXPECT_THAT(names_in(look_alike), IsEmpty());
  }
}

// A long temporary directory is used as it is, up to the system's limit; beyond it the run
// refuses. The machine's shared C:\Temp, where anybody can plant links, is never the way out.
TEST_F(wide_temporary_directory, a_long_temporary_directory_works_or_is_refused_never_moved_to_c_temp) {
  const std::vector<std::wstring> traces_before = shared_temp_traces();
  {
    // The whole run works at this length; only the shell may still refuse to start a program
    // whose start directory is this long (Wine's does), and that ends as any failed launch.
    const std::wstring directory = nested_directory(236, L'd');
    const run_result result = run_with_temp(directory, packages::instance().standard());
    if (result.report) {
      EXPECT_EQ(result.exit_code, 0u);
      EXPECT_THAT(result.boxes, IsEmpty());
    } else {
      EXPECT_EQ(result.exit_code, 1u);
      ASSERT_FALSE(result.boxes.empty());
      EXPECT_EQ(result.boxes.back(), spawn_failed);
    }
    EXPECT_THAT(names_in(directory, L"TVN*"), IsEmpty());
    EXPECT_THAT(names_in(directory, L"Kestor.log.txt"), ElementsAre(L"Kestor.log.txt"));
  }
  {
    const std::wstring directory = nested_directory(300, L'e');
    const run_result result = run_with_temp(directory, packages::instance().standard());
    EXPECT_EQ(result.exit_code, 1u);
    EXPECT_THAT(result.boxes, ElementsAre(no_working_directory));
    EXPECT_FALSE(result.report.has_value());
    EXPECT_THAT(names_in(directory, L"TVN*"), IsEmpty());
  }
  EXPECT_EQ(shared_temp_traces(), traces_before);
}

// A file whose name the code page cannot hold, made by the payload beside itself, goes with the
// work directory.
TEST_F(installation, a_file_named_outside_the_code_page_is_removed_with_the_work_directory) {
  process_options with_file = options("0");
  with_file.environment.push_back({payload_make_variable, hex_utf16(L"\u0414\u0438\u043c\u0430.txt")});
  const run_result result = run(packages::instance().standard(), "", with_file);
  EXPECT_EQ(result.exit_code, 0u);
  expect_payload_ran_normally(result);
}

// A host link put into the work directory while the payload runs: the clean-up removes what is
// inside the work directory, never the link's target outside it.
TEST_F(installation, a_link_planted_in_the_work_directory_costs_its_target_nothing) {
  const std::string target = m_temp.file("precious.txt");
  write_file(target, "precious");
  named_event release;
  process waiting = start_waiting_run(packages::instance().standard(), release);
  run_result started;
  started.report = read_payload_report(report_path());
  split_payload_command_line(started);
  const std::string work = work_directory_of(started);
  ASSERT_FALSE(work.empty());
  const symbolic_link link(work + "planted.txt", target);
  release.set();
  EXPECT_EQ(waiting.wait(), 0u);
  ASSERT_TRUE(file_exists(target));
  EXPECT_EQ(read_file(target), "precious");
  EXPECT_FALSE(file_exists(work + payload_name));
}

}  // namespace
}  // namespace e2e
