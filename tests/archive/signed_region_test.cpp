// Where the signed part of a package ends, and that the archive is looked for only there: crafted
// layouts of image headers, archive, padding and certificate table.
#include "archive/signed_region.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/bounded_input_file.hpp"
#include "archive/tail_search.hpp"
#include "tests/archive/memory_input_file.hpp"
#include "tests/archive/package_builder.hpp"
#include "tests/archive/pe_image.hpp"

namespace {

// A package whose archive holds one value; its tail record ends at the end of the string.
// `extra` lengthens the value, and so moves the end of the archive against the alignment of 8.
std::string genuine(bool pe32_plus = false, std::size_t extra = 0) {
  return package_builder().stub(pe_image::make(0x400, pe32_plus))
      .value("parameters", "genuine" + std::string(extra, '+')).tail().bytes();
}

// A complete second archive, as someone would put it into a certificate table.
std::string smuggled_archive() {
  return package_builder().stub(pe_image::make(0x400)).file("installer32", "evil.exe", "MZ evil")
      .value("parameters", "smuggled").tail().bytes();
}

std::string signed_with(std::string package, const std::string& table) {
  pe_image::append_certificate_table(package, table);
  return package;
}

struct layout {
  std::string name;
  std::function<std::string()> bytes;
  region_fault fault;
  std::uint32_t table_size;  // trusted layouts with a table: its size; 0 when not checked
  std::size_t extra = 0;     // the genuine archive's, see genuine()
};

std::vector<layout> layouts() {
  const std::uint32_t table = static_cast<std::uint32_t>(pe_image::certificate_table(1000).size());
  std::vector<layout> cases = {
      {"no certificate table", [] { return genuine(); }, region_fault::none, 0},
      {"PE32+: the table after the alignment padding",
       [] { return signed_with(genuine(true), pe_image::certificate_table(1000)); }, region_fault::none, table},
      {"a second archive inside the table is not searched",
       [] {
         std::string grown = pe_image::certificate_table(1000) + smuggled_archive();
         grown.append((8 - grown.size() % 8) % 8, '\0');
         return signed_with(genuine(), grown);
       },
       region_fault::none, 0 /* checked below */},
      {"a table inside the image", [] {
         std::string package = genuine();
         pe_image::set_certificate_table(package, 0x100, static_cast<std::uint32_t>(package.size()) - 0x100);
         return package;
       }, region_fault::table_inside_image, 0},
      {"a table beyond the end of the file", [] {
         std::string package = genuine();
         pe_image::set_certificate_table(package, static_cast<std::uint32_t>(package.size()) + 8, 16);
         return package;
       }, region_fault::table_beyond_end, 0},
      {"a table whose size runs past the end", [] {
         std::string package = signed_with(genuine(), pe_image::certificate_table(1000));
         package.resize(package.size() - 1);
         return package;
       }, region_fault::table_beyond_end, 0},
      {"headers cut short", [] { return genuine().substr(0, 0x100); }, region_fault::unreadable_headers, 0},
      {"a file shorter than an MS-DOS header", [] { return std::string("MZ"); }, region_fault::unreadable_headers, 0},
      {"no MS-DOS header", [] {
         std::string package = genuine();
         package[0] = 'X';
         return package;
       }, region_fault::not_an_image, 0},
      {"no PE signature", [] {
         std::string package = genuine();
         package[pe_image::pe_offset + 1] = 'X';
         return package;
       }, region_fault::not_an_image, 0},
      {"an unknown optional header", [] {
         std::string package = genuine();
         pe_image::put16(package, pe_image::optional_header, 0x107);
         return package;
       }, region_fault::not_an_image, 0},
      {"PE signature pointer beyond the file", [] {
         std::string package = genuine();
         pe_image::put32(package, 0x3c, 0xfffffff0u);
         return package;
       }, region_fault::unreadable_headers, 0},
  };
  // The table right after the tail record and after 1 to 7 zeros of alignment.
  for (std::size_t extra = 0; extra < 8; ++extra) {
    cases.push_back({"a table after the zeros that align it",
                     [extra] { return signed_with(genuine(false, extra), pe_image::certificate_table(1000)); },
                     region_fault::none, table, extra});
  }
  return cases;
}

TEST(signed_region, layouts) {
  for (const layout& c : layouts()) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.bytes();
    memory_input_file file(bytes);
    const signed_region region = find_signed_region(file);
    EXPECT_EQ(region.fault, c.fault);
    if (c.fault != region_fault::none) {
      EXPECT_NE(region.error, 0u);
      continue;
    }
    const std::size_t archive_end = genuine(false, c.extra).size();
    const bool has_table = bytes.size() > archive_end + 7;
    ASSERT_EQ(region.certificate_table.has_value(), has_table);
    if (has_table) {
      // The table starts on the first multiple of 8 after the archive; the bytes in between are
      // the zeros signing aligns it with.
      EXPECT_EQ(region.end, (archive_end + 7) / 8 * 8);
      EXPECT_EQ(region.certificate_table->offset, region.end);
      EXPECT_EQ(region.certificate_table->end(), bytes.size());
      if (c.table_size != 0) {
        EXPECT_EQ(region.certificate_table->size, c.table_size);
      }
    } else {
      EXPECT_EQ(region.end, bytes.size());
    }
    EXPECT_EQ(region.image_end, 0x400u);

    bounded_input_file signed_part(file, region.end);
    const tail_search_result tail = find_archive_tail(signed_part);
    ASSERT_TRUE(tail.found);
    EXPECT_EQ(tail.end, archive_end);
    EXPECT_EQ(signed_part.position(), archive_end);
  }
}

// Headers at the edges of what the reading accepts. `counted` data directory entries are counted
// and `held` of them stand in the optional header, the section table right behind them.
std::string with_directories(std::string package, std::uint32_t counted, std::uint32_t held) {
  constexpr std::uint32_t first_directory = 96;  // PE32
  const std::uint32_t optional_size = first_directory + 8 * held;
  const std::string section = package.substr(pe_image::optional_header + 224, 40);
  pe_image::put32(package, pe_image::optional_header + 92, counted);
  pe_image::put16(package, pe_image::pe_offset + 20, static_cast<std::uint16_t>(optional_size));
  package.replace(pe_image::optional_header + optional_size, 40, section);
  return package;
}

TEST(signed_region, header_edges) {
  const std::uint32_t section_table_end = pe_image::optional_header + 224 + 40;
  const struct {
    const char* name;
    std::string bytes;
    region_fault fault;
    bool table;
  } cases[] = {
      {"headers ending exactly at the end of the file", pe_image::make().substr(0, section_table_end),
       region_fault::none, false},
      {"headers one byte longer than the file", pe_image::make().substr(0, section_table_end - 1),
       region_fault::unreadable_headers, false},
      // Four entries end before the security entry, whatever bytes follow them.
      {"four directories: the bytes after them are the section table", with_directories(genuine(), 4, 4),
       region_fault::none, false},
      {"four directories counted in a longer optional header",
       [] {
         std::string package = with_directories(genuine(), 4, 16);
         pe_image::set_certificate_table(package, 0x100, 0x10);
         return package;
       }(),
       region_fault::none, false},
      {"five directories counted, four held", with_directories(genuine(), 5, 4), region_fault::not_an_image,
       false},
      // A section without raw data (uninitialised data) occupies no bytes of the file, wherever
      // its raw data pointer points.
      {"a section without raw data", [] {
         std::string package = genuine();
         const std::uint32_t second = pe_image::optional_header + 224 + 40;
         pe_image::put16(package, pe_image::pe_offset + 6, 2);
         package.replace(second, 4, ".bss");
         pe_image::put32(package, second + 8, 0x1000);        // virtual size
         pe_image::put32(package, second + 12, 0x2000);       // address
         pe_image::put32(package, second + 20, 0xfffff000u);  // raw data pointer, no raw size
         return signed_with(package, pe_image::certificate_table(100));
       }(),
       region_fault::none, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memory_input_file file(c.bytes);
    const signed_region region = find_signed_region(file);
    EXPECT_EQ(region.fault, c.fault);
    if (c.fault != region_fault::none) continue;
    ASSERT_EQ(region.certificate_table.has_value(), c.table);
    EXPECT_EQ(region.end, c.table ? region.certificate_table->offset : c.bytes.size());
  }
}

TEST(signed_region, nothing_at_or_after_the_end_is_read_through_the_bounded_view) {
  const std::string bytes = "0123456789";
  memory_input_file file(bytes);
  bounded_input_file view(file, 6);
  char buffer[4];
  ASSERT_TRUE(view.move(-4, input_file::origin::end));
  EXPECT_EQ(view.position(), 2u);
  EXPECT_TRUE(view.read(buffer, 4));
  EXPECT_EQ(std::string(buffer, 4), "2345");
  const plinth::result<void> past_the_end = view.read(buffer, 1);
  EXPECT_FALSE(past_the_end);
  EXPECT_EQ(past_the_end.error(), end_of_file_error());
  EXPECT_EQ(file.bytes_read(), 4u);
}

}  // namespace
