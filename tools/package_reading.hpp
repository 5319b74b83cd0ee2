#pragma once
// What the stub meets when it reads a package, entry by entry, for the packer's list command. The
// reading is the stub's own: the same file layer, tail search and entry walk; only nothing is
// written. Entries are handed on one by one as they are read and texts are held in bounded
// memory, so that a reading takes little memory whatever the package holds.
#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive_walk.hpp"
#include "archive/os_error.hpp"
#include "archive/recorded_output_files.hpp"
#include "archive/signed_region.hpp"
#include "archive/variable_table.hpp"
#include "tools/certificate_table.hpp"

struct package_reading {
  std::uint64_t size = 0;         // of the whole package file
  bool opened = false;
  bool tail_found = false;
  os_error error = 0;             // why the open, the headers or the tail search failed
  // The part of the file the signature covers, where the stub looks for the archive; with a
  // certificate table, what the table holds.
  signed_region region;
  std::optional<certificate_table_contents> certificate_table;
  std::uint32_t tail_end = 0;     // where the archive's tail record ends
  std::uint64_t entries = 0;      // how many entries the walk handed on
  walk_outcome outcome;
  // The walk was stopped at a file entry whose name the stub refuses to create.
  bool name_refused = false;
  std::string refused_name;       // that name, as held
  // What the extraction leaves for the launch: the values (texts held as above) and the stored
  // names of the files it writes.
  variable_table values;
  extracted_files files;

  // Whether the stub's extraction answers true (the files it writes aside).
  bool accepted() const {
    return tail_found && outcome.stop != walk_stop::observer && outcome.result;
  }
  // The caption of the box the stub's extraction shows for this package, empty when none.
  std::string failure_caption() const;
};

// Receives what the reading finds while it reads.
class package_listener {
 public:
  virtual ~package_listener() = default;
  // The headers and the tail search are done; everything but the entries and the outcome is set.
  virtual void on_start(const package_reading& reading) = 0;
  // Each verified entry in reading order.
  virtual void on_entry(const archive_entry& entry) = 0;
};

// Texts longer than held_text_limit are held by their first bytes. Throws tool_error when the
// path is no regular file or the file changes while it is read.
package_reading read_package(const std::string& path, package_listener& listener);

// Whether the file already carries an archive where the stub looks for one: the tail search in
// its signed part finds a marker, and the bytes around it form an intact tail record. `tail_end`
// receives where that record ends; `region`, what the image's headers say.
bool carries_archive(const std::string& path, signed_region& region, std::uint32_t& tail_end);
