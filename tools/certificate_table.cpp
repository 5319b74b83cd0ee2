#include "tools/certificate_table.hpp"

#include <algorithm>
#include <boost/endian/conversion.hpp>
#include <string>

#include "archive/bounded_input_file.hpp"
#include "archive/read_record.hpp"
#include "archive/record_format.hpp"
#include "archive/tail_search.hpp"

namespace {

constexpr std::uint32_t certificate_header_size = 8;  // dwLength, wRevision, wCertificateType
constexpr std::uint32_t alignment = 8;

bool read_at(input_file& file, std::uint32_t position, unsigned char* buffer, std::uint32_t size) {
  return move_to(file, position) && file.read(buffer, size);
}

// The size of the DER element at `position` with its identifier and length octets; none for an
// element that is not a definite-length SEQUENCE.
std::optional<std::uint64_t> der_sequence_size(input_file& file, std::uint32_t position) {
  unsigned char head[6];
  if (!read_at(file, position, head, 2) || head[0] != 0x30) return std::nullopt;
  if (head[1] < 0x80) return std::uint64_t{2} + head[1];
  const unsigned octets = head[1] & 0x7f;
  if (octets == 0 || octets > 4 || !file.read(head + 2, octets)) return std::nullopt;
  std::uint64_t length = 0;
  for (unsigned i = 0; i < octets; ++i) length = (length << 8) | head[2 + i];
  return 2 + octets + length;
}

bool all_zero(input_file& file, std::uint32_t position, std::uint32_t size) {
  unsigned char bytes[alignment];
  if (!read_at(file, position, bytes, size)) return false;
  return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

}  // namespace

certificate_table_contents inspect_certificate_table(input_file& file, const file_range& table) {
  certificate_table_contents contents;
  std::uint64_t signature_end = table.offset;
  if (table.size > certificate_header_size) {
    const auto size = der_sequence_size(file, table.offset + certificate_header_size);
    if (size && table.offset + certificate_header_size + *size <= table.end()) {
      contents.signature_found = true;
      signature_end = table.offset + certificate_header_size + *size;
    }
  }
  contents.signature_end = static_cast<std::uint32_t>(signature_end);
  const std::uint64_t after = table.end() - signature_end;
  const std::uint64_t padding = (alignment - (signature_end - table.offset) % alignment) % alignment;
  const bool only_padding = contents.signature_found && after <= padding &&
                            all_zero(file, contents.signature_end, static_cast<std::uint32_t>(after));
  contents.unsigned_bytes = only_padding ? 0 : after;

  if (contents.unsigned_bytes > 0) {
    // A whole archive may have been put there; name its tail record if it has an intact one.
    bounded_input_file table_part(file, static_cast<std::uint32_t>(table.end()));
    std::string marker;
    const tail_search_result tail = find_archive_tail(table_part, contents.signature_end);
    if (tail.found && load_record(table_part, marker) == record_status::intact &&
        marker == std::string(record_format::tail_marker, record_format::tail_marker_size))
      contents.tail_end = tail.end;
  }
  return contents;
}
