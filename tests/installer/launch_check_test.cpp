// What the stub agrees to start, composed through the run's own steps: only a file this run
// extracted, named by a plain stored name, with a command line the shell passes whole.
#include "installer/launch_check.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/extract_archive.hpp"
#include "archive/failure_reporter.hpp"
#include "installer/launch_plan.hpp"
#include "tests/archive/package_builder.hpp"
#include "tests/archive/sample_package.hpp"
#include "tests/archive/scratch_directory.hpp"

namespace {

const std::string work = R"(C:\Temp\TVN123\)";

using values = std::vector<std::pair<std::string, std::string>>;

// The run's steps with the archive's values and the names of the finished files standing in for
// the extraction.
launch_plan plan(const values& archive_values, const std::vector<std::string>& finished,
                 const std::string& command_line = "") {
  variable_table table;
  extracted_files extracted;
  for (const std::string& name : finished) extracted.add(name);
  const std::string user_v_text = set_run_values(command_line, work, table);
  for (const auto& [key, value] : archive_values) table.insert_if_absent(key, value);
  return plan_launch(table, work, user_v_text, true, "", extracted);
}

struct launch_case {
  const char* what;
  values archive_values;
  std::vector<std::string> finished;
  launch_refusal refusal;
  unsigned long code;
};

TEST(launch_check, only_a_plain_name_of_a_file_extracted_in_this_run_is_started) {
  const std::vector<std::string> setup = {"setup.exe"};
  const launch_case cases[] = {
      {"by reference", {{"executable32", "%installer32%"}, {"installer32", "setup.exe"}}, setup,
       launch_refusal::none, 0},
      {"by name", {{"executable32", "setup.exe"}}, setup, launch_refusal::none, 0},
      // The file systems match ASCII letters in either case.
      {"other case", {{"executable32", "SETUP.Exe"}}, setup, launch_refusal::none, 0},
      // Nothing to start: the shell would be handed the work directory itself.
      {"absent", {}, setup, launch_refusal::no_program, 2},
      {"empty", {{"executable32", ""}}, setup, launch_refusal::no_program, 2},
      {"empty reference", {{"executable32", "%nothing%"}, {"nothing", ""}}, setup, launch_refusal::no_program, 2},
      // Out of the work directory, into the user's temporary directory.
      {"parent", {{"executable32", "..\\x.exe"}}, setup, launch_refusal::not_a_stored_name, 123},
      {"through a file", {{"executable32", "setup.exe\\..\\..\\x.exe"}}, setup, launch_refusal::not_a_stored_name, 123},
      {"forward slash", {{"executable32", "../x.exe"}}, setup, launch_refusal::not_a_stored_name, 123},
      {"from a reference", {{"executable32", "%source%\\..\\x.exe"}}, setup, launch_refusal::not_a_stored_name, 123},
      {"absolute", {{"executable32", "C:\\Windows\\notepad.exe"}}, setup, launch_refusal::not_a_stored_name, 123},
      {"drive relative", {{"executable32", "C:setup.exe"}}, setup, launch_refusal::not_a_stored_name, 123},
      {"stream", {{"executable32", "setup.exe:evil"}}, setup, launch_refusal::not_a_stored_name, 123},
      {"device", {{"executable32", "COM0.exe"}}, {"COM0.exe"}, launch_refusal::not_a_stored_name, 123},
      {"dot dot", {{"executable32", ".."}}, setup, launch_refusal::not_a_stored_name, 123},
      // A plain name, but of no file this run wrote: someone else's, or one that failed.
      {"not extracted", {{"executable32", "x.exe"}}, setup, launch_refusal::not_extracted, 2},
      {"nothing extracted", {{"executable32", "setup.exe"}}, {}, launch_refusal::not_extracted, 2},
      // Other bytes than ASCII letters must be equal (0xC9 and 0xE9 are one letter in code page
      // 1252, but the check cannot know the code page and refuses rather than guesses).
      {"non-ASCII case", {{"executable32", "\xc9tude.exe"}}, {"\xe9tude.exe"}, launch_refusal::not_extracted, 2},
  };
  for (const launch_case& c : cases) {
    SCOPED_TRACE(c.what);
    const launch_plan p = plan(c.archive_values, c.finished);
    ASSERT_TRUE(p.archive_ok);
    EXPECT_EQ(p.launch.refusal, c.refusal);
    EXPECT_EQ(p.launch.error_code(), c.code);
    EXPECT_EQ(p.launch.allowed(), c.refusal == launch_refusal::none);
    EXPECT_EQ(p.launch.reason().empty(), c.refusal == launch_refusal::none) << p.launch.reason();
    EXPECT_EQ(p.payload, work + p.program);
  }
}

// The shell builds `"<payload>" <parameters>`; beyond the limit the program would get a cut one.
TEST(launch_check, a_command_line_longer_than_the_shell_passes_whole_is_refused) {
  const std::string payload = work + "setup.exe";
  // ` /V" ` + text + `"`: the archive's /V switch after the merge with an empty command line.
  const std::size_t fixed = 2 + payload.size() + 1 + 6;
  struct length_case {
    std::size_t text;
    bool allowed;
  };
  const length_case cases[] = {{0, true},
                               {longest_command_line - fixed, true},
                               {longest_command_line - fixed + 1, false},
                               {40000, false}};
  for (const length_case& c : cases) {
    SCOPED_TRACE(c.text);
    const launch_plan p =
        plan({{"executable32", "setup.exe"}, {"parameters", "/V\"" + std::string(c.text, 'A') + "\""}}, {"setup.exe"});
    EXPECT_EQ(p.launch.command_line_length, fixed + c.text);
    EXPECT_EQ(p.launch.command_line_length, 2 + p.payload.size() + 1 + p.parameters.size());
    EXPECT_EQ(p.launch.allowed(), c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(p.launch.refusal, launch_refusal::command_line_too_long);
      EXPECT_EQ(p.launch.error_code(), 206u);
    }
  }
  // The user's own arguments count as well.
  const launch_plan p = plan({{"executable32", "setup.exe"}}, {"setup.exe"}, std::string(40000, 'u'));
  EXPECT_EQ(p.launch.refusal, launch_refusal::command_line_too_long);
}

// A refused archive starts nothing, so there is no launch to judge.
TEST(launch_check, a_refused_archive_composes_no_launch) {
  variable_table table;
  extracted_files extracted;
  extracted.add("setup.exe");
  const std::string user_v_text = set_run_values("", work, table);
  table.insert_if_absent("executable32", "setup.exe");
  const launch_plan p = plan_launch(table, work, user_v_text, false, "", extracted);
  EXPECT_FALSE(p.archive_ok);
  EXPECT_TRUE(p.payload.empty());
  EXPECT_TRUE(p.launch.allowed());
}

class no_reports : public failure_reporter {
 public:
  void report(const std::string&, const std::string&, os_error) override {}
};

// Takes the given file system's files, but refuses to finish those whose name is in `refused`.
class refusing_finish : public output_file_system {
 public:
  refusing_finish(output_file_system& files, std::string refused) : m_files(files), m_refused(std::move(refused)) {}
  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override {
    plinth::result<std::unique_ptr<output_file>> file = m_files.create(path);
    if (!file || path.find(m_refused) == std::string::npos) return file;
    return std::make_unique<unfinished>(std::move(*file));
  }
  void remove(const std::string& path) override { m_files.remove(path); }

 private:
  class unfinished : public output_file {
   public:
    explicit unfinished(std::unique_ptr<output_file> file) : m_file(std::move(file)) {}
    plinth::result<void> write(const void* data, std::size_t size) override { return m_file->write(data, size); }
    plinth::result<void> finish() override { return plinth::failure{5}; }

   private:
    std::unique_ptr<output_file> m_file;
  };
  output_file_system& m_files;
  std::string m_refused;
};

// The names noted are those of files the extraction completed, by their stored name.
TEST(recorded_output_files, notes_only_the_files_an_extraction_finished) {
  const std::string image = sample_package::stub_image(0x5000);
  struct record_case {
    const char* what;
    std::string package;
    std::string refused_finish;
    std::vector<std::string> noted;
  };
  std::string damaged = package_builder().stub(image).file("", "late.exe", "late").file("", "first.exe", "first")
                            .tail().bytes();
  damaged[damaged.find("late") + 1] ^= 1;  // the file met last fails its digest
  // A second entry of a name, met later, replaces the first; when it fails, no file of that name
  // is complete.
  std::string replaced = package_builder().stub(image).file("", "a.exe", "2nd").file("", "a.exe", "1st").tail().bytes();
  replaced[replaced.find("2nd")] ^= 1;
  const record_case cases[] = {
      {"all", package_builder().stub(image).file("a", "a.exe", "A").file("b", "b.exe", "B").tail().bytes(), "",
       {"b.exe", "a.exe"}},
      {"damaged", damaged, "", {"first.exe"}},
      {"finish refused", package_builder().stub(image).file("a", "a.exe", "A").file("b", "b.exe", "B").tail().bytes(),
       "a.exe", {"b.exe"}},
      {"replaced, then damaged", replaced, "", {}},
  };
  for (const record_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_directory work_directory;
    const std::string package = work_directory.file("package.exe");
    write_bytes(package, c.package);
    std::filesystem::create_directory(work_directory.path() / "dest");
    const std::string destination = scratch_directory::with_separator(work_directory.path() / "dest");
    refusing_finish refusing(system_output_files(), c.refused_finish.empty() ? "\x01" : c.refused_finish);
    recorded_output_files recorded(refusing, destination);
    variable_table table;
    no_reports reporter;
    extract_archive(package, destination, table, reporter, recorded);
    EXPECT_EQ(recorded.finished().names(), c.noted);
  }
}

}  // namespace
