// Reading one record from its end: the three outcomes, the result flag, where the file is left,
// the same answers from the one-pass reading that digests and writes file contents, and texts
// held in part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/md5.hpp"
#include "archive/read_record.hpp"
#include "tests/archive/memory_input_file.hpp"
#include "tests/archive/package_builder.hpp"

namespace {

class memory_output_file : public output_file {
 public:
  plinth::result<void> write(const void* data, std::size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
    ++writes;
    return {};
  }
  std::string bytes;
  int writes = 0;
};

struct record_case {
  const char* name;
  std::string bytes;            // the record ends at the end of these bytes
  record_status status;
  std::string content;          // intact: the content read
};

std::string big_content() {
  std::string content(2 * 1024 * 1024 + 12345, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) >> 5);
  return content;
}

std::vector<record_case> record_cases() {
  const std::string before = "previous bytes";
  const std::string text = "ZEMPOSetup.exe";
  const std::string good_digest = md5(text).digest();
  std::string wrong_digest = good_digest;
  wrong_digest[15] = static_cast<char>(wrong_digest[15] ^ 1);
  const std::string zero_digest_text = "digest with zero";
  return {
      {"intact", package_builder().raw(before).record(text).bytes(), record_status::intact, text},
      {"empty content", package_builder().raw(before).record("").bytes(), record_status::intact, ""},
      {"record at the very start", package_builder().record(text).bytes(), record_status::intact, text},
      {"content larger than a block", package_builder().raw(before).record(big_content()).bytes(),
       record_status::intact, big_content()},
      {"one digest bit wrong", package_builder().raw(before).record(text, wrong_digest).bytes(),
       record_status::damaged, ""},
      {"length one too short", package_builder().raw(before).record_with_length(text, 13, good_digest).bytes(),
       record_status::damaged, ""},
      {"length reaching one byte before the start",
       package_builder().raw(before).record_with_length(text, static_cast<std::uint32_t>(before.size() + text.size() + 1),
                                                        good_digest).bytes(),
       record_status::unreadable, ""},
      // A naive negation of N + 4 in 32 bits turns these into moves forward.
      {"length 2^31 - 3", package_builder().raw(before).record_with_length(text, 0x7ffffffdu, good_digest).bytes(),
       record_status::unreadable, ""},
      {"length 2^32 - 8", package_builder().raw(before).record_with_length(text, 0xfffffff8u, good_digest).bytes(),
       record_status::unreadable, ""},
      {"length 2^31 - 4 in a small file",
       package_builder().raw(before).record_with_length(text, 0x7ffffffcu, good_digest).bytes(),
       record_status::unreadable, ""},
      {"shorter than a digest", std::string(15, 'x'), record_status::unreadable, ""},
      {"shorter than length and digest", std::string(19, 'x'), record_status::unreadable, ""},
  };
}

TEST(read_record, answers_and_result_flag) {
  for (const record_case& c : record_cases()) {
    SCOPED_TRACE(c.name);
    const std::uint32_t end = static_cast<std::uint32_t>(c.bytes.size());
    for (bool flag_before : {true, false}) {
      memory_input_file file(c.bytes);
      ASSERT_TRUE(file.move(0, input_file::origin::end));
      std::string content = "old";
      bool result = flag_before;
      const bool read = read_record(file, content, result);
      EXPECT_EQ(read, c.status == record_status::intact);
      switch (c.status) {
        case record_status::intact:
          EXPECT_EQ(content, c.content);
          EXPECT_EQ(result, flag_before);  // success does not set the flag
          EXPECT_EQ(file.position(), end - 20 - c.content.size());
          break;
        case record_status::damaged:
          EXPECT_FALSE(result);
          break;
        case record_status::unreadable:
          EXPECT_EQ(result, flag_before);
          break;
      }
    }
  }
}

TEST(read_record, one_pass_reading_agrees_with_reading_whole) {
  for (const record_case& c : record_cases()) {
    SCOPED_TRACE(c.name);
    memory_input_file file(c.bytes);
    ASSERT_TRUE(file.move(0, input_file::origin::end));
    located_record record;
    const bool located = locate_record(file, record);
    if (!located) {
      EXPECT_EQ(c.status, record_status::unreadable);
      continue;
    }
    const std::uint32_t start = record.span.position;
    EXPECT_EQ(file.position(), start);

    memory_output_file out;
    const content_reading reading = read_content(file, record, &out);
    ASSERT_EQ(reading.status, c.status);
    EXPECT_TRUE(reading.written);
    // Every byte went out, once, whether or not the digest matched afterwards.
    EXPECT_EQ(out.bytes.size(), record.span.size);
    EXPECT_EQ(file.bytes_read(), 20u + record.span.size);
    if (c.status != record_status::intact) continue;
    EXPECT_EQ(start, c.bytes.size() - 20 - c.content.size());
    EXPECT_TRUE(out.bytes == c.content);
    EXPECT_EQ(file.position(), start);
    // Contents go through in pieces: memory does not grow with the record.
    if (c.content.size() > (1u << 20)) {
      EXPECT_GT(out.writes, 1);
    }
  }
}

// An output whose first write fails and whose later ones would succeed, as after a passing
// fault: had the reading gone on writing, the file would lack a block and still look complete.
class failing_once_output : public output_file {
 public:
  plinth::result<void> write(const void*, std::size_t) override {
    if (++writes > 1) return {};
    return plinth::failure{28};
  }
  int writes = 0;
};

TEST(read_record, a_failed_write_ends_the_writing_of_that_content) {
  const std::string content = big_content();  // three blocks
  memory_input_file file(package_builder().record(content).bytes());
  ASSERT_TRUE(file.move(0, input_file::origin::end));
  located_record record;
  ASSERT_TRUE(locate_record(file, record));
  failing_once_output out;
  const content_reading reading = read_content(file, record, &out);
  EXPECT_EQ(reading.status, record_status::intact);  // the reading itself goes on to the end
  EXPECT_FALSE(reading.written);
  EXPECT_EQ(reading.written.error(), 28u);
  EXPECT_EQ(out.writes, 1);
}

// A text longer than the limit keeps its first bytes; its length and digest tell the rest, and
// damage beyond the kept bytes is still found.
TEST(read_record, texts_beyond_a_limit_are_held_in_part) {
  const std::string text = big_content();
  std::string damaged = text;
  damaged[text.size() - 3] = static_cast<char>(damaged[text.size() - 3] ^ 1);
  const struct {
    const char* name;
    std::string bytes;
    std::uint32_t limit;
    record_status status;
    std::string held;
  } cases[] = {
      {"within the limit", package_builder().record(text).bytes(), static_cast<std::uint32_t>(text.size()),
       record_status::intact, text},
      {"beyond the limit", package_builder().record(text).bytes(), 100, record_status::intact, text.substr(0, 100)},
      {"damaged beyond the kept bytes", package_builder().record(damaged, md5(text).digest()).bytes(), 100,
       record_status::damaged, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memory_input_file file(c.bytes);
    ASSERT_TRUE(file.move(0, input_file::origin::end));
    std::string held = "old";
    text_extent extent;
    ASSERT_EQ(load_text(file, c.limit, held, extent), c.status);
    EXPECT_EQ(extent.size, text.size());
    EXPECT_TRUE(extent.digest == md5(text).digest());
    if (c.status != record_status::intact) continue;
    EXPECT_TRUE(held == c.held);
    EXPECT_EQ(file.position(), 0u);
  }
}

}  // namespace
