#include "archive/read_record.hpp"

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "archive/md5.hpp"
#include "archive/record_format.hpp"

namespace {

// Contents are digested and written in pieces of this size, so that memory stays small whatever
// a record holds.
constexpr std::uint32_t block_size = 1u << 20;

// After a successful check the file goes back to the content's start, the end of the previous
// record.
record_status back_to_start(input_file& file, std::uint32_t size) {
  return file.move(-static_cast<std::int32_t>(size), input_file::origin::current) ? record_status::intact
                                                                                  : record_status::unreadable;
}

// Keeps the first bytes of what is written to it and lets the rest go.
class prefix_keeper : public output_file {
 public:
  prefix_keeper(std::string& held, std::uint32_t limit) : m_held(held), m_limit(limit) {}

  plinth::result<void> write(const void* data, std::size_t size) override {
    const std::size_t room = m_limit - m_held.size();
    m_held.append(static_cast<const char*>(data), std::min(size, room));
    return {};
  }

 private:
  std::string& m_held;
  std::uint32_t m_limit;
};

}  // namespace

bool locate_record(input_file& file, located_record& record) {
  const auto digest_size = static_cast<std::int32_t>(record_format::digest_size);
  const auto overhead = static_cast<std::int32_t>(record_format::overhead);
  char digest[record_format::digest_size];
  unsigned char length[record_format::length_size];
  if (!file.move(-digest_size, input_file::origin::current) || !file.read(digest, sizeof digest))
    return false;
  if (!file.move(-overhead, input_file::origin::current) || !file.read(length, sizeof length))
    return false;
  record.stored_digest.assign(digest, sizeof digest);
  const std::uint32_t size = boost::endian::load_little_u32(length);
  // The content starts N + 4 bytes back. No package holds a content longer than 2^31 - 4 bytes,
  // the longest a signed 32-bit move can step over; a longer stored length is damage and must not
  // be turned into a move forward by wrapping around.
  const std::uint64_t back = static_cast<std::uint64_t>(size) + record_format::length_size;
  if (back > static_cast<std::uint64_t>(record_format::max_content_length) + record_format::length_size)
    return false;
  if (!file.move(static_cast<std::int32_t>(-static_cast<std::int64_t>(back)), input_file::origin::current))
    return false;
  record.span = record_span{file.position(), size};
  return true;
}

content_reading read_content(input_file& file, const located_record& record, output_file* out) {
  content_reading reading;
  std::vector<char> buffer;
  try {
    buffer.resize(std::min(record.span.size, block_size));
  } catch (const std::bad_alloc&) {
    return reading;
  }
  if (!move_to(file, record.span.position)) return reading;
  md5 digest;
  for (std::uint32_t left = record.span.size; left > 0;) {
    const std::uint32_t piece = std::min(left, block_size);
    if (!file.read(buffer.data(), piece)) return reading;
    digest.update(buffer.data(), piece);
    if (out && reading.written) reading.written = out->write(buffer.data(), piece);
    left -= piece;
  }
  if (digest.digest() != record.stored_digest) {
    reading.status = record_status::damaged;
    return reading;
  }
  reading.status = back_to_start(file, record.span.size);
  return reading;
}

record_status load_text(input_file& file, std::uint32_t limit, std::string& held, text_extent& extent) {
  located_record record;
  if (!locate_record(file, record)) return record_status::unreadable;
  const std::uint32_t size = record.span.size;
  extent = text_extent{size, record.stored_digest};
  if (size > limit) {
    held.clear();
    prefix_keeper keeper(held, limit);
    return read_content(file, record, &keeper).status;
  }
  // The move to the content's start has succeeded, so the N bytes lie inside the file: a damaged
  // length cannot ask for more memory than the package holds. What the machine cannot give is
  // a record that cannot be read, not an exception out of the extraction.
  try {
    held.resize(size);
  } catch (const std::bad_alloc&) {
    return record_status::unreadable;
  } catch (const std::length_error&) {
    return record_status::unreadable;
  }
  if (!file.read(&held[0], size)) return record_status::unreadable;
  if (md5(held).digest() != record.stored_digest) return record_status::damaged;
  return back_to_start(file, size);
}

record_status load_record(input_file& file, std::string& content) {
  text_extent extent;
  return load_text(file, whole_texts, content, extent);
}

bool read_record(input_file& file, std::string& content, bool& result) {
  switch (load_record(file, content)) {
    case record_status::intact:
      return true;
    case record_status::damaged:
      result = false;
      return false;
    case record_status::unreadable:
      break;
  }
  return false;
}
