#pragma once
// Where a package's archive lies, found as the stub finds it: the image's headers say which part
// of the file its signature covers, and the tail search looks for the tail record's marker in
// that part alone, from its end. The stub's extraction and the packer's checks of a package all
// start here, so that they cannot disagree about where an archive is or why there is none.
#include <cstdint>

#include "archive/input_file.hpp"
#include "archive/os_error.hpp"
#include "archive/signed_region.hpp"

struct archive_location {
  signed_region region;        // what the headers say, whether it can be trusted or not
  bool found = false;          // the region can be trusted and holds a marker
  std::uint32_t tail_end = 0;  // found: where the tail record ends
  // Not found: the code a report names. Headers that cannot be trusted and a failed move or read
  // name their own; a search that examined every window in vain names the thread's last error as
  // it stood, as the stub always has.
  os_error error = 0;
};

// Reads the headers at the start of `file` and searches the part they vouch for. Found: `file`
// stands at the end of the tail record, where the walk over the entries begins, which has to read
// through a bounded_input_file ending at `region.end`. Not found: the file stands anywhere.
archive_location locate_archive(input_file& file);
