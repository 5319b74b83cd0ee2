// Where the walk stops and which record it names: the packer's listing tells its users the role
// and the end of the record that could not be read or failed its digest, so a wrong one sends them
// to the wrong bytes.
#include "archive/archive_walk.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/md5.hpp"
#include "archive/record_format.hpp"
#include "tests/archive/memory_input_file.hpp"
#include "tests/archive/package_builder.hpp"
#include "tests/archive/pe_image.hpp"

namespace {

class kinds_seen : public archive_observer {
 public:
  bool on_entry(const archive_entry& entry, entry_content&) override {
    kinds.push_back(entry.kind);
    return true;
  }
  std::vector<entry_kind> kinds;
};

std::string flipped(std::string digest) {
  digest[0] = static_cast<char>(digest[0] ^ 1);
  return digest;
}

struct stop_case {
  const char* name;
  // Writes the entry the walk stops in, after an image and a value entry; returns where the
  // record the walk must name ends.
  std::function<std::size_t(package_builder&)> entry;
  walk_stop stop;
  record_role role;
  bool result;
  bool file_met = false;  // the file entry reached the observer before its content was read
};

TEST(archive_walk, names_the_record_it_stops_at) {
  const std::string content = "MZ payload";
  const std::uint32_t beyond_start = 100000;  // a length reaching before the start of the file
  const stop_case cases[] = {
      {"a content whose length reaches before the start",
       [&](package_builder& b) {
         b.record_with_length(content, beyond_start, md5(content).digest());
         const std::size_t end = b.bytes().size();
         b.record("setup.exe").record("k").record(record_format::kind_file);
         return end;
       },
       walk_stop::unreadable, record_role::content, true},
      {"a damaged content",
       [&](package_builder& b) {
         b.record(content, flipped(md5(content).digest()));
         const std::size_t end = b.bytes().size();
         b.record("setup.exe").record("k").record(record_format::kind_file);
         return end;
       },
       walk_stop::damaged, record_role::content, false, true},
      {"a damaged name",
       [&](package_builder& b) {
         b.record(content).record("setup.exe", flipped(md5("setup.exe").digest()));
         const std::size_t end = b.bytes().size();
         b.record("k").record(record_format::kind_file);
         return end;
       },
       walk_stop::damaged, record_role::name, false},
      {"a value whose length reaches before the start",
       [&](package_builder& b) {
         b.record_with_length("v", beyond_start, md5("v").digest());
         const std::size_t end = b.bytes().size();
         b.record("k").record(record_format::kind_value);
         return end;
       },
       walk_stop::unreadable, record_role::value, true},
      {"a damaged key",
       [&](package_builder& b) {
         b.record("v").record("k", flipped(md5("k").digest()));
         const std::size_t end = b.bytes().size();
         b.record(record_format::kind_value);
         return end;
       },
       walk_stop::damaged, record_role::key, false},
      {"a damaged kind",
       [&](package_builder& b) {
         b.record("v").record("k").record(record_format::kind_value, flipped(md5(record_format::kind_value).digest()));
         return b.bytes().size();
       },
       walk_stop::damaged, record_role::kind, false},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    package_builder builder;
    builder.raw(pe_image::make()).value("first", "1");
    const std::size_t named_end = c.entry(builder);
    builder.value("last", "2").tail();
    memory_input_file file(builder.bytes());
    ASSERT_TRUE(file.move(0, input_file::origin::end));

    kinds_seen observer;
    const walk_outcome outcome = walk_archive(file, observer);
    EXPECT_EQ(outcome.stop, c.stop);
    EXPECT_EQ(outcome.role, c.role);
    EXPECT_EQ(outcome.position, named_end);
    EXPECT_EQ(outcome.result, c.result);
    // The tail and the value after the broken entry were met; nothing before it.
    std::vector<entry_kind> met = {entry_kind::tail, entry_kind::value};
    if (c.file_met) met.push_back(entry_kind::file);
    EXPECT_EQ(observer.kinds, met);
  }
}

}  // namespace
