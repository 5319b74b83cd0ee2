// Extracted files held from their extraction until the payload has ended: another process may
// read and start them but never write, rename or delete them, and nothing is written through a
// name someone else took first.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "archive/extract_archive.hpp"
#include "archive/output_file.hpp"
#include "archive/variable_table.hpp"
#include "tests/archive/package_builder.hpp"
#include "tests/archive/pe_image.hpp"
#include "tests/archive/scratch_directory.hpp"
#include "tests/support/file_io.hpp"
#include "tests/support/process.hpp"
#include "tests/support/test_programs.hpp"
#include "tests/support/host_file_system.hpp"
#include "resources/messages.hpp"

namespace {

class silent_reporter : public failure_reporter {
 public:
  void report(const std::string& caption, const std::string&, os_error code) override {
    captions.push_back(caption);
    codes.push_back(code);
  }
  std::vector<std::string> captions;
  std::vector<os_error> codes;
};

std::string package_with(const std::string& name, const std::string& content) {
  return package_builder().stub(pe_image::make()).file("installer32", name, content).tail().bytes();
}

bool opens(const std::string& path, DWORD access, DWORD share) {
  const plinth::unique_handle handle(
      CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return handle.valid();
}

// What a process watching the temporary directory would try on an extracted program.
TEST(held_output_files, an_extracted_program_can_be_read_and_started_but_not_changed_until_released) {
  scratch_directory work;
  const std::string program = test_support::read_file(test_support::payload_exe());
  write_bytes(work.file("package.exe"), package_with("setup.exe", program));
  const std::string target = work.file("setup.exe");

  held_output_files files;
  variable_table table;
  silent_reporter reporter;
  ASSERT_TRUE(extract_archive(work.file("package.exe"), work.destination(), table, reporter, files).accepted);

  EXPECT_TRUE(opens(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  EXPECT_FALSE(opens(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  EXPECT_FALSE(opens(target, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  EXPECT_FALSE(CopyFileA(work.file("package.exe").c_str(), target.c_str(), FALSE));
  EXPECT_FALSE(MoveFileA(target.c_str(), work.file("aside.exe").c_str()));
  EXPECT_FALSE(DeleteFileA(target.c_str()));
  EXPECT_EQ(test_support::read_file(target), program);
  // The system can still map it as a program.
  EXPECT_EQ(test_support::run_process(target, test_support::quoted(target)), 0u);

  files.release();
  EXPECT_TRUE(DeleteFileA(target.c_str()));
}

// Two entries of one name: the later written replaces the earlier, held one.
TEST(held_output_files, a_second_entry_of_the_same_name_replaces_the_first) {
  scratch_directory work;
  write_bytes(work.file("package.exe"), package_builder().stub(pe_image::make())
                                            .file("a", "same.bin", "older").file("b", "same.bin", "newer")
                                            .tail().bytes());
  held_output_files files;
  variable_table table;
  silent_reporter reporter;
  ASSERT_TRUE(extract_archive(work.file("package.exe"), work.destination(), table, reporter, files).accepted);
  EXPECT_EQ(test_support::read_file(work.file("same.bin")), "older");
  EXPECT_FALSE(DeleteFileA(work.file("same.bin").c_str()));
}

// A name taken before the extraction, here by a link to a file elsewhere (made from the Linux
// side, as a process of the user could there): nothing is written through it.
TEST(held_output_files, a_name_someone_else_took_is_not_written_through) {
  scratch_directory work;
  const std::string victim = work.file("victim.txt");
  write_bytes(victim, "precious");
  std::filesystem::create_directory(work.path() / "out");
  const std::string destination = scratch_directory::with_separator(work.path() / "out");
  write_bytes(work.file("package.exe"), package_with("setup.exe", "MZ evil"));

  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a link" : "a planted file");
    const std::string target = destination + "setup.exe";
    DeleteFileA(target.c_str());
    test_support::symbolic_link link;
    if (linked) {
      link = test_support::symbolic_link(target, victim);
    } else {
      write_bytes(target, "planted");
    }
    held_output_files files;
    variable_table table;
    silent_reporter reporter;
    EXPECT_FALSE(extract_archive(work.file("package.exe"), destination, table, reporter, files).accepted);
    EXPECT_EQ(reporter.captions, std::vector<std::string>{messages::extract_failed_caption});
    EXPECT_EQ(reporter.codes, std::vector<os_error>{ERROR_FILE_EXISTS});
    EXPECT_EQ(test_support::read_file(victim), "precious");
  }
}

}  // namespace
