#pragma once
// The headers of a Windows executable written out for tests: an MS-DOS header, "PE\0\0", a COFF
// file header, a PE32 or PE32+ optional header with 16 data directory entries and one section
// whose raw data fills the rest of the image. Enough for the reading of a package, which looks
// in them for a signature's certificate table; nothing runs such an image.
#include <boost/endian/conversion.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>

struct pe_image {
  static constexpr std::uint32_t pe_offset = 0x40;
  static constexpr std::uint32_t optional_header = pe_offset + 24;
  static constexpr std::uint32_t headers_size = 0x200;

  // Writes the headers over the start of `image` (at least 0x200 bytes); the section covers the
  // rest of it.
  static void write_headers(std::string& image, bool pe32_plus = false) {
    if (image.size() < headers_size) throw std::invalid_argument("an image holds at least its headers");
    image.replace(0, headers_size, std::string(headers_size, '\0'));
    image.replace(0, 2, "MZ");
    put32(image, 0x3c, pe_offset);
    image.replace(pe_offset, 4, std::string("PE\0\0", 4));
    put16(image, pe_offset + 4, pe32_plus ? 0x8664 : 0x14c);  // machine
    put16(image, pe_offset + 6, 1);                              // sections
    const std::uint32_t optional_size = pe32_plus ? 240 : 224;
    put16(image, pe_offset + 20, optional_size);
    put16(image, pe_offset + 22, 0x0102);                        // executable, 32-bit words
    put16(image, optional_header, pe32_plus ? 0x20b : 0x10b);
    put32(image, optional_header + 60, headers_size);
    put32(image, optional_header + (pe32_plus ? 108 : 92), 16);  // data directory entries
    const std::uint32_t section = optional_header + optional_size;
    image.replace(section, 5, ".text");
    put32(image, section + 8, static_cast<std::uint32_t>(image.size()) - headers_size);   // virtual size
    put32(image, section + 12, 0x1000);                                                   // address
    put32(image, section + 16, static_cast<std::uint32_t>(image.size()) - headers_size);  // raw size
    put32(image, section + 20, headers_size);                                             // raw data
  }

  // An image of `size` bytes: the headers, then zeros.
  static std::string make(std::size_t size = 0x400, bool pe32_plus = false) {
    std::string image(size, '\0');
    write_headers(image, pe32_plus);
    return image;
  }

  // Names a certificate table in the headers of the image at the start of `package`.
  static void set_certificate_table(std::string& package, std::uint32_t offset, std::uint32_t size) {
    const bool pe32_plus = get16(package, optional_header) == 0x20b;
    const std::uint32_t entry = optional_header + (pe32_plus ? 112 : 96) + 8 * 4;
    put32(package, entry, offset);
    put32(package, entry + 4, size);
  }

  // What signing does to a package: zeros up to a multiple of 8 bytes, then the table, named in
  // the headers.
  static void append_certificate_table(std::string& package, const std::string& table) {
    package.append((8 - package.size() % 8) % 8, '\0');
    set_certificate_table(package, static_cast<std::uint32_t>(package.size()), static_cast<std::uint32_t>(table.size()));
    package += table;
  }

  // A certificate table as signing writes it: one WIN_CERTIFICATE holding a DER SEQUENCE of
  // `signature_size` bytes (at least 4) as its signature, padded with zeros to a multiple of 8.
  static std::string certificate_table(std::size_t signature_size) {
    std::string signature(signature_size, 'S');
    signature[0] = '\x30';
    signature[1] = '\x82';
    signature[2] = static_cast<char>((signature_size - 4) >> 8);
    signature[3] = static_cast<char>((signature_size - 4) & 0xff);
    std::string table(8, '\0');
    table += signature;
    table.append((8 - table.size() % 8) % 8, '\0');
    put32(table, 0, static_cast<std::uint32_t>(table.size()));
    put16(table, 4, 0x0200);  // revision 2
    put16(table, 6, 0x0002);  // PKCS #7 signed data
    return table;
  }

  static void put16(std::string& bytes, std::uint32_t at, std::uint16_t value) {
    boost::endian::store_little_u16(reinterpret_cast<unsigned char*>(&bytes[at]), value);
  }
  static void put32(std::string& bytes, std::uint32_t at, std::uint32_t value) {
    boost::endian::store_little_u32(reinterpret_cast<unsigned char*>(&bytes[at]), value);
  }
  static std::uint16_t get16(const std::string& bytes, std::uint32_t at) {
    return boost::endian::load_little_u16(reinterpret_cast<const unsigned char*>(&bytes[at]));
  }
};
