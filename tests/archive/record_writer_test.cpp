// The writer's size guard at its exact bound. Readers address a package with 32-bit positions and
// refuse position 4294967295, so the last package they read is 4294967294 bytes long. A sink that
// only counts stands in for the package, starting near the bound, so nothing of 4 GiB is written
// or digested.
#include "archive/record_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// Keeps no bytes; its position is where a file already holding `start` bytes stands after them.
class counting_buffer : public std::streambuf {
 public:
  explicit counting_buffer(std::uint64_t start) : m_position(start) {}
  std::uint64_t position() const { return m_position; }

 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override {
    m_position += static_cast<std::uint64_t>(count);
    return count;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++m_position;
    return traits_type::not_eof(c);
  }
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
    if (offset != 0 || direction != std::ios_base::cur) return pos_type(off_type(-1));
    return pos_type(static_cast<off_type>(m_position));
  }

 private:
  std::uint64_t m_position;
};

constexpr std::uint64_t last_readable_end = 4294967294u;  // the largest package a reader accepts

TEST(record_writer, a_package_ends_at_4294967294_bytes_at_most) {
  const struct {
    const char* name;
    std::uint64_t start;    // where the package stands before the record
    std::size_t content;    // the record's content size (20 bytes of length and digest follow)
    bool streamed;
    bool accepted;
  } cases[] = {
      {"ending one byte before the bound", last_readable_end - 30, 10, false, true},
      {"ending at the bound", last_readable_end + 1 - 30, 10, false, false},
      {"streamed, ending one byte before the bound", last_readable_end - 30, 10, true, true},
      {"streamed, ending at the bound", last_readable_end + 1 - 30, 10, true, false},
      // The content fits; only its length and digest would cross.
      {"length and digest crossing", last_readable_end - 15, 10, false, false},
      {"an empty record ending at the bound", last_readable_end + 1 - 20, 0, false, false},
      {"an empty record ending before it", last_readable_end - 20, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    counting_buffer sink(c.start);
    std::ostream out(&sink);
    record_writer writer(out);
    EXPECT_EQ(writer.size(), c.start);
    const std::string content(c.content, 'c');
    std::istringstream in(content);
    try {
      if (c.streamed) {
        writer.write_record(in);
      } else {
        writer.write_record(content);
      }
      EXPECT_TRUE(c.accepted);
      EXPECT_EQ(writer.size(), c.start + c.content + 20);
    } catch (const record_writer::error& e) {
      EXPECT_FALSE(c.accepted) << e.what();
      EXPECT_NE(std::string(e.what()).find("4294967295 bytes"), std::string::npos) << e.what();
    }
    // Whatever happened, no byte went to a position a reader cannot address.
    EXPECT_LE(sink.position(), last_readable_end);
  }
}

}  // namespace
