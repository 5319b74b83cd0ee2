#pragma once
// Finding the archive from the end of the package: the tail record's marker text nearest the end
// of the file, at least 23 bytes in, not ending at the very last byte.
#include "archive/input_file.hpp"

struct tail_search_result {
  bool found = false;
  // Found: where the tail record ends (22 marker bytes, then 20 bytes of length and digest,
  // wherever those lie); the file stands there.
  std::uint32_t end = 0;
  // Not found: the code of the move or read that failed; 0 when every window was examined and
  // none held the marker. The file stands anywhere.
  os_error error = 0;
};

// `from`: windows that start before this offset are not examined (the packer looks for a tail
// record only among bytes it already knows to lie after the archive).
tail_search_result find_archive_tail(input_file& file, std::uint32_t from = 0);
