#pragma once
// What a package's certificate table holds, for the packer's report. Signing writes one
// WIN_CERTIFICATE there: a 32-bit length, a revision and a type, then the signature (a DER-encoded
// PKCS #7 structure), padded with zeros to a multiple of 8 bytes. The signature covers neither
// the table nor its entry in the headers, so bytes beyond that were put there after signing.
#include <cstdint>
#include <optional>

#include "archive/input_file.hpp"
#include "archive/signed_region.hpp"

struct certificate_table_contents {
  bool signature_found = false;     // a WIN_CERTIFICATE whose DER signature fits the table
  std::uint32_t signature_end = 0;  // the file offset where the DER signature ends
  // Bytes of the table after the signature that signing never writes: all of them, unless they
  // are fewer than 8 zeros that pad the signature to a multiple of 8.
  std::uint64_t unsigned_bytes = 0;
  // A tail record among those bytes: where it ends. The stub never reads it.
  std::optional<std::uint32_t> tail_end;
};

// The file position is left anywhere.
certificate_table_contents inspect_certificate_table(input_file& file, const file_range& table);
