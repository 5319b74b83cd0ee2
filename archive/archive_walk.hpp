#pragma once
// The walk over the entries of a chunked archive, from the tail record towards the start of the
// package, as the stub does it. Texts are verified before an observer sees them; a file's content
// is read once, by the observer or else by the walk, and verified as it is read. The extraction,
// the packer's listing and its extraction all observe this one walk.
#include <cstdint>
#include <optional>
#include <string>

#include "archive/input_file.hpp"
#include "archive/read_record.hpp"

enum class entry_kind { tail, value, file, stub, unknown };

struct archive_entry {
  entry_kind kind = entry_kind::unknown;
  std::string kind_text;   // the kind record's content as stored
  std::string key;         // empty for the tail record
  std::string text;        // the value of a value entry, the stored name of a file entry
  // The whole lengths and stored digests of the three texts (value_extent: of `text`). A walk with a text limit holds
  // only the first bytes of a longer text in the string above.
  text_extent kind_extent, key_extent, value_extent;
  std::uint32_t end = 0;   // the position where the entry's kind record ends
  std::uint32_t start = 0; // where the walk stands after the entry (the first record not read)
  // File entries: where the content stands in the archive. Other entries: the last record read
  // (the tail record, the value, the key).
  record_span content;
};

// Which record of an entry the walk was reading when it stopped.
enum class record_role { kind, key, value, name, content };

enum class walk_stop {
  stub,        // a "stub" entry ended the archive
  unreadable,  // a record could not be read; the result flag is left as it was
  damaged,     // a record failed its digest; the result flag is false
  observer,    // the observer asked to stop
};

struct walk_outcome {
  bool result = false;          // the result flag when the walk stopped
  walk_stop stop = walk_stop::unreadable;
  record_role role = record_role::kind;  // unreadable / damaged: the record concerned
  std::uint32_t position = 0;   // unreadable / damaged: the end of that record
  archive_entry entry;          // the entry being read when the walk stopped, as far as read
};

// A file entry's content as the walk offers it to its observer: found, not yet read.
class entry_content {
 public:
  entry_content(input_file& archive, const located_record& record) : m_archive(&archive), m_record(record) {}
  // Other entries have none.
  entry_content() = default;

  bool present() const { return m_archive != nullptr; }
  bool was_read() const { return m_reading.has_value(); }

  // Reads the content in one pass, feeding its digest and `out` (when given) block by block; see
  // read_content. Only the first call reads: later ones answer what it found. Whatever `out`
  // received is unverified until the answer says intact.
  const content_reading& read(output_file* out);

 private:
  input_file* m_archive = nullptr;
  located_record m_record;
  std::optional<content_reading> m_reading;
};

class archive_observer {
 public:
  virtual ~archive_observer() = default;

  // Each entry in reading order, once its texts are verified: the tail record (each marker
  // record in kind position), value and file entries, the stub entry, and entries of unknown kind
  // (a kind and a key record). A file entry's content is read through `content`: if the observer
  // does not read it, the walk does, after this call, unless the call answered false. A content
  // that turns out damaged or unreadable ends the walk as such, whatever the answer. Returning
  // false ends the walk with walk_stop::observer.
  virtual bool on_entry(const archive_entry& entry, entry_content& content) = 0;
};

// Walks from the current position, which must be the end of the tail record (find_archive_tail).
// The result flag starts false and becomes true at each intact marker record. Texts longer than
// `text_limit` bytes are held by their first `text_limit` bytes only (see load_text).
walk_outcome walk_archive(input_file& archive, archive_observer& observer, std::uint32_t text_limit = whole_texts);
