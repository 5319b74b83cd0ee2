#include "archive/signed_region.hpp"

#include <algorithm>
#include <boost/endian/conversion.hpp>
#include <vector>

namespace {

using boost::endian::load_little_u16;
using boost::endian::load_little_u32;

// Offsets in the headers.
constexpr std::uint32_t dos_header_size = 0x40;
constexpr std::uint32_t new_header_pointer = 0x3c;  // in the MS-DOS header: where "PE\0\0" stands
constexpr std::uint32_t file_header_size = 4 + 20;  // the signature, then the COFF file header
constexpr std::uint32_t section_count_field = 4 + 2;
constexpr std::uint32_t optional_size_field = 4 + 16;
constexpr std::uint32_t headers_size_field = 60;    // in the optional header, PE32 and PE32+ alike
constexpr std::uint32_t section_header_size = 40;
constexpr std::uint32_t raw_size_field = 16;        // in a section header
constexpr std::uint32_t raw_pointer_field = 20;
constexpr std::uint32_t security_directory = 4;     // index in the data directory

class header_reader {
 public:
  explicit header_reader(input_file& file) : m_file(file) {}

  // Reads `size` bytes at `offset` into `bytes`; a failure is kept in `region`.
  bool read(std::uint64_t offset, std::uint32_t size, std::vector<unsigned char>& bytes, signed_region& region) {
    bytes.resize(size);
    if (offset + size > region.file_size) {
      region.fault = region_fault::unreadable_headers;
      region.error = end_of_file_error();
      return false;
    }
    plinth::result<void> done = move_to(m_file, static_cast<std::uint32_t>(offset));
    if (done) done = m_file.read(bytes.data(), size);
    if (!done) {
      region.fault = region_fault::unreadable_headers;
      region.error = done.error();
      return false;
    }
    return true;
  }

 private:
  input_file& m_file;
};

signed_region& fail(signed_region& region, region_fault fault) {
  region.fault = fault;
  region.error = invalid_data_error();
  return region;
}

}  // namespace

signed_region find_signed_region(input_file& file) {
  signed_region region;
  if (const plinth::result<void> moved = file.move(0, input_file::origin::end); !moved) {
    region.fault = region_fault::unreadable_headers;
    region.error = moved.error();
    return region;
  }
  region.file_size = file.position();
  header_reader headers(file);
  std::vector<unsigned char> bytes;

  if (!headers.read(0, dos_header_size, bytes, region)) return region;
  if (bytes[0] != 'M' || bytes[1] != 'Z') return fail(region, region_fault::not_an_image);
  const std::uint32_t pe = load_little_u32(&bytes[new_header_pointer]);

  if (!headers.read(pe, file_header_size, bytes, region)) return region;
  if (bytes[0] != 'P' || bytes[1] != 'E' || bytes[2] != 0 || bytes[3] != 0)
    return fail(region, region_fault::not_an_image);
  const std::uint32_t sections = load_little_u16(&bytes[section_count_field]);
  const std::uint32_t optional_size = load_little_u16(&bytes[optional_size_field]);
  const std::uint64_t optional_start = static_cast<std::uint64_t>(pe) + file_header_size;

  if (!headers.read(optional_start, optional_size, bytes, region)) return region;
  // PE32 and PE32+ differ in the width of a few fields before the data directory.
  if (optional_size < 2) return fail(region, region_fault::not_an_image);
  std::uint32_t count_field = 0;
  switch (load_little_u16(&bytes[0])) {
    case 0x10b: count_field = 92; break;
    case 0x20b: count_field = 108; break;
    default: return fail(region, region_fault::not_an_image);
  }
  if (optional_size < count_field + 4) return fail(region, region_fault::not_an_image);
  const std::uint32_t headers_size = load_little_u32(&bytes[headers_size_field]);
  const std::uint32_t directories = load_little_u32(&bytes[count_field]);
  const std::uint32_t entry = count_field + 4 + 8 * security_directory;
  file_range table;
  if (directories > security_directory) {
    // An entry the header counts but does not hold is no header the system would load.
    if (optional_size < entry + 8) return fail(region, region_fault::not_an_image);
    // Unlike the other entries, this one holds a file offset, not an address in memory.
    table = file_range{load_little_u32(&bytes[entry]), load_little_u32(&bytes[entry + 4])};
  }

  std::uint64_t image_end = headers_size;
  if (!headers.read(optional_start + optional_size, sections * section_header_size, bytes, region)) return region;
  for (std::uint32_t i = 0; i < sections; ++i) {
    const unsigned char* section = &bytes[i * section_header_size];
    const std::uint32_t raw_size = load_little_u32(section + raw_size_field);
    if (raw_size == 0) continue;
    image_end = std::max<std::uint64_t>(image_end, std::uint64_t{load_little_u32(section + raw_pointer_field)} + raw_size);
  }
  region.image_end = static_cast<std::uint32_t>(std::min<std::uint64_t>(image_end, region.file_size));

  region.end = region.file_size;
  if (table.size == 0) return region;
  if (table.offset < image_end) return fail(region, region_fault::table_inside_image);
  if (table.end() > region.file_size) return fail(region, region_fault::table_beyond_end);
  region.certificate_table = table;
  region.end = table.offset;
  return region;
}

const char* describe(region_fault fault) {
  switch (fault) {
    case region_fault::none: break;
    case region_fault::unreadable_headers: return "its image headers cannot be read";
    case region_fault::not_an_image: return "it does not begin with the headers of a Windows executable";
    case region_fault::table_inside_image: return "its headers name a certificate table inside the image";
    case region_fault::table_beyond_end: return "its headers name a certificate table beyond the end of the file";
  }
  return "";
}
