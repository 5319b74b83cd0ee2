#pragma once
// The part of a package that its code signature vouches for.
//
// Signing appends a certificate table after everything else in the file and names it in the
// image's headers (the security entry of the optional header's data directory). The signature's
// digest covers neither that entry nor the table, so anyone can grow the table and put bytes of
// their own into it without the signature noticing. The archive is therefore looked for only
// before the table: what lies at or after its offset never steers a run.
#include <cstdint>
#include <optional>

#include "archive/input_file.hpp"
#include "archive/os_error.hpp"

struct file_range {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;

  std::uint64_t end() const { return static_cast<std::uint64_t>(offset) + size; }
};

// Why the headers give no region that can be trusted.
enum class region_fault {
  none,
  unreadable_headers,   // the file is too short for the headers it announces, or a read failed
  not_an_image,         // no MS-DOS header, no "PE\0\0", an unknown optional header
  table_inside_image,   // the table would begin before the end of the headers or a section
  table_beyond_end,     // the table would begin or end beyond the end of the file
};

struct signed_region {
  region_fault fault = region_fault::none;
  os_error error = 0;            // with a fault: the code to report it with
  std::uint32_t file_size = 0;
  std::uint32_t image_end = 0;   // where the headers and the sections' raw data end
  // The archive lies before this offset: the certificate table's offset in a signed package,
  // the size of the file otherwise.
  std::uint32_t end = 0;
  std::optional<file_range> certificate_table;

  bool trusted() const { return fault == region_fault::none; }
};

// Reads the image headers at the start of `file`. The file position is left anywhere.
signed_region find_signed_region(input_file& file);

// A short English description of a fault, for the packer's messages.
const char* describe(region_fault fault);
