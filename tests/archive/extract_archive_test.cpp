// Extraction of whole packages from real files: the sample package, the cases that decide the
// answer, what is written and what the table holds, and the failure reports.
#include "archive/extract_archive.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive/md5.hpp"
#include "archive/record_format.hpp"
#include "archive/variable_table.hpp"
#include "tests/archive/file_error_codes.hpp"
#include "tests/archive/memory_input_file.hpp"
#include "tests/archive/package_builder.hpp"
#include "tests/archive/pe_image.hpp"
#include "tests/archive/sample_package.hpp"
#include "tests/archive/scratch_directory.hpp"
#include "resources/messages.hpp"

namespace {

struct report {
  std::string caption;
  std::string path;
  os_error code;
  bool operator==(const report& other) const {
    return caption == other.caption && path == other.path && code == other.code;
  }
};

std::ostream& operator<<(std::ostream& out, const report& r) {
  return out << r.caption << " / " << r.path << " / " << r.code;
}

class recording_reporter : public failure_reporter {
 public:
  void report(const std::string& caption, const std::string& path, os_error code) override {
    reports.push_back({caption, path, code});
  }
  std::vector<::report> reports;
};

const std::string driver_source = "C:\\Temp\\TVN7";
const std::string driver_commandline = "/q";

variable_table driver_table() {
  variable_table table;
  table.set("source", driver_source);
  table.set("commandline", driver_commandline);
  return table;
}

std::map<std::string, std::string> with_driver_values(std::map<std::string, std::string> values) {
  values.emplace("source", driver_source);
  values.emplace("commandline", driver_commandline);
  return values;
}

std::string small_stub() { return sample_package::stub_image(0x5000); }

std::string altered(std::string content, std::size_t at) {
  content[at] = static_cast<char>(content[at] ^ 0x01);
  return content;
}

// A file entry whose content no longer matches its stored digest.
package_builder& damaged_file(package_builder& b, const std::string& key, const std::string& name,
                              const std::string& content) {
  return b.record(altered(content, content.size() / 2), md5(content).digest())
      .record(name)
      .record(key)
      .record(record_format::kind_file);
}

TEST(extract_archive, sample_package) {
  scratch_directory work;
  const sample_package sample = sample_package::make();
  const std::string path = work.file("package.exe");
  write_bytes(path, sample.bytes);
  scratch_directory destination;

  variable_table table = driver_table();
  recording_reporter reporter;
  EXPECT_TRUE(extract_archive(path, destination.destination(), table, reporter, system_output_files()).accepted);
  EXPECT_TRUE(reporter.reports.empty());
  EXPECT_EQ(table.entries(), with_driver_values({{"msilog", "ON"},
                                                 {"parameters", sample_package::parameters},
                                                 {"executable32", "%installer32%"},
                                                 {"installer32", "ZEMPOSetup.exe"}}));
  const auto files = directory_files(destination.path());
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(files.count("ZEMPOSetup.exe"), 1u);
  EXPECT_TRUE(files.at("ZEMPOSetup.exe") == sample.payload);
}

struct extraction_case {
  const char* name;
  std::function<std::string()> package;
  bool answer;
  std::map<std::string, std::string> values;  // the whole table afterwards, besides the driver's
  std::map<std::string, std::string> files;   // everything in the destination afterwards
  std::vector<std::string> reports;           // captions, each naming the archive path
  bool destination_missing = false;
};

std::vector<extraction_case> extraction_cases() {
  const std::string payload = sample_package::filler(3 * 1024 * 1024 + 17, 9);  // several blocks
  return {
      {"the value nearer the end wins",
       [] { return package_builder().stub(small_stub()).value("k", "first").value("k", "second").tail().bytes(); },
       true, {{"k", "second"}}, {}, {}},
      {"the driver's source stays",
       [] { return package_builder().stub(small_stub()).value("source", "D:\\elsewhere").tail().bytes(); },
       true, {}, {}, {}},
      {"a file with an empty key sets no variable",
       [] { return package_builder().stub(small_stub()).file("", "readme.txt", "abc").tail().bytes(); },
       true, {}, {{"readme.txt", "abc"}}, {}},
      {"an empty file",
       [] { return package_builder().stub(small_stub()).file("e", "empty.dat", "").tail().bytes(); },
       true, {{"e", "empty.dat"}}, {{"empty.dat", ""}}, {}},
      {"two files of one name: the one nearer the start is written last",
       [] {
         return package_builder().stub(small_stub()).file("a", "same.bin", "older").file("b", "same.bin", "newer")
             .tail().bytes();
       },
       true, {{"a", "same.bin"}, {"b", "same.bin"}}, {{"same.bin", "older"}}, {}},
      {"an entry of unknown kind is skipped",
       [] {
         return package_builder().stub(small_stub()).value("a", "1").record("x").record("other").value("b", "2")
             .tail().bytes();
       },
       true, {{"a", "1"}, {"b", "2"}}, {}, {}},
      {"a second marker record is read as a kind and the reading goes on",
       [] { return package_builder().stub(small_stub()).value("a", "1").tail().value("b", "2").tail().bytes(); },
       true, {{"a", "1"}, {"b", "2"}}, {}, {}},
      {"the stub entry ends the reading",
       [] {
         return package_builder().raw(pe_image::make()).value("before", "x").stub(small_stub()).value("a", "1")
             .tail().bytes();
       },
       true, {{"a", "1"}}, {}, {}},
      {"a large payload",
       [payload] { return package_builder().stub(small_stub()).file("p", "big.bin", payload).tail().bytes(); },
       true, {{"p", "big.bin"}}, {{"big.bin", payload}}, {}},
      {"one altered payload byte: false, no file, the values read before it stay",
       [payload] {
         package_builder b;
         b.stub(small_stub()).value("early", "x");
         damaged_file(b, "installer32", "p.exe", payload);
         return b.value("late", "y").tail().bytes();
       },
       false, {{"late", "y"}}, {}, {}},
      {"a damaged content is not created even where creation would fail",
       [payload] {
         package_builder b;
         b.stub(small_stub());
         damaged_file(b, "installer32", "p.exe", payload);
         return b.tail().bytes();
       },
       false, {}, {}, {}, true},
      {"a damaged tail record",
       [] {
         return package_builder().stub(small_stub()).value("a", "1")
             .record(record_format::tail_marker, std::string(16, '\0')).bytes();
       },
       false, {}, {}, {}},
      {"destination not writable: false at once, the key is set, nothing after is read",
       [] {
         return package_builder().stub(small_stub()).value("early", "x").file("k", "p.exe", "data")
             .value("late", "y").tail().bytes();
       },
       false, {{"late", "y"}, {"k", "p.exe"}}, {}, {messages::extract_failed_caption}, true},
      {"no marker anywhere (some other program)",
       [] { return sample_package::filler(70000, 4); }, false, {}, {}, {messages::no_archive_caption}},
      {"a bare stub: the marker among its constants is no tail record",
       [] { return sample_package::stub_image(); }, false, {}, {}, {}},
      {"a file too short for the headers of an image: no archive",
       [] { return std::string(23, 'x') + record_format::tail_marker + "x"; }, false, {}, {},
       {messages::no_archive_caption}},
      {"only a marker ending at the last byte: not examined",
       [] { return pe_image::make() + record_format::tail_marker; }, false, {}, {},
       {messages::no_archive_caption}},
      {"a marker ending at the last byte after a package is not met",
       [] { return package_builder().stub(small_stub()).value("a", "1").tail().raw(record_format::tail_marker).bytes(); },
       true, {{"a", "1"}}, {}, {}},
      {"a key whose length reaches before the file start ends the reading, answer unchanged",
       [] {
         return package_builder().raw(pe_image::make()).record_with_length("key", 5000, md5("key").digest())
             .record(record_format::kind_value).tail().bytes();
       },
       true, {}, {}, {}},
      {"a key whose length wraps a 32-bit move ends the reading, answer unchanged",
       [] {
         return package_builder().raw(pe_image::make()).record_with_length("key", 0xfffffff0u, md5("key").digest())
             .record(record_format::kind_value).tail().bytes();
       },
       true, {}, {}, {}},
      {"signed: an archive put into the certificate table after signing is never read",
       [] {
         std::string package = package_builder().stub(small_stub()).value("parameters", "genuine").tail().bytes();
         std::string table = pe_image::certificate_table(300);
         table += package_builder().stub(small_stub()).file("installer32", "evil.exe", "MZ evil")
                      .value("parameters", "smuggled").tail().bytes();
         table.append((8 - table.size() % 8) % 8, '\0');
         pe_image::append_certificate_table(package, table);
         return package;
       },
       true, {{"parameters", "genuine"}}, {}, {}},
      {"signed: a certificate table that begins inside the image leaves no archive",
       [] {
         std::string package = package_builder().stub(small_stub()).value("a", "1").tail().bytes();
         pe_image::set_certificate_table(package, 0x4000, static_cast<std::uint32_t>(package.size()) - 0x4000);
         return package;
       },
       false, {}, {}, {messages::no_archive_caption}},
  };
}

TEST(extract_archive, cases) {
  for (const extraction_case& c : extraction_cases()) {
    SCOPED_TRACE(c.name);
    scratch_directory work;
    const std::string path = work.file("package.exe");
    write_bytes(path, c.package());
    scratch_directory destination_parent;
    const std::filesystem::path destination =
        c.destination_missing ? destination_parent.path() / "missing" : destination_parent.path();

    variable_table table = driver_table();
    recording_reporter reporter;
    const extraction_result result =
        extract_archive(path, scratch_directory::with_separator(destination), table, reporter, system_output_files());
    EXPECT_EQ(result.accepted, c.answer);
    // The result carries the one report made, as it was made.
    ASSERT_EQ(result.report.has_value(), !reporter.reports.empty());
    if (result.report) {
      EXPECT_EQ((report{result.report->caption, result.report->path, result.report->error}), reporter.reports.front());
    }
    EXPECT_EQ(table.entries(), with_driver_values(c.values));
    const auto files = directory_files(destination_parent.path());
    EXPECT_EQ(files.size(), c.files.size());
    for (const auto& [name, content] : c.files) {
      ASSERT_EQ(files.count(name), 1u) << name;
      EXPECT_TRUE(files.at(name) == content) << name;
    }
    EXPECT_FALSE(c.destination_missing && std::filesystem::exists(destination));

    ASSERT_EQ(reporter.reports.size(), c.reports.size());
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
      EXPECT_EQ(reporter.reports[i].caption, c.reports[i]);
      if (c.reports[i] == std::string(messages::extract_failed_caption)) {
        EXPECT_EQ(reporter.reports[i], (report{c.reports[i], scratch_directory::with_separator(destination) + "p.exe",
                                               path_not_found}));
      } else {
        // The last error is whatever it is; only the path is fixed.
        EXPECT_EQ(reporter.reports[i].path, path);
      }
    }
  }
}

// What a listener sees: whether the archive was found, then each entry once verified, the file
// entry's content included; and why the reading stopped, as the packer's listing tells it.
class listened : public extraction_listener {
 public:
  void on_archive(const archive_location& location) override {
    seen.push_back(location.found ? "archive found" : "no archive");
  }
  void on_entry(const archive_entry& entry) override {
    switch (entry.kind) {
      case entry_kind::tail: seen.push_back("tail"); break;
      case entry_kind::value: seen.push_back("value " + entry.key); break;
      case entry_kind::file: seen.push_back("file " + entry.text); break;
      case entry_kind::stub: seen.push_back("stub"); break;
      case entry_kind::unknown: seen.push_back("unknown " + entry.kind_text); break;
    }
  }
  std::vector<std::string> seen;
};

TEST(extract_archive, the_result_says_why_the_reading_stopped_and_the_listener_sees_verified_entries) {
  const struct {
    const char* name;
    std::string package;  // empty: no package at all
    bool destination_missing;
    extraction_stop stop;
    bool answer;
    const char* caption;  // of the one report, empty for none
    std::vector<std::string> seen;
  } cases[] = {
      {"the stub entry ends a complete archive",
       package_builder().stub(small_stub()).file("k", "p.exe", "MZ").record("x").record("other").value("a", "1")
           .tail().bytes(),
       false, extraction_stop::stub, true, "",
       {"archive found", "tail", "value a", "unknown other", "file p.exe", "stub"}},
      {"a damaged content: its entry is never seen",
       [] {
         package_builder b;
         b.stub(small_stub());
         damaged_file(b, "k", "p.exe", "MZ payload");
         return b.value("a", "1").tail().bytes();
       }(),
       false, extraction_stop::damaged, false, "", {"archive found", "tail", "value a"}},
      {"a damaged tail record: nothing is seen",
       package_builder().stub(small_stub()).value("a", "1").record(record_format::tail_marker, std::string(16, '\0'))
           .bytes(),
       false, extraction_stop::damaged, false, "", {"archive found"}},
      {"a record that cannot be read keeps the answer",
       package_builder().raw(pe_image::make()).record_with_length("key", 5000, md5("key").digest())
           .record(record_format::kind_value).tail().bytes(),
       false, extraction_stop::unreadable, true, "", {"archive found", "tail"}},
      {"a refused name: the entry is seen, then the report",
       package_builder().stub(small_stub()).file("k", "..\\p.exe", "MZ").tail().bytes(), false,
       extraction_stop::refused_name, false, messages::extract_failed_caption,
       {"archive found", "tail", "file ..\\p.exe"}},
      {"a file that cannot be created",
       package_builder().stub(small_stub()).file("k", "p.exe", "MZ").tail().bytes(), true,
       extraction_stop::file_failed, false, messages::extract_failed_caption, {"archive found", "tail", "file p.exe"}},
      {"no marker", sample_package::filler(70000, 4).replace(0, 0x400, pe_image::make()), false,
       extraction_stop::no_archive, false, messages::no_archive_caption, {"no archive"}},
      {"no package", "", false, extraction_stop::not_opened, false, messages::open_failed_caption, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_directory work;
    const std::string path = work.file("package.exe");
    if (!c.package.empty()) write_bytes(path, c.package);
    const std::string destination =
        scratch_directory::with_separator(c.destination_missing ? work.path() / "missing" : work.path());
    variable_table table = driver_table();
    recording_reporter reporter;
    listened listener;
    const extraction_result result =
        extract_archive(path, destination, table, reporter, system_output_files(), nullptr, &listener);
    EXPECT_EQ(result.stop, c.stop);
    EXPECT_EQ(result.accepted, c.answer);
    EXPECT_EQ(result.report ? result.report->caption : "", c.caption);
    EXPECT_EQ(reporter.reports.size(), result.report ? 1u : 0u);
    EXPECT_EQ(listener.seen, c.seen);
  }
}

TEST(extract_archive, an_archive_that_cannot_be_opened) {
  scratch_directory work;
  variable_table table = driver_table();
  recording_reporter reporter;
  const std::string path = work.file("absent.exe");
  EXPECT_FALSE(extract_archive(path, work.destination(), table, reporter, system_output_files()).accepted);
  EXPECT_EQ(reporter.reports, (std::vector<report>{{messages::open_failed_caption, path, file_not_found}}));
}

TEST(extract_archive, names_that_are_not_a_plain_file_in_the_destination_are_refused) {
  const std::vector<std::string> names = {
      "", ".", "..", "..\\evil.exe", "sub\\evil.exe", "../evil.exe", "/abs.exe", "C:evil.exe",
      "setup.exe:stream", std::string("setup.exe\0.txt", 14),
      // Devices, in any case and with any extension: the system opens the device instead.
      "NUL", "nul.txt", "Com1.tar.gz", "CON", "prn", "aux.dll", "LPT9", "lpt1.exe", "COM9", "conin$",
      "CONOUT$.log", "nul .txt", "COM\xb9.exe", "lpt\xb3",
      // Port 0, reserved by newer Windows releases like 1 to 9.
      "COM0", "com0.exe", "LPT0.txt", "Lpt0 .tar.gz",
      // Names the system would turn into another name: trailing dots and blanks are dropped.
      "setup.exe.", "setup.exe ", "...", " ",
      // Characters no Windows file name may hold.
      "setup\x01.exe", "tab\t.exe", "new\nline.exe", "\x1f", "a<b.exe", "a>b.exe", "a\"b.exe",
      "a|b.exe", "a?.exe", "*.exe"};
  for (const std::string& name : names) {
    SCOPED_TRACE("name \"" + name + "\"");
    scratch_directory work;
    const std::string path = work.file("package.exe");
    write_bytes(path, package_builder().stub(small_stub()).file("installer32", name, "MZ payload").tail().bytes());
    std::filesystem::create_directory(work.path() / "dest");
    const std::string destination = scratch_directory::with_separator(work.path() / "dest");

    variable_table table = driver_table();
    recording_reporter reporter;
    EXPECT_FALSE(extract_archive(path, destination, table, reporter, system_output_files()).accepted);
    EXPECT_EQ(reporter.reports,
              (std::vector<report>{{messages::extract_failed_caption, destination + name, invalid_name_error()}}));
    // Nothing was written, neither in the destination nor beside it.
    EXPECT_TRUE(directory_files(work.path() / "dest").empty());
    EXPECT_EQ(directory_files(work.path()).size(), 2u);  // the package and the destination
  }
}

// Names that only resemble refused ones are files like any other.
TEST(extract_archive, names_close_to_refused_ones_are_extracted) {
  const std::vector<std::string> names = {"CONSOLE.exe", "nul1.txt", "COM10.exe", "lpt.dll", "aux_x.txt", "con-in$",
                                          ".hidden", "a.b.c", "setup .exe", " lead.exe"};
  package_builder builder;
  builder.stub(small_stub());
  for (const std::string& name : names) builder.file("", name, "content of " + name);
  scratch_directory work;
  const std::string path = work.file("package.exe");
  write_bytes(path, builder.tail().bytes());
  std::filesystem::create_directory(work.path() / "dest");

  variable_table table = driver_table();
  recording_reporter reporter;
  EXPECT_TRUE(extract_archive(path, scratch_directory::with_separator(work.path() / "dest"), table, reporter,
                              system_output_files()).accepted);
  EXPECT_TRUE(reporter.reports.empty());
  std::map<std::string, std::string> expected;
  for (const std::string& name : names) expected[name] = "content of " + name;
  EXPECT_EQ(directory_files(work.path() / "dest"), expected);
}

// The machine's file system, noting what the extraction creates, writes and removes.
class noting_files : public output_file_system {
 public:
  explicit noting_files(output_file_system& files) : m_files(files) {}

  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override {
    plinth::result<std::unique_ptr<output_file>> file = m_files.create(path);
    if (!file) return file;
    created.push_back(path);
    return std::make_unique<counted>(std::move(*file), written[path]);
  }
  void remove(const std::string& path) override {
    removed.push_back(path);
    m_files.remove(path);
  }

  std::vector<std::string> created, removed;
  std::map<std::string, std::size_t> written;

 private:
  class counted : public output_file {
   public:
    counted(std::unique_ptr<output_file> file, std::size_t& count) : m_file(std::move(file)), m_count(count) {}
    plinth::result<void> write(const void* data, std::size_t size) override {
      m_count += size;
      return m_file->write(data, size);
    }
    plinth::result<void> finish() override { return m_file->finish(); }

   private:
    std::unique_ptr<output_file> m_file;
    std::size_t& m_count;
  };

  output_file_system& m_files;
};

// A content is written as it is read and digested, so damage far into it is found after much of
// it has been written: that file goes again, and what was read before it keeps its effect.
TEST(extract_archive, damage_in_the_middle_of_a_large_content_takes_its_file_away) {
  scratch_directory work;
  const std::string path = work.file("package.exe");
  const std::string payload = sample_package::filler(5 * 1024 * 1024 + 3, 6);
  package_builder b;
  b.stub(small_stub());
  damaged_file(b, "installer32", "setup.exe", payload);
  write_bytes(path, b.file("readme", "early.txt", "read before").value("late", "y").tail().bytes());

  held_output_files held;
  for (output_file_system* system : {&system_output_files(), static_cast<output_file_system*>(&held)}) {
    scratch_directory destination;
    noting_files files(*system);
    variable_table table = driver_table();
    recording_reporter reporter;
    EXPECT_FALSE(extract_archive(path, destination.destination(), table, reporter, files).accepted);
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_EQ(table.entries(), with_driver_values({{"late", "y"}, {"readme", "early.txt"}}));
    const std::string target = destination.destination() + "setup.exe";
    EXPECT_EQ(files.created, (std::vector<std::string>{destination.destination() + "early.txt", target}));
    EXPECT_EQ(files.removed, std::vector<std::string>{target});
    EXPECT_GT(files.written[target], payload.size() / 2);
    held.release();
    EXPECT_EQ(directory_files(destination.path()), (std::map<std::string, std::string>{{"early.txt", "read before"}}));
  }
}

// Output that takes the first `limit` bytes and then fails like a full disk.
class failing_files : public output_file_system {
 public:
  explicit failing_files(std::size_t limit) : m_limit(limit) {}

  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override {
    created.push_back(path);
    return std::make_unique<file>(*this);
  }
  void remove(const std::string& path) override { removed.push_back(path); }

  std::vector<std::string> created, removed;
  std::size_t written = 0;

 private:
  class file : public output_file {
   public:
    explicit file(failing_files& owner) : m_owner(owner) {}
    plinth::result<void> write(const void*, std::size_t size) override {
      if (m_owner.written + size > m_owner.m_limit) return plinth::failure{disk_full_error()};
      m_owner.written += size;
      return {};
    }

   private:
    failing_files& m_owner;
  };

  std::size_t m_limit;
};

TEST(extract_archive, a_failed_write_leaves_no_truncated_file) {
  scratch_directory work;
  const std::string path = work.file("package.exe");
  const std::string payload = sample_package::filler(3 * 1024 * 1024, 5);
  write_bytes(path, package_builder().stub(small_stub()).file("installer32", "setup.exe", payload)
                        .value("late", "y").tail().bytes());
  const std::string destination = work.destination();

  for (std::size_t limit : {std::size_t(0), std::size_t(1024 * 1024), payload.size() - 1}) {
    SCOPED_TRACE(limit);
    failing_files files(limit);
    variable_table table = driver_table();
    recording_reporter reporter;
    EXPECT_FALSE(extract_archive(path, destination, table, reporter, files).accepted);
    EXPECT_EQ(reporter.reports,
              (std::vector<report>{{messages::extract_failed_caption, destination + "setup.exe", disk_full_error()}}));
    EXPECT_EQ(files.created, std::vector<std::string>{destination + "setup.exe"});
    EXPECT_EQ(files.removed, files.created);
  }
}

// Files that take every byte and then cannot be kept, as when the held file system finds the
// name taken over between the writing and the holding.
class unkeepable_files : public output_file_system {
 public:
  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override {
    created.push_back(path);
    return std::make_unique<file>();
  }
  void remove(const std::string& path) override { removed.push_back(path); }

  std::vector<std::string> created, removed;

 private:
  class file : public output_file {
   public:
    plinth::result<void> write(const void*, std::size_t) override { return {}; }
    plinth::result<void> finish() override { return plinth::failure{invalid_data_error()}; }
  };
};

TEST(extract_archive, a_file_that_cannot_be_finished_is_taken_away_and_ends_the_reading) {
  scratch_directory work;
  const std::string path = work.file("package.exe");
  write_bytes(path, package_builder().stub(small_stub()).value("early", "x").file("k", "setup.exe", "MZ payload")
                        .value("late", "y").tail().bytes());
  const std::string destination = work.destination();
  unkeepable_files files;
  variable_table table = driver_table();
  recording_reporter reporter;
  EXPECT_FALSE(extract_archive(path, destination, table, reporter, files).accepted);
  EXPECT_EQ(reporter.reports,
            (std::vector<report>{{messages::extract_failed_caption, destination + "setup.exe", invalid_data_error()}}));
  EXPECT_EQ(files.removed, std::vector<std::string>{destination + "setup.exe"});
  EXPECT_EQ(table.entries(), with_driver_values({{"late", "y"}, {"k", "setup.exe"}}));
}

void set_last_error(os_error code) {
#ifdef _WIN32
  SetLastError(code);
#else
  errno = static_cast<int>(code);
#endif
}

// A search that examined every window in vain has no failed call of its own to name: the report
// carries the thread's last error as it stands. Read from memory, so no call changes it meanwhile.
TEST(extract_archive, no_marker_reports_the_last_error_as_it_stands) {
  for (const os_error code : {os_error(87), os_error(1234)}) {
    memory_input_file file(sample_package::filler(70000, 4).replace(0, 0x400, pe_image::make()));
    variable_table table = driver_table();
    recording_reporter reporter;
    set_last_error(code);
    EXPECT_FALSE(extract_archive(file, "package.exe", "dest/", table, reporter, system_output_files()).accepted);
    EXPECT_EQ(reporter.reports, (std::vector<report>{{messages::no_archive_caption, "package.exe", code}}));
  }
}

// Packages at and beyond the last size the reading addresses (4294967294 bytes), made sparse: a
// genuine package at the start, zeros, and at the end the archive the reading meets first. The
// stub entry's image is never read, so the zeros are never read either. Past 4 GiB a second
// complete package stands at offset 4 GiB, where a reading that lost the high bits of its
// positions would take its headers and archive for the file's own.
TEST(extract_archive, packages_from_4294967295_bytes_on_are_refused) {
  const std::string genuine = package_builder().stub(small_stub()).value("parameters", "genuine").tail().bytes();
  const std::string archive_end = package_builder().record("Kestor.exe").record(record_format::stub_key)
      .record(record_format::kind_stub).value("parameters", "at the end").tail().bytes();
  const std::string smuggled = package_builder().stub(small_stub()).value("parameters", "smuggled").tail().bytes();
  const struct {
    const char* name;
    std::uint64_t size;
    std::string end;  // the bytes that end the file
    bool answer;
  } cases[] = {
      {"4294967294 bytes", 4294967294u, archive_end, true},
      {"4294967295 bytes", 4294967295u, archive_end, false},
      {"4 GiB and a package", (std::uint64_t{1} << 32) + smuggled.size(), smuggled, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_directory work;
    const std::string path = work.file("package.exe");
    {
      std::ofstream out(path, std::ios::binary);
      out.write(genuine.data(), static_cast<std::streamsize>(genuine.size()));
      out.seekp(static_cast<std::streamoff>(c.size - c.end.size()));
      out.write(c.end.data(), static_cast<std::streamsize>(c.end.size()));
      ASSERT_TRUE(out.good());
    }
    ASSERT_EQ(std::filesystem::file_size(path), c.size);

    variable_table table = driver_table();
    recording_reporter reporter;
    EXPECT_EQ(extract_archive(path, work.destination(), table, reporter, system_output_files()).accepted, c.answer);
    if (c.answer) {
      EXPECT_EQ(table.entries(), with_driver_values({{"parameters", "at the end"}}));
      EXPECT_TRUE(reporter.reports.empty());
    } else {
      EXPECT_EQ(table.entries(), with_driver_values({}));
      ASSERT_EQ(reporter.reports.size(), 1u);
      EXPECT_EQ(reporter.reports[0].caption, messages::no_archive_caption);
      // A code that names the failure, not one that reads as success.
      EXPECT_NE(reporter.reports[0].code, 0u);
    }
    std::filesystem::remove(path);
  }
}

}  // namespace
