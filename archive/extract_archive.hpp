#pragma once
// Extraction of the chunked archive appended to a package: every file entry is written into the
// destination directory, every value entry (and the key of every file entry) is put into the
// variable table without replacing a key already present. The answer is true only for a
// complete, intact archive whose files could all be written; failures are reported through the
// caller's failure_reporter (the stub's shows message boxes, none when silent), never by an
// exception. `destination` ends with the path separator; stored file names are appended to it
// directly.
#include <map>
#include <string>

#include "archive/failure_reporter.hpp"
#include "archive/input_file.hpp"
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

// The same with the reporting and the written files in the caller's hands (the packer), and
// optionally texts held in bounded memory.
bool extract_archive(const std::string& archive_path, const std::string& destination,
                     variable_table& table, failure_reporter& reporter, output_file_system& files,
                     text_bound* bound = nullptr);

// From an archive already open; `archive_path` only names it in reports.
bool extract_archive(input_file& archive, const std::string& archive_path,
                     const std::string& destination, variable_table& table,
                     failure_reporter& reporter, output_file_system& files, text_bound* bound = nullptr);
