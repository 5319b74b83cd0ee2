// The package that runs is the package that was started: a file put at the package's path after
// the start, a narrow form of the package's path that names another file, and a library planted
// beside the package all fail to steer the run. Packages made by kestor-pack from the real stub,
// started through CreateProcessW with their exact wide path, as Explorer starts them.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/endian/conversion.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plinth/unique_resource.hpp"
#include "resources/messages.hpp"
#include "tests/support/file_io.hpp"
#include "tests/support/message_box_watcher.hpp"
#include "tests/support/payload_report.hpp"
#include "tests/support/process.hpp"
#include "tests/support/scoped_env_var.hpp"
#include "tests/support/system_error.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_programs.hpp"

namespace {

using namespace test_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const message_box invalid_archive{messages::invalid_archive_caption, messages::invalid_archive_text};

// The test's paths are ASCII; the characters that matter are added as wide ones.
std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// What a run left: its exit code, its boxes, the payload's report and the work directories.
struct run_result {
  DWORD exit_code = 0;
  std::vector<message_box> boxes;
  std::optional<payload_report> report;
  std::vector<std::string> work_directories;
};

// A process started from its wide path, still suspended when asked for, with its first thread.
struct started_process {
  process child;
  plinth::unique_handle thread;
};

started_process start_wide(const std::wstring& file, DWORD flags) {
  std::wstring line = L"\"" + file + L"\"";
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(file.c_str(), buffer.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &info))
    throw_last_error("CreateProcessW");
  return {process(plinth::unique_handle(info.hProcess), info.dwProcessId), plinth::unique_handle(info.hThread)};
}

// HKCU\Software\Wine\AppDefaults\<program>\DllOverrides with one library taken from beside the
// program first ("native,builtin"), as Windows takes every library that is not a known DLL; gone
// again at the end of the scope.
class native_library_first {
 public:
  native_library_first(const std::wstring& program, const std::wstring& library)
      : m_key(L"Software\\Wine\\AppDefaults\\" + program) {
    HKEY key = nullptr;
    const std::wstring overrides = m_key + L"\\DllOverrides";
    if (RegCreateKeyExW(HKEY_CURRENT_USER, overrides.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      throw std::runtime_error("cannot create the DllOverrides key");
    const plinth::unique_key owner(key);
    const wchar_t value[] = L"native,builtin";
    if (RegSetValueExW(key, library.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value) !=
        ERROR_SUCCESS)
      throw std::runtime_error("cannot set the DllOverrides value");
  }
  ~native_library_first() { RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str()); }
  native_library_first(const native_library_first&) = delete;
  native_library_first& operator=(const native_library_first&) = delete;

 private:
  std::wstring m_key;
};

class package_identity : public ::testing::Test {
 protected:
  package_identity()
      : m_packages("identity-packages"),
        m_temp("identity-temp"),
        m_tmp("TMP", m_temp.path()),
        m_temp_variable("TEMP", m_temp.path()),
        m_report(payload_report_variable, report_path()),
        m_exit(payload_exit_variable, "7") {}

  std::string report_path() const { return m_temp.file("payload-report.txt"); }

  // A package of the test payload whose parameters are `tag`, so that a report tells which
  // package ran.
  std::string make_package(const std::string& tag) {
    const std::string package = m_packages.file(tag + ".exe");
    const std::string packer = windows_path(KESTOR_E2E_PACKER_EXE);
    const std::string command = quoted(packer) + " create -o " + quoted(package) + " --stub " +
                                quoted(windows_path(KESTOR_E2E_STUB_EXE)) + " --file installer32=" +
                                quoted(payload_exe()) + " --name ZEMPOSetup.exe --value executable32=%installer32%" +
                                " --value parameters=" + tag;
    const DWORD code = run_process(packer, command);
    if (code != 0) throw std::runtime_error("kestor-pack failed (" + std::to_string(code) + "): " + command);
    return package;
  }

  // Waits for a started package (at most two minutes) and collects what the run left.
  run_result finish(started_process& started, const message_box_watcher& watcher) const {
    run_result result;
    if (!started.child.wait(std::chrono::seconds(120))) throw std::runtime_error("the package did not end");
    result.exit_code = started.child.exit_code();
    watcher.settle();
    result.boxes = watcher.boxes();
    if (file_exists(report_path())) result.report = read_payload_report(report_path());
    result.work_directories = directory_entries(m_temp.path(), "TVN*");
    return result;
  }

  run_result run(const std::wstring& package) const {
    DeleteFileA(report_path().c_str());
    message_box_watcher watcher;
    started_process started = start_wide(package, 0);
    return finish(started, watcher);
  }

  // The genuine package's payload ran, with the genuine parameters, and its exit code came back.
  static void expect_genuine_payload(const run_result& result) {
    ASSERT_TRUE(result.report.has_value());
    EXPECT_THAT(result.report->command_line, HasSubstr("genuine"));
    EXPECT_EQ(result.exit_code, 7u);
    EXPECT_THAT(result.boxes, IsEmpty());
    EXPECT_THAT(result.work_directories, IsEmpty());
  }

  std::string log_path() const { return m_temp.file("Kestor.log.txt"); }
  std::string log() const { return file_exists(log_path()) ? read_file(log_path()) : std::string(); }

  temp_dir m_packages;
  temp_dir m_temp;

 private:
  scoped_env_var m_tmp, m_temp_variable, m_report, m_exit;
};

// Between the start and the stub's first instruction, the package is renamed away (which Windows
// allows for a running program) and another package is put at its path, or nothing is. The stub
// must not read whatever now lies at the path: the genuine payload runs, or the run refuses the
// package with "Invalid Archive!" and says why in its log; the other payload never runs.
TEST_F(package_identity, a_file_put_at_the_package_path_after_the_start_never_runs) {
  const std::string genuine = make_package("genuine");
  const std::string other = make_package("other");
  for (const bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "another package at the path" : "nothing at the path");
    const std::string path = m_packages.file("setup.exe");
    const std::string moved = m_packages.file(replace ? "moved-a.exe" : "moved-b.exe");
    ASSERT_TRUE(CopyFileA(genuine.c_str(), path.c_str(), FALSE));
    DeleteFileA(report_path().c_str());
    DeleteFileA(log_path().c_str());

    message_box_watcher watcher;
    started_process started = start_wide(wide(path), CREATE_SUSPENDED);
    ASSERT_TRUE(MoveFileA(path.c_str(), moved.c_str())) << GetLastError();
    if (replace) {
      ASSERT_TRUE(CopyFileA(other.c_str(), path.c_str(), FALSE)) << GetLastError();
    }
    ASSERT_NE(ResumeThread(started.thread.get()), static_cast<DWORD>(-1));
    const run_result result = finish(started, watcher);

    if (result.report) {
      expect_genuine_payload(result);
    } else {
      EXPECT_EQ(result.exit_code, 1u);
      EXPECT_THAT(result.boxes, ElementsAre(invalid_archive));
      EXPECT_THAT(result.work_directories, IsEmpty());
      EXPECT_THAT(log(), HasSubstr("Package refused: "));
    }
    DeleteFileA(path.c_str());
  }
}

// The package's name holds a character that the ANSI code page turns into a separator (or into a
// "?"): read by its narrow path, the stub would read the decoy in the folder "evil" beside it (or
// nothing at all). Read by its wide path and held, the package runs its own payload.
TEST_F(package_identity, a_package_whose_name_the_code_page_would_change_runs_its_own_payload) {
  const std::string genuine = make_package("genuine");
  const std::string decoy = make_package("other");
  ASSERT_TRUE(CreateDirectoryA(m_packages.file("evil").c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(decoy.c_str(), m_packages.file("evil\\setup.exe").c_str(), FALSE));

  struct name_case {
    const wchar_t* name;
    const char* what;
  };
  const name_case cases[] = {
      {L"evil\xFF3Csetup.exe", "U+FF3C fullwidth reverse solidus, read as a backslash"},
      {L"evil\xFF0Fsetup.exe", "U+FF0F fullwidth solidus, read as a slash"},
      {L"evil\x2215setup.exe", "U+2215 division slash, read as a slash"},
      {L"setup-\x65E5\x672C.exe", "characters without a narrow form, read as question marks"},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = wide(m_packages.path()) + L"\\" + c.name;
    ASSERT_TRUE(CopyFileW(wide(genuine).c_str(), path.c_str(), FALSE)) << GetLastError();
    const run_result result = run(path);
    expect_genuine_payload(result);
    DeleteFileW(path.c_str());
  }
}

// Messages name the package by a path only when that path is the package's: a name the code page
// would change is replaced by a neutral one. The stub here names a certificate table beyond its
// end, so it finds no archive it could trust and says so with the package's name.
TEST_F(package_identity, a_package_path_the_code_page_would_change_is_not_named_in_messages) {
  std::string stub = read_file(windows_path(KESTOR_E2E_STUB_EXE));
  const auto at = [&stub](std::uint32_t offset) { return reinterpret_cast<unsigned char*>(&stub[offset]); };
  // The certificate table's entry: the fifth data directory of the PE32 optional header.
  const std::uint32_t entry = boost::endian::load_little_u32(at(0x3c)) + 24 + 96 + 4 * 8;
  boost::endian::store_little_u32(at(entry), static_cast<std::uint32_t>(stub.size()));
  boost::endian::store_little_u32(at(entry + 4), 16);
  const std::string written = m_packages.file("no-archive.exe");
  write_file(written, stub);
  const std::wstring path = wide(m_packages.path()) + L"\\evil\xFF3C" L"no-archive.exe";
  ASSERT_TRUE(MoveFileW(wide(written).c_str(), path.c_str())) << GetLastError();

  const run_result result = run(path);
  EXPECT_EQ(result.exit_code, 1u);
  ASSERT_EQ(result.boxes.size(), 2u);
  EXPECT_EQ(result.boxes[0].caption, messages::no_archive_caption);
  EXPECT_THAT(result.boxes[0].text, ::testing::StartsWith(std::string("File: ") + messages::unnamed_package + "\r"));
  EXPECT_EQ(result.boxes[1], invalid_archive);
  EXPECT_THAT(result.work_directories, IsEmpty());
}

// A bcrypt.dll beside the package, with the loader told to prefer it, as Windows does for every
// library outside its known DLLs. The control shows that a program importing bcrypt.dll takes
// the planted one here; the package runs without ever loading it. That takes more than not
// importing it: the stack protector's set-up asks the system's cryptography for its canary before
// any of the program's own code runs, and the provider it loads (here, under Wine) imports
// bcrypt.dll itself.
TEST_F(package_identity, a_library_planted_beside_the_package_is_never_loaded) {
  const std::string genuine = make_package("genuine");
  temp_dir folder("identity-downloads");
  ASSERT_TRUE(CopyFileA(windows_path(KESTOR_E2E_PLANTED_LIBRARY).c_str(), folder.file("bcrypt.dll").c_str(), FALSE));
  const std::string mark = folder.file("planted-library-loaded");
  const scoped_env_var mark_variable("KESTOR_PLANTED_MARK", mark);

  const std::string control = folder.file("identity-bcrypt-importer.exe");
  ASSERT_TRUE(CopyFileA(windows_path(KESTOR_E2E_BCRYPT_IMPORTER).c_str(), control.c_str(), FALSE));
  const native_library_first control_override(L"identity-bcrypt-importer.exe", L"bcrypt");
  EXPECT_EQ(run_process(control, quoted(control)), 0u);
  ASSERT_TRUE(file_exists(mark)) << "the planted library was not taken: the setting shows nothing";
  ASSERT_TRUE(DeleteFileA(mark.c_str()));

  const std::string package = folder.file("identity-planted.exe");
  ASSERT_TRUE(CopyFileA(genuine.c_str(), package.c_str(), FALSE));
  const native_library_first package_override(L"identity-planted.exe", L"bcrypt");
  const run_result result = run(wide(package));
  expect_genuine_payload(result);
  EXPECT_FALSE(file_exists(mark)) << "the package loaded the planted bcrypt.dll";
}

}  // namespace
