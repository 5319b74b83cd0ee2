#pragma once
// What the stub meets when it reads a package, for the packer's list command: the stub's own
// extraction runs over files that go nowhere, so that the listing, its verdict and the box it
// names are the stub's own answers. Entries are handed on one by one as they are read and texts
// are held in bounded memory, so that a reading takes little memory whatever the package holds.
#include <cstdint>
#include <optional>
#include <string>

#include "archive/extract_archive.hpp"
#include "archive/recorded_output_files.hpp"
#include "archive/signed_region.hpp"
#include "archive/variable_table.hpp"
#include "tools/certificate_table.hpp"
#include "tools/package_snapshot.hpp"

struct package_reading {
  extraction_result extraction;
  // With a certificate table in the signed region's headers, what the table holds.
  std::optional<certificate_table_contents> certificate_table;
  // What the extraction leaves for the launch: the values (texts held as above) and the stored
  // names of the files it writes.
  variable_table values;
  extracted_files files;
};

// Reads the package `snapshot` describes; texts longer than held_text_limit are held by their
// first bytes. Throws tool_error when the file changes while it is read.
package_reading read_package(const std::string& path, const package_snapshot& snapshot, extraction_listener& listener);

// Whether the file already carries an archive where the stub looks for one: the tail search in
// its signed part finds a marker, and the bytes around it form an intact tail record. `tail_end`
// receives where that record ends; `region`, what the image's headers say.
bool carries_archive(const std::string& path, signed_region& region, std::uint32_t& tail_end);
