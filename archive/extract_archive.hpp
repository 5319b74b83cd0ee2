#pragma once
// Extraction of the chunked archive appended to a package: every file entry is written into the
// destination directory, every value entry (and the key of every file entry) is put into the
// variable table without replacing a key already present. The answer is true only for a
// complete, intact archive whose files could all be written; failures are reported through the
// caller's failure_reporter (the stub's shows message boxes, none when silent) and come back in
// the result, never by an exception. `destination` ends with the path separator; stored file
// names are appended to it directly.
#include <map>
#include <optional>
#include <string>

#include "archive/archive_walk.hpp"
#include "archive/failure_reporter.hpp"
#include "archive/input_file.hpp"
#include "archive/locate_archive.hpp"
#include "archive/output_file.hpp"
#include "archive/read_record.hpp"

class variable_table;

// Texts in bounded memory, for the packer: a key, value or file name longer than `limit` bytes
// is held, and put into the table, as its first `limit` bytes (load_text). Each pair put into the
// table with such a text is noted under its key as the table holds it.
struct text_bound {
  explicit text_bound(std::uint32_t bytes) : limit(bytes) {}
  struct cut_pair {
    text_extent key, value;  // the whole key and value; either or both were cut
  };
  std::uint32_t limit;
  std::map<std::string, cut_pair> cut;
};

// Why an extraction ended.
enum class extraction_stop {
  not_opened,    // the package could not be opened
  no_archive,    // none where the stub looks (see locate_archive)
  stub,          // the stub entry ended the archive
  unreadable,    // a record could not be read; the result flag stands as it was
  damaged,       // a record failed its digest
  refused_name,  // a file's stored name is no plain name in the destination
  file_failed,   // a file could not be created, written or kept
};

// What the extraction reported: a caption (resources/messages.hpp), the path concerned, the code.
struct extraction_report {
  std::string caption;
  std::string path;
  os_error error = 0;
};

struct extraction_result {
  bool accepted = false;   // the stub's answer: a complete, intact archive, every file written
  extraction_stop stop = extraction_stop::not_opened;
  archive_location location;  // an opened package: where its archive is, or why there is none
  walk_outcome walk;          // a found archive: how the walk ended and the entry it ended in
  // The failure reported through the caller's failure_reporter, if any: every report ends the
  // extraction, so there is at most one.
  std::optional<extraction_report> report;
};

// Sees what the extraction reads, as it reads it (the packer's listing).
class extraction_listener {
 public:
  virtual ~extraction_listener() = default;
  // The package is open and its archive looked for, found or not; before the first entry is read.
  virtual void on_archive(const archive_location& location) = 0;
  // Each entry in reading order once its records, a file's content included, are verified, and
  // before its value is put into the table or its file kept.
  virtual void on_entry(const archive_entry& entry) = 0;
};

// The reporting and the written files are in the caller's hands (the stub's message boxes and
// work directory, the packer's output and its directory or nothing), and optionally texts held in
// bounded memory and a listener.
extraction_result extract_archive(const std::string& archive_path, const std::string& destination,
                                  variable_table& table, failure_reporter& reporter, output_file_system& files,
                                  text_bound* bound = nullptr, extraction_listener* listener = nullptr);

// The answer for a package that could not be opened, reported as the extraction reports it: for
// callers that open the package themselves.
extraction_result unopened_package(const std::string& archive_path, os_error error, failure_reporter& reporter);

// From an archive already open; `archive_path` only names it in reports.
extraction_result extract_archive(input_file& archive, const std::string& archive_path,
                                  const std::string& destination, variable_table& table,
                                  failure_reporter& reporter, output_file_system& files,
                                  text_bound* bound = nullptr, extraction_listener* listener = nullptr);
