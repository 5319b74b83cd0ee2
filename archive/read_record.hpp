#pragma once
// Reading one record of the chunked archive from its end: content, 32-bit length and MD5 digest.
// Every function here starts with the file standing at the end of the record and, when the
// record is intact, leaves it at the record's start, which is the end of the previous record.
#include <cstdint>
#include <limits>
#include <string>

#include "archive/input_file.hpp"
#include "archive/output_file.hpp"

// Where a record's content stands in the archive.
struct record_span {
  std::uint32_t position = 0;  // the content's first byte, which is the record's start
  std::uint32_t size = 0;
};

enum class record_status {
  intact,      // read, and its digest matches
  damaged,     // read, and its digest does not match
  unreadable,  // a move or read failed: for instance the content would begin before the file
};

// A record found from its end whose content has not been read yet.
struct located_record {
  record_span span;
  std::string stored_digest;  // the 16 bytes the content's digest must equal
};

// How a content read in one pass went.
struct content_reading {
  record_status status = record_status::unreadable;
  // Every block reached the output (when there was one), or the first failed write's code.
  plinth::result<void> written;
};

// What is known of a text record held only in part (see load_text).
struct text_extent {
  std::uint32_t size = 0;    // the whole text's length
  std::string digest;        // its stored digest, which it was verified against
};

// Whether a text is held only in part.
inline bool is_cut(const std::string& held, const text_extent& extent) { return held.size() < extent.size; }

// Reads the record into `content` (replacing what it held) and verifies it. A digest mismatch
// clears `result` and answers false; a failed move or read answers false and leaves `result`
// alone.
bool read_record(input_file& file, std::string& content, bool& result);

// The same reading, reporting which of the three outcomes it was. `content` holds the record's
// bytes only when intact.
record_status load_record(input_file& file, std::string& content);

// Texts of any length in bounded memory: a record of at most `limit` bytes is read whole into
// `held`; of a longer one `held` keeps the first `limit` bytes while the rest only passes through
// the digest. `extent` receives the whole length and the stored digest.
constexpr std::uint32_t whole_texts = std::numeric_limits<std::uint32_t>::max();
record_status load_text(input_file& file, std::uint32_t limit, std::string& held, text_extent& extent);

// Reads a record's length and digest and moves to the start of its content, where nothing has
// been read yet. False when a move or read fails: the content would begin before the start of the
// file, or the record lies (partly) beyond its end.
bool locate_record(input_file& file, located_record& record);

// Reads a located content once from its start, in blocks, each block going to the digest and, when
// `out` is given, to `out`. A failed write ends the writing but not the reading, so the answer
// still tells whether the record is intact. The file is left at the content's start when intact.
content_reading read_content(input_file& file, const located_record& record, output_file* out);
