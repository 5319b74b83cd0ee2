// kestor-pack as its users run it: packages it writes, read back by its list and extract (the
// stub's own reading code), and every way create refuses to write a package.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include "archive/md5.hpp"
#include "archive/record_format.hpp"
#include "archive/record_writer.hpp"
#include "tests/archive/package_builder.hpp"
#include "tests/archive/pe_image.hpp"
#include "tests/tools/pack_runner.hpp"
#include "tools/command_table.hpp"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string marker(record_format::tail_marker, record_format::tail_marker_size);

// A stand-in stub image: the headers of a Windows executable and, like the real stub, the marker
// text among its own bytes, which must not be taken for an archive.
const std::string stub_image = [] {
  std::string image = pe_image::make(0x400);
  image.replace(0x300, marker.size(), marker);
  return image;
}();

// One record as the format has it, written out by hand: content, 32-bit length, MD5.
std::string record(const std::string& content) {
  return content + package_builder::little_endian(static_cast<std::uint32_t>(content.size())) + md5(content).digest();
}

// A record's content with its length behind it: found in a package only as that record.
std::string record_content(const std::string& content) {
  return content + package_builder::little_endian(static_cast<std::uint32_t>(content.size()));
}

pt::ptree parse_json(const std::string& text) {
  std::istringstream in(text);
  pt::ptree tree;
  pt::read_json(in, tree);
  return tree;
}

// The property tree decodes \u00XX to UTF-8; the packer writes each archive byte as one such
// code point, so this maps the expected bytes the same way.
std::string as_code_points(const std::string& bytes) {
  std::string utf8;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xc0 | (b >> 6));
      utf8 += static_cast<char>(0x80 | (b & 0x3f));
    }
  }
  return utf8;
}

std::vector<pt::ptree> json_entries(const pt::ptree& listing) {
  std::vector<pt::ptree> entries;
  for (const auto& child : listing.get_child("entries")) entries.push_back(child.second);
  return entries;
}

class kestor_pack : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = (fs::temp_directory_path() / fs::unique_path("kestor-pack-test-%%%%%%%%")).string();
    fs::create_directories(m_dir);
    write("stub.exe", stub_image);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string path(const std::string& name) const { return m_dir + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const { write_file(path(name), bytes); }
  std::string read(const std::string& name) const { return read_file(path(name)); }
  bool exists(const std::string& name) const { return fs::exists(path(name)); }
  pack_result pack(const std::vector<std::string>& args, const std::string& setup = "") const {
    return run_pack(m_dir, args, setup);
  }

  // create with the stub and the given entries; the package must be written.
  void create(const std::string& output, std::vector<std::string> entries) const {
    std::vector<std::string> args = {"create", "-o", output, "--stub", "stub.exe"};
    args.insert(args.end(), entries.begin(), entries.end());
    const pack_result result = pack(args);
    ASSERT_EQ(result.code, 0) << result.err;
  }

  // Files in the directory left by failed runs: partial packages under any name.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".partial") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  std::string m_dir;
};

TEST_F(kestor_pack, writes_the_stub_entry_then_the_entries_in_the_order_given_then_the_tail) {
  write("payload.bin", std::string("pay\0load", 8));
  create("out.exe", {"--value", "executable32=%installer32%", "--value", "msilog=ON", "--file",
                     "installer32=payload.bin", "--name", "ZEMPOSetup.exe", "--value", "parameters=/V\"A=1\""});

  const std::string expected =
      record(stub_image) + record("stub.exe") + record("stub") + record("stub") +
      record("%installer32%") + record("executable32") + record("value") +
      record("ON") + record("msilog") + record("value") +
      record(std::string("pay\0load", 8)) + record("ZEMPOSetup.exe") + record("installer32") +
      record("file") +
      record("/V\"A=1\"") + record("parameters") + record("value") +
      record(marker);
  EXPECT_EQ(read("out.exe"), expected);
}

TEST_F(kestor_pack, list_and_extract_read_back_what_create_wrote) {
  const std::string payload = std::string("\0\1binary\0", 9) + marker + std::string(70000, 'x');
  const std::string value = "/V\"USER_BRAND_NAME=\\\"Mirelund\\\" WEBINSTALLER=1\" \xe9\x80";
  write("payload.bin", payload);
  write("empty.dat", "");
  create("out.exe", {"--file", "installer32=payload.bin", "--name", "ZEMPOSetup.exe",
                     "--file", "=empty.dat", "--value", "executable32=%installer32%",
                     "--value", "parameters=" + value});

  const pack_result text = pack({"list", "out.exe"});
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_THAT(text.out, HasSubstr("verdict: accepted"));

  const pack_result json = pack({"list", "out.exe", "--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const pt::ptree listing = parse_json(json.out);
  EXPECT_TRUE(listing.get<bool>("accepted"));
  EXPECT_EQ(listing.get<std::uint64_t>("size"), read("out.exe").size());
  EXPECT_EQ(listing.get<std::uint64_t>("after_tail.size"), 0u);
  EXPECT_EQ(listing.get<std::string>("stop.reason"), "stub");
  const std::vector<pt::ptree> entries = json_entries(listing);
  ASSERT_EQ(entries.size(), 6u);
  // Reading order: the reverse of the order given.
  const char* kinds[] = {"tail", "value", "value", "file", "file", "stub"};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].get<std::string>("kind"), kinds[i]) << i;
  }
  EXPECT_EQ(entries[1].get<std::string>("key"), "parameters");
  EXPECT_EQ(entries[1].get<std::string>("value"), as_code_points(value));
  EXPECT_EQ(entries[2].get<std::string>("value"), "%installer32%");
  EXPECT_EQ(entries[3].get<std::string>("key"), "");
  EXPECT_EQ(entries[3].get<std::string>("name"), "empty.dat");
  EXPECT_EQ(entries[3].get<std::uint64_t>("size"), 0u);
  EXPECT_EQ(entries[4].get<std::string>("name"), "ZEMPOSetup.exe");
  EXPECT_EQ(entries[4].get<std::uint64_t>("size"), payload.size());
  EXPECT_EQ(entries[4].get<std::string>("digest"), "verified");
  EXPECT_EQ(entries[5].get<std::string>("digest"), "not read");

  const pack_result extracted = pack({"extract", "out.exe", "work"});
  ASSERT_EQ(extracted.code, 0) << extracted.err;
  EXPECT_EQ(read("work/ZEMPOSetup.exe"), payload);
  EXPECT_EQ(read("work/empty.dat"), "");
  EXPECT_THAT(extracted.out, HasSubstr("\"installer32\" = \"ZEMPOSetup.exe\"\n"));
  EXPECT_THAT(extracted.out, HasSubstr("\"executable32\" = \"%installer32%\"\n"));
  EXPECT_THAT(extracted.out, HasSubstr("\"parameters\" = \"/V\\\"USER_BRAND_NAME=\\\\\\\"Mirelund"
                                       "\\\\\\\" WEBINSTALLER=1\\\" \\351\\200\"\n"));
  // The file with an empty key sets no variable.
  EXPECT_THAT(extracted.out, ::testing::Not(HasSubstr("\"\" =")));
}

TEST_F(kestor_pack, among_entries_with_one_key_the_one_given_last_wins) {
  write("a.bin", "content of a");
  write("b.bin", "content of b");
  create("out.exe", {"--value", "executable32=same.exe", "--value", "parameters=first", "--value", "parameters=second",
                     "--file", "installer32=a.bin", "--name", "same.exe",
                     "--file", "installer32=b.bin", "--name", "same.exe"});
  const pack_result extracted = pack({"extract", "out.exe", "work"});
  ASSERT_EQ(extracted.code, 0) << extracted.err;
  EXPECT_THAT(extracted.out, HasSubstr("\"parameters\" = \"second\"\n"));
  EXPECT_THAT(extracted.out, ::testing::Not(HasSubstr("\"first\"")));
  // Both files are written in reading order, so the one given first is the one left on disk.
  EXPECT_EQ(read("work/same.exe"), "content of a");
}

TEST_F(kestor_pack, warns_about_entries_the_stub_reads_but_never_uses) {
  write("a.bin", "a");
  write("b.bin", "b");
  const pack_result result = pack({"create", "-o", "out.exe", "--stub", "stub.exe", "--value", "executable32=%x%",
                                   "--value", "source=C:\\elsewhere", "--value", "commandline=/evil", "--file",
                                   "x=a.bin", "--name", "n.exe", "--file", "y=b.bin", "--name", "n.exe"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr("'source'"));
  EXPECT_THAT(result.err, HasSubstr("'commandline'"));
  EXPECT_THAT(result.err, HasSubstr("both stored as 'n.exe'"));
}

struct refused_case {
  const char* what;
  std::vector<std::string> entries;  // after -o out.exe --stub STUB
  const char* message;
  std::string stub = "stub.exe";
};

TEST_F(kestor_pack, refuses_packages_the_stub_cannot_read_and_leaves_no_file) {
  write("small.bin", "small");
  fs::create_directories(path("folder"));
  // Sparse files: the sizes are checked before anything is read.
  fs::resize_file((write("huge.bin", ""), path("huge.bin")), record_format::max_content_length + 1ull);
  fs::resize_file((write("half1.bin", ""), path("half1.bin")), record_format::max_content_length);
  create("packed.exe", {"--file", "k=small.bin", "--value", "executable32=small.bin"});

  // Sizes chosen so that the package is exactly 4294967295 bytes: its end would stand at the one
  // 32-bit position every reader refuses.
  const std::uint64_t fixed = stub_image.size() + 20 + (8 + 20) + 24 + 24  // the stub entry
                              + 20 + (9 + 20) + (1 + 20) + 24              // half1.bin as "a"
                              + 20 + (9 + 20) + (1 + 20) + 24              // half2.bin as "b"
                              + (3 + 20) + (12 + 20) + (5 + 20)             // executable32=%a%
                              + 42;                                         // the tail
  fs::resize_file((write("half2.bin", ""), path("half2.bin")),
                  4294967295u - fixed - record_format::max_content_length);

  std::vector<refused_case> cases = {
      {"missing stub", {}, "cannot read stub image 'missing.exe'", "missing.exe"},
      {"missing file", {"--file", "k=nothing.bin"}, "cannot read file 'nothing.bin'"},
      {"directory as file", {"--file", "k=folder"}, "not a regular file"},
      {"content too long", {"--file", "k=huge.bin"}, "a record holds at most 2147483644"},
      {"package of 4 GiB - 1", {"--file", "a=half1.bin", "--file", "b=half2.bin", "--value", "executable32=%a%"},
       "the package would be 4294967295 bytes; the stub reads only packages smaller than 4294967295 bytes"},
      {"empty name", {"--file", "k=small.bin", "--name", ""}, "refused by the stub"},
      {"dot", {"--file", "k=small.bin", "--name", "."}, "refused by the stub"},
      {"dot dot", {"--file", "k=small.bin", "--name", ".."}, "refused by the stub"},
      {"slash", {"--file", "k=small.bin", "--name", "sub/x.exe"}, "refused by the stub"},
      {"backslash", {"--file", "k=small.bin", "--name", "..\\x.exe"}, "refused by the stub"},
      {"colon", {"--file", "k=small.bin", "--name", "C:x.exe"}, "refused by the stub"},
      {"device", {"--file", "k=small.bin", "--name", "nul.txt"}, "refused by the stub: Windows opens a device"},
      {"port with extensions", {"--file", "k=small.bin", "--name", "Com1.tar.gz"}, "opens a device"},
      {"trailing dot", {"--file", "k=small.bin", "--name", "setup.exe."}, "drops a dot or space at the end"},
      {"trailing space", {"--file", "k=small.bin", "--name", "setup.exe "}, "drops a dot or space at the end"},
      {"control character", {"--file", "k=small.bin", "--name", "a\x01.exe"},
       "stored name \"a\\001.exe\" of file 'small.bin' would be refused by the stub: control characters"},
      {"reserved character", {"--file", "k=small.bin", "--name", "a|b.exe"}, "< > \" | ? *"},
      {"source file named like a device", {"--file", "k=con.bin"}, "(give another name with --name)"},
      {"stub with an archive", {}, "already carries an archive", "packed.exe"},
      {"stub that is no Windows executable", {}, "cannot carry an archive", "plain.bin"},
      {"signed stub", {}, "is signed", "signed_stub.exe"},
  };
  write("plain.bin", "just some bytes, no image headers");
  write("con.bin", "a file Linux may call con.bin");
  std::string signed_stub = stub_image;
  pe_image::append_certificate_table(signed_stub, pe_image::certificate_table(100));
  write("signed_stub.exe", signed_stub);
  if (geteuid() != 0) {  // the superuser reads whatever the mode says
    write("locked.bin", "locked");
    fs::permissions(path("locked.bin"), fs::no_perms);
    cases.push_back({"unreadable file", {"--file", "k=locked.bin"}, "cannot read file 'locked.bin'"});
  }

  write("out.exe", "an older package");
  for (const refused_case& c : cases) {
    std::vector<std::string> args = {"create", "-o", "out.exe", "--stub", c.stub};
    args.insert(args.end(), c.entries.begin(), c.entries.end());
    const pack_result result = pack(args);
    EXPECT_EQ(result.code, 1) << c.what;
    EXPECT_THAT(result.err, HasSubstr(c.message)) << c.what;
    // The size first: a package written by mistake may be 4 GiB, too much to read and show.
    ASSERT_EQ(fs::file_size(path("out.exe")), std::string("an older package").size()) << c.what;
    EXPECT_EQ(read("out.exe"), "an older package") << c.what;
    EXPECT_THAT(leftovers(), ::testing::IsEmpty()) << c.what;
  }

  // One byte less is a package the stub can read (checked without writing 4 GiB - 1), and a content
  // of exactly the longest length is fine.
  fs::resize_file(path("half2.bin"), fs::file_size(path("half2.bin")) - 1);
  const pack_result largest = pack({"create", "--dry-run", "-o", "big.exe", "--stub", "stub.exe",
                                    "--file", "a=half1.bin", "--file", "b=half2.bin", "--value", "executable32=%a%"});
  EXPECT_EQ(largest.code, 0) << largest.err;
  EXPECT_THAT(largest.out, HasSubstr("4294967294 bytes"));
  EXPECT_FALSE(exists("big.exe"));
}

// A tail record that is found but not intact: list says why the stub refuses, and where.
TEST_F(kestor_pack, list_tells_why_a_tail_record_that_is_not_intact_is_refused) {
  write("setup.exe", "MZ");
  create("good.exe", {"--file", "=setup.exe", "--value", "executable32=setup.exe", "--value", "msilog=ON"});
  const std::string good = read("good.exe");
  const std::string tail_end = std::to_string(good.size());
  // Its length and digest cut off: the record reaches beyond the end of the file.
  write("cut.exe", good.substr(0, good.size() - 15));
  std::string damaged = good;
  damaged.back() = static_cast<char>(damaged.back() ^ 1);
  write("damaged.exe", damaged);
  const struct {
    const char* file;
    std::string reason;
    std::string stop;
  } cases[] = {
      {"cut.exe", "the tail record is not intact", "the kind record ending at offset " + tail_end + " cannot be read"},
      {"damaged.exe", "the kind record ending at offset " + tail_end + " fails its digest",
       "the kind record ending at offset " + tail_end + " fails its digest"},
  };
  for (const auto& c : cases) {
    const pack_result text = pack({"list", c.file});
    EXPECT_EQ(text.code, 1) << c.file;
    EXPECT_THAT(text.out, HasSubstr("reading stops: " + c.stop + "\n")) << c.file;
    EXPECT_THAT(text.out, HasSubstr("verdict: refused, " + c.reason + "\n")) << c.file;
    const pt::ptree listing = parse_json(pack({"list", c.file, "--json"}).out);
    EXPECT_EQ(listing.get<std::string>("reason"), c.reason) << c.file;
    EXPECT_FALSE(listing.get<bool>("accepted")) << c.file;
  }
}

// Packages at the readers' bound, made sparse: the stub image's record is never read, so zeros
// fill the package up to the size wanted and nothing reads or digests them.
TEST_F(kestor_pack, list_reads_packages_up_to_4294967294_bytes) {
  std::ostringstream archive;
  {
    record_writer writer(archive);
    writer.write_record("stub.exe");
    writer.write_record(record_format::stub_key);
    writer.write_record(record_format::kind_stub);
    std::istringstream program("MZ");
    writer.write_file_entry("installer32", "setup.exe", program);
    writer.write_value_entry("executable32", "setup.exe");
    writer.write_value_entry("msilog", "ON");
    writer.write_tail();
  }
  const struct {
    std::uint64_t size;
    int code;
    const char* verdict;
  } cases[] = {
      {4294967294u, 0, "verdict: accepted"},
      {4294967295u, 1,
       "verdict: refused, the package is 4294967295 bytes; the stub reads only packages smaller than "
       "4294967295 bytes"},
  };
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.size) + ".exe";
    write(name, stub_image);
    fs::resize_file(path(name), c.size - archive.str().size());
    std::ofstream(path(name), std::ios::binary | std::ios::app) << archive.str();
    ASSERT_EQ(fs::file_size(path(name)), c.size);
    const pack_result listed = pack({"list", name});
    EXPECT_EQ(listed.code, c.code) << name << listed.err;
    EXPECT_THAT(listed.out, HasSubstr(c.verdict)) << name;
    fs::remove(path(name));
  }
}

TEST_F(kestor_pack, wrong_command_lines_end_with_exit_code_2) {
  write("a.bin", "a");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"create", "--stub", "stub.exe"},
      {"create", "-o", "out.exe", "--stub", "stub.exe", "--name", "x"},
      // One name a file: a second one would silently replace the first.
      {"create", "-o", "out.exe", "--stub", "stub.exe", "--file", "k=a.bin", "--name", "x.exe", "--name", "y.exe"},
      {"create", "-o", "out.exe", "--stub", "stub.exe", "--value", "no-equals-sign"},
      {"create", "-o"},
      {"list"},
      {"list", "a", "b"},
      {"extract", "out.exe"},
  };
  for (const auto& args : cases) {
    const pack_result result = pack(args);
    EXPECT_EQ(result.code, 2) << ::testing::PrintToString(args);
    EXPECT_FALSE(exists("out.exe"));
  }
  for (const char* command : {"create", "list", "extract", "explain"}) {
    const pack_result result = pack({command, "--help"});
    EXPECT_EQ(result.code, 0) << command;
    EXPECT_THAT(result.out, HasSubstr(std::string("Usage: kestor-pack ") + command));
  }
}

// Two files stored under one name, the one the stub meets second damaged: its file replaced the
// first one's and is taken away again, so extract reports no file of that name at all.
TEST_F(kestor_pack, extract_reports_only_the_files_left_on_disk) {
  const std::string damaged = std::string("damaged") + package_builder::little_endian(7) + md5("intact!").digest();
  write("twice.exe", record(stub_image) + record("stub.exe") + record("stub") + record("stub") + damaged +
                         record("same.bin") + record("b") + record("file") + record("newer") + record("same.bin") +
                         record("a") + record("file") + record(marker));
  const pack_result extracted = pack({"extract", "twice.exe", "work"});
  EXPECT_EQ(extracted.code, 1);
  EXPECT_FALSE(exists("work/same.bin"));
  EXPECT_THAT(extracted.out, ::testing::Not(HasSubstr("same.bin (")));
}

TEST_F(kestor_pack, list_gives_the_stubs_verdict_on_damaged_and_foreign_files) {
  write("payload.bin", std::string(5000, 'p'));
  create("good.exe", {"--value", "executable32=%installer32%", "--file", "installer32=payload.bin", "--value",
                      "msilog=ON"});
  const std::string good = read("good.exe");

  // A signature's bytes after the tail change nothing.
  std::string signed_package = good;
  pe_image::append_certificate_table(signed_package, pe_image::certificate_table(300));
  write("signed.exe", signed_package);
  // A second archive put into the certificate table after signing is never read.
  create("smuggled.exe", {"--value", "executable32=evil.exe", "--file", "installer32=stub.exe", "--name", "evil.exe",
                          "--value", "msilog=OFF"});
  std::string grown_table = pe_image::certificate_table(300) + read("smuggled.exe");
  grown_table.append((8 - grown_table.size() % 8) % 8, '\0');
  std::string tampered = good;
  pe_image::append_certificate_table(tampered, grown_table);
  write("tampered.exe", tampered);
  // One altered byte of the payload: the value read before it stays listed.
  std::string damaged = good;
  damaged[stub_image.size() + 20 + (8 + 20) + 24 + 24 + (13 + 20) + (12 + 20) + (5 + 20) + 100] ^= 1;
  write("damaged.exe", damaged);
  write("foreign.exe", std::string(4000, 'z'));
  // A package the packer refuses to make, as another tool might: a name leading out of the
  // work directory.
  {
    std::ostringstream escape;
    record_writer writer(escape);
    std::istringstream image(stub_image), evil("evil");
    writer.write_stub_entry(image, "stub.exe", "stub");
    writer.write_file_entry("k", "../evil.exe", evil);
    writer.write_tail();
    write("escape.exe", escape.str());
  }

  struct listing_case {
    const char* file;
    int code;
    std::size_t entries;
    const char* message_box;  // "null": none (as the property tree reads a JSON null)
  };
  const listing_case cases[] = {
      {"signed.exe", 0, 5, "null"},
      {"tampered.exe", 0, 5, "null"},
      {"damaged.exe", 1, 2, "null"},
      {"foreign.exe", 1, 0, "Failed to initialize archive!"},
      // The search meets the stub's own marker text, but no tail record stands around it.
      {"stub.exe", 1, 0, "null"},
      {"missing.exe", 1, 0, "Failed to open archive!"},
      {"escape.exe", 1, 2, "Failed to extract file!"},
  };
  for (const listing_case& c : cases) {
    const pack_result result = pack({"list", c.file, "--json"});
    EXPECT_EQ(result.code, c.code) << c.file << result.err;
    const pt::ptree listing = parse_json(result.out);
    EXPECT_EQ(listing.get<bool>("accepted"), c.code == 0) << c.file;
    EXPECT_EQ(json_entries(listing).size(), c.entries) << c.file;
    EXPECT_EQ(listing.get<std::string>("message_box"), c.message_box) << c.file;
    EXPECT_EQ(pack({"list", c.file}).code, c.code) << c.file;
  }
  const pt::ptree signed_listing = parse_json(pack({"list", "signed.exe", "--json"}).out);
  EXPECT_EQ(signed_listing.get<std::uint64_t>("after_tail.size"), signed_package.size() - good.size());
  EXPECT_EQ(signed_listing.get<std::uint64_t>("signed_region.end"), signed_listing.get<std::uint64_t>("after_tail.certificate_table.offset"));
  EXPECT_TRUE(signed_listing.get_child("warnings").empty());
  const pt::ptree tampered_listing = parse_json(pack({"list", "tampered.exe", "--json"}).out);
  EXPECT_EQ(json_entries(tampered_listing)[1].get<std::string>("value"), "ON");
  ASSERT_EQ(tampered_listing.get_child("warnings").size(), 1u);
  const std::string warning = tampered_listing.get_child("warnings").front().second.get_value<std::string>();
  // The signature's DER sequence is 300 bytes long and starts after the 8 bytes of the table's
  // header; the smuggled archive starts after the zeros that align the signature to 8.
  const std::size_t table_offset = tampered.size() - grown_table.size();
  EXPECT_THAT(warning, HasSubstr("the certificate table holds " + std::to_string(grown_table.size() - 308) +
                                 " bytes after its signature; signing never writes them: the package was "
                                 "altered after signing"));
  EXPECT_THAT(warning, HasSubstr("tail record ending at offset " +
                                 std::to_string(table_offset + 312 + read("smuggled.exe").size())));
  const pt::ptree damaged_listing = parse_json(pack({"list", "damaged.exe", "--json"}).out);
  EXPECT_EQ(damaged_listing.get<std::string>("stop.reason"), "damaged");
  EXPECT_EQ(damaged_listing.get<std::string>("stop.record"), "content");
  EXPECT_EQ(json_entries(damaged_listing)[1].get<std::string>("key"), "msilog");

  // extract writes nothing for a content that fails its digest, and nothing outside DIR.
  const pack_result damaged_extract = pack({"extract", "damaged.exe", "work"});
  EXPECT_EQ(damaged_extract.code, 1);
  EXPECT_THAT(damaged_extract.out, HasSubstr("\"msilog\" = \"ON\""));
  EXPECT_FALSE(exists("work/payload.bin"));
  const pack_result escape_extract = pack({"extract", "escape.exe", "work"});
  EXPECT_EQ(escape_extract.code, 1);
  EXPECT_THAT(escape_extract.err, HasSubstr("Failed to extract file!"));
  EXPECT_FALSE(exists("evil.exe"));
}

// Texts of any length in little memory: beyond 64 KiB a text is shown by its first bytes, its
// length and its digest, in every command and format.
TEST_F(kestor_pack, long_texts_are_shown_cut_with_their_length_and_digest) {
  const std::size_t held = 64 * 1024;
  std::string long_value(held + 4464, 'v');
  long_value[held - 1] = 'L';  // the last byte shown
  long_value.back() = 'Z';     // only in the digest
  const std::string digest = md5(long_value).digest();
  std::string hex;
  for (const char c : digest) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[static_cast<unsigned char>(c) & 0xf];
  }
  {
    std::ostringstream package;
    record_writer writer(package);
    std::istringstream image(stub_image);
    writer.write_stub_entry(image, "stub.exe", "stub");
    writer.write_value_entry("long", long_value);
    writer.write_value_entry("exact", std::string(held, 'e'));
    writer.write_tail();
    write("long.exe", package.str());
  }
  const std::string shown = "\"" + long_value.substr(0, held) + "\"... (" + std::to_string(long_value.size()) +
                            " bytes in all, MD5 " + hex + ")";

  // The package names no program to start, which list's verdict tells with exit code 1.
  const pack_result text = pack({"list", "long.exe"});
  ASSERT_EQ(text.code, 1) << text.err;
  EXPECT_THAT(text.out, HasSubstr("\"long\" = " + shown + "  " + std::to_string(long_value.size()) + " bytes"));
  EXPECT_THAT(text.out, HasSubstr("\"exact\" = \"" + std::string(held, 'e') + "\"  65536 bytes"));

  const pack_result json = pack({"list", "long.exe", "--json"});
  ASSERT_EQ(json.code, 1) << json.err;
  const std::vector<pt::ptree> entries = json_entries(parse_json(json.out));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].get<std::string>("value"), std::string(held, 'e'));
  EXPECT_FALSE(entries[1].get_optional<bool>("value_truncated"));
  EXPECT_EQ(entries[2].get<std::string>("value"), long_value.substr(0, held));
  EXPECT_TRUE(entries[2].get<bool>("value_truncated"));
  EXPECT_EQ(entries[2].get<std::size_t>("value_size"), long_value.size());
  EXPECT_EQ(entries[2].get<std::string>("value_md5"), hex);

  const pack_result extracted = pack({"extract", "long.exe", "work"});
  EXPECT_EQ(extracted.code, 0) << extracted.err;
  EXPECT_THAT(extracted.out, HasSubstr("\"long\" = " + shown + "\n"));

  // No command line can be composed from a text that is not held whole.
  const pack_result explained = pack({"explain", "long.exe"});
  EXPECT_EQ(explained.code, 1);
  EXPECT_THAT(explained.err, HasSubstr("gives the variable \"long\" a value of 70000 bytes"));
  EXPECT_EQ(explained.out, "");
}

// A package is read from its end: a pipe is refused before anything is read or made.
TEST_F(kestor_pack, packages_that_are_not_regular_files_are_refused) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> commands = {
      {"list", "pipe"}, {"list", "pipe", "--json"}, {"extract", "pipe", "work"}, {"explain", "pipe"}};
  for (const auto& args : commands) {
    const pack_result result = pack(args);
    EXPECT_EQ(result.code, 1) << ::testing::PrintToString(args);
    EXPECT_THAT(result.err, HasSubstr("'pipe' is not a regular file")) << ::testing::PrintToString(args);
    if (args.back() != "--json") {
      EXPECT_EQ(result.out, "") << ::testing::PrintToString(args);
    }
  }
  EXPECT_FALSE(exists("work"));
}

// A package whose payload the stub would not start: create refuses to make it, and list and
// explain, reading one made by another tool, give the stub's answer.
TEST_F(kestor_pack, a_payload_the_stub_would_not_start_is_refused_by_create_list_and_explain) {
  write("setup.bin", "MZ the payload");
  struct launch_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> values;  // besides the file setup.exe (key "installer32")
    const char* reason;  // empty: the stub starts it
  };
  const std::string long_parameters = "/V\"" + std::string(40000, 'A') + "\"";
  const launch_case cases[] = {
      {"by reference", {{"executable32", "%installer32%"}}, ""},
      {"in another case", {{"executable32", "SETUP.EXE"}}, ""},
      {"absent", {}, "\"executable32\" names no program"},
      {"empty", {{"executable32", ""}}, "\"executable32\" names no program"},
      {"parent", {{"executable32", "..\\x.exe"}}, "no plain file name in the work directory"},
      {"through the payload", {{"executable32", "setup.exe\\..\\..\\x.exe"}}, "no plain file name"},
      {"forward slash", {{"executable32", "../x.exe"}}, "no plain file name"},
      {"device", {{"executable32", "COM0"}}, "opens a device"},
      {"not in the package", {{"executable32", "x.exe"}}, "names no file the package extracts"},
      {"command line too long", {{"executable32", "setup.exe"}, {"parameters", long_parameters}},
       "the shell passes at most 32766 whole"},
  };
  for (const launch_case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool starts = std::string(c.reason).empty();
    std::vector<std::string> args = {"create", "-o", "out.exe", "--stub", "stub.exe", "--file", "installer32=setup.bin",
                                     "--name", "setup.exe"};
    for (const auto& [key, value] : c.values) {
      args.push_back("--value");
      args.push_back(key + "=" + value);
    }
    const pack_result created = pack(args);
    EXPECT_EQ(created.code, starts ? 0 : 1) << created.err;
    EXPECT_EQ(exists("out.exe"), starts);
    EXPECT_THAT(leftovers(), ::testing::IsEmpty());
    if (!starts) {
      EXPECT_THAT(created.err, HasSubstr("the stub would not start this package: "));
    }
    EXPECT_THAT(created.err, HasSubstr(c.reason));
    fs::remove(path("out.exe"));

    // The same package as another tool would write it.
    std::ostringstream package;
    record_writer writer(package);
    std::istringstream image(stub_image), content("MZ the payload");
    writer.write_stub_entry(image, "stub.exe", "stub");
    writer.write_file_entry("installer32", "setup.exe", content);
    for (const auto& [key, value] : c.values) writer.write_value_entry(key, value);
    writer.write_tail();
    write("other.exe", package.str());

    const pack_result listed = pack({"list", "other.exe"});
    EXPECT_EQ(listed.code, starts ? 0 : 1);
    EXPECT_THAT(listed.out, HasSubstr(starts ? "verdict: accepted\n" : "verdict: will not start: "));
    EXPECT_THAT(listed.out, HasSubstr(c.reason));
    const pack_result json = pack({"list", "other.exe", "--json"});
    EXPECT_EQ(json.code, listed.code);
    const pt::ptree listing = parse_json(json.out);
    EXPECT_TRUE(listing.get<bool>("accepted"));
    EXPECT_EQ(listing.get<bool>("starts_payload"), starts);
    EXPECT_EQ(listing.get<std::string>("message_box"), starts ? "null" : "ShellExecuteEx failed");

    const pack_result explained = pack({"explain", "other.exe"});
    EXPECT_EQ(explained.code, starts ? 0 : 1);
    EXPECT_EQ(explained.out.find("Unable to spawn process") != std::string::npos, !starts) << explained.out;
    EXPECT_THAT(explained.out, HasSubstr(c.reason));
    const pt::ptree explanation = parse_json(pack({"explain", "other.exe", "--json"}).out);
    EXPECT_EQ(explanation.get<bool>("starts_payload"), starts);
  }
}

TEST_F(kestor_pack, explain_composes_what_the_stub_would_hand_to_the_payload) {
  write("setup.bin", "setup");
  create("out.exe", {"--file", "installer32=setup.bin", "--name", "setup.exe",
                     "--value", "executable32=%installer32%",
                     "--value", "parameters=/V\"A=1 B=2 SRC=%source%\"", "--value", "msilog=ON"});
  struct explain_case {
    std::vector<std::string> options;
    const char* parameters;
  };
  const explain_case cases[] = {
      {{}, " /V\"/l*v \"C:\\Temp\\ZEMPO_msi.log.txt\"  A=1 B=2 SRC=C:\\Temp\\TVN123\""},
      {{"--command-line", "/s /v\"X=1 Y=2\" /qn", "--language", "1031"},
       "/L1031 /s  /qn /V\"/l*v \"C:\\Temp\\ZEMPO_msi.log.txt\" X=1 Y=2 A=1 B=2 SRC=C:\\Temp\\TVN123\""},
      // The user's own /L wins over the registered language.
      {{"--command-line", "/L1033", "--language", "1031"},
       "/L1033 /V\"/l*v \"C:\\Temp\\ZEMPO_msi.log.txt\"  A=1 B=2 SRC=C:\\Temp\\TVN123\""},
  };
  for (const explain_case& c : cases) {
    std::vector<std::string> args = {"explain", "out.exe", "--json", "--temp", "C:\\Temp", "--work-number",
                                     "123"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const pack_result result = pack(args);
    ASSERT_EQ(result.code, 0) << result.err;
    const pt::ptree answer = parse_json(result.out);
    EXPECT_EQ(answer.get<std::string>("parameters"), c.parameters);
    EXPECT_EQ(answer.get<std::string>("payload"), "C:\\Temp\\TVN123\\setup.exe");
    EXPECT_EQ(answer.get<std::string>("start_directory"), "C:\\Temp");
  }

  // An archive the stub refuses: no payload, exit code 1, the boxes in the stub's order.
  const pack_result refused = pack({"explain", "stub.exe", "--json"});
  EXPECT_EQ(refused.code, 1);
  const pt::ptree answer = parse_json(refused.out);
  EXPECT_FALSE(answer.get<bool>("archive_accepted"));
  std::vector<std::pair<std::string, std::string>> boxes;
  for (const auto& box : answer.get_child("message_boxes")) {
    boxes.emplace_back(box.second.get<std::string>("caption"), box.second.get<std::string>("text"));
  }
  EXPECT_THAT(boxes, ::testing::ElementsAre(std::make_pair(
                         std::string("Invalid Archive!"),
                         std::string("We are sorry, but your installation / update did not complete due "
                                     "to unexpected download errors.\r\nPlease download full version of "
                                     "the program"))));
}

// The packer as installed: <prefix>/bin/kestor-pack packs <prefix>/share/kestor/Kestor.exe
// unless --stub names another. A copy of the built packer stands in for the installed one.
class installed_pack : public kestor_pack {
 protected:
  // Installs the copy under `prefix`, with the stub image when one is given; returns the
  // packer's path relative to the test's directory.
  std::string install(const std::string& prefix, const std::string* stub) const {
    fs::create_directories(path(prefix + "/bin"));
    fs::copy_file(KESTOR_PACK_EXE, path(prefix + "/bin/kestor-pack"));
    if (stub) {
      fs::create_directories(path(prefix + "/share/kestor"));
      write(prefix + "/share/kestor/Kestor.exe", *stub);
    }
    return prefix + "/bin/kestor-pack";
  }
  pack_result run(const std::string& program, const std::vector<std::string>& args) const {
    return run_program(program, m_dir, args);
  }
};

TEST_F(installed_pack, create_without_stub_packs_the_one_installed_beside_the_packer) {
  std::string installed_stub = pe_image::make(0x400);
  installed_stub.replace(0x300, 18, "the installed stub");
  const std::string packer = install("prefix", &installed_stub);
  // A link to the packer elsewhere (as in /usr/local/bin) finds the same installation.
  fs::create_directories(path("elsewhere"));
  fs::create_symlink(path(packer), path("elsewhere/kestor-pack"));
  const std::string values = record(stub_image) + record("stub.exe") + record("") + record("file") +
                             record("stub.exe") + record("executable32") + record("value") + record(marker);

  struct stub_case {
    std::string program;
    std::vector<std::string> stub_option;
    std::string expected_start;
  };
  const stub_case cases[] = {
      {packer, {}, record(installed_stub) + record("Kestor.exe")},
      {"elsewhere/kestor-pack", {}, record(installed_stub) + record("Kestor.exe")},
      {packer, {"--stub", "stub.exe"}, record(stub_image) + record("stub.exe")},
  };
  for (const stub_case& c : cases) {
    std::vector<std::string> args = {"create", "-o", "out.exe", "--file", "=stub.exe", "--value", "executable32=stub.exe"};
    args.insert(args.end(), c.stub_option.begin(), c.stub_option.end());
    const pack_result result = run(c.program, args);
    ASSERT_EQ(result.code, 0) << c.program << ": " << result.err;
    EXPECT_EQ(read("out.exe"), c.expected_start + record("stub") + record("stub") + values)
        << c.program << ::testing::PrintToString(c.stub_option);
    fs::remove(path("out.exe"));
  }

  // No stub installed: a failure that names the place looked at and the way out, and no package.
  const pack_result bare = run(install("bare", nullptr), {"create", "-o", "out.exe", "--value", "a=b"});
  EXPECT_EQ(bare.code, 1);
  EXPECT_THAT(bare.err, HasSubstr("bare/share/kestor/Kestor.exe' does not exist"));
  EXPECT_THAT(bare.err, HasSubstr("--stub"));
  EXPECT_FALSE(exists("out.exe"));
}

TEST_F(installed_pack, version_tells_the_version_and_the_default_stubs_size_and_sha256) {
  // Digests from FIPS 180-2's examples; the last image spans many reads.
  struct digest_case {
    std::string image;
    const char* sha256;
  };
  const digest_case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  const std::string packer = install("prefix", &cases[0].image);
  // The packer finds itself with links resolved.
  const std::string stub = fs::canonical(m_dir).string() + "/prefix/share/kestor/Kestor.exe";
  for (const digest_case& c : cases) {
    write("prefix/share/kestor/Kestor.exe", c.image);
    const std::string expected = "kestor-pack " KESTOR_EXPECTED_VERSION "\nstub: " + stub +
                                 "\nstub size: " + std::to_string(c.image.size()) +
                                 " bytes\nstub SHA-256: " + c.sha256 + "\n";
    // The same report after a command's name.
    for (const auto& args : {std::vector<std::string>{"--version"}, {"create", "--version"},
                             {"list", "x.exe", "--version"}}) {
      const pack_result result = run(packer, args);
      EXPECT_EQ(result.code, 0) << result.err;
      EXPECT_EQ(result.out, expected) << ::testing::PrintToString(args);
    }
  }

  // Without a stub the report says so, and --version still succeeds.
  fs::remove(path("prefix/share/kestor/Kestor.exe"));
  const pack_result none = run(packer, {"--version"});
  EXPECT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(none.out, "kestor-pack " KESTOR_EXPECTED_VERSION "\nstub: none (no file " + stub +
                          "; create needs --stub)\n");
}

}  // namespace

// The place to write is checked before any input is read: a missing input is never what gets
// reported when the output itself cannot work, and nothing already there is touched.
TEST_F(kestor_pack, create_checks_where_it_writes_before_reading_the_inputs) {
  write("payload.bin", "the payload");
  ASSERT_EQ(::link(path("stub.exe").c_str(), path("stub-link.exe").c_str()), 0);
  fs::create_directories(path("folder"));
  fs::create_directories(path("locked"));
  fs::permissions(path("locked"), fs::owner_read | fs::owner_exe);
  struct output_case {
    const char* what;
    std::vector<std::string> args;  // after "create"
    const char* message;
  };
  std::vector<output_case> cases = {
      {"the payload itself", {"-o", "payload.bin", "--stub", "stub.exe", "--file", "k=payload.bin"},
       "cannot write 'payload.bin': it is the file 'payload.bin' as well"},
      {"the payload by another path", {"-o", "./payload.bin", "--stub", "stub.exe", "--file", "k=payload.bin"},
       "cannot write './payload.bin': it is the file 'payload.bin' as well"},
      {"a hard link to the stub", {"-o", "stub-link.exe", "--stub", "stub.exe"},
       "cannot write 'stub-link.exe': it is the stub image as well"},
      {"a directory", {"-o", "folder", "--stub", "stub.exe", "--file", "k=missing.bin"},
       "cannot write 'folder': it is a directory"},
      {"a missing folder", {"-o", "out/Setup.exe", "--stub", "stub.exe", "--file", "k=missing.bin"},
       "cannot write 'out/Setup.exe': the folder 'out' does not exist"},
      {"a file as folder", {"-o", "payload.bin/Setup.exe", "--stub", "stub.exe"},
       "cannot write 'payload.bin/Setup.exe': 'payload.bin' is not a folder"},
      {"a dry run into a directory", {"--dry-run", "-o", "folder", "--stub", "stub.exe"},
       "cannot write 'folder': it is a directory"},
  };
  if (geteuid() != 0) {
    cases.push_back({"an unwritable folder", {"-o", "locked/Setup.exe", "--stub", "stub.exe", "--file", "k=missing.bin"},
                     "cannot write 'locked/Setup.exe': Permission denied"});
  }
  for (const output_case& c : cases) {
    std::vector<std::string> args = {"create"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const pack_result result = pack(args);
    EXPECT_EQ(result.code, 1) << c.what;
    EXPECT_THAT(result.err, HasSubstr(c.message)) << c.what;
    EXPECT_THAT(result.err, Not(HasSubstr("missing.bin"))) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    EXPECT_EQ(read("payload.bin"), "the payload") << c.what;
    EXPECT_EQ(read("stub.exe"), stub_image) << c.what;
    EXPECT_THAT(leftovers(), ::testing::IsEmpty()) << c.what;
  }
  EXPECT_TRUE(fs::is_empty(path("folder")));
  fs::permissions(path("locked"), fs::owner_all);
}

// A write that fails is told with the system's reason and blamed on the place written to, and
// leaves nothing behind: not the package, not its temporary file, not an extracted file.
TEST_F(kestor_pack, a_failed_write_gives_the_systems_reason_and_leaves_nothing) {
  write("big.bin", std::string(3 << 20, 'b'));
  create("big.exe", {"--value", "executable32=big.bin", "--file", "big=big.bin"});
  // Files above 1 MiB cannot be written: the write fails with EFBIG ("File too large").
  const std::string limit = "trap '' XFSZ; ulimit -f 1024";
  const pack_result created =
      pack({"create", "-o", "out.exe", "--stub", "stub.exe", "--value", "executable32=big.bin", "--file", "big=big.bin"},
           limit);
  EXPECT_EQ(created.code, 1);
  EXPECT_THAT(created.err, HasSubstr("writing 'out.exe' failed: File too large (at the file 'big.bin')"));
  EXPECT_FALSE(exists("out.exe"));
  EXPECT_THAT(leftovers(), ::testing::IsEmpty());

  const pack_result extracted = pack({"extract", "big.exe", "work"}, limit);
  EXPECT_EQ(extracted.code, 1);
  EXPECT_THAT(extracted.err, HasSubstr("File too large"));
  EXPECT_THAT(extracted.err, HasSubstr("work/big.bin"));
  EXPECT_THAT(extracted.err, Not(HasSubstr("does not accept")));
  EXPECT_TRUE(fs::is_empty(path("work")));
}

// A file already in DIR is replaced only with --overwrite; without it the command ends before
// writing anything, not even the files that are not in the way.
TEST_F(kestor_pack, extract_replaces_files_only_when_asked) {
  write("a.txt", "new a");
  write("b.txt", "new b");
  create("ab.exe", {"--value", "executable32=a.txt", "--file", "=a.txt", "--file", "=b.txt"});
  struct overwrite_case {
    const char* what;
    std::vector<std::string> before;  // names already in work/, each holding "old"
    bool overwrite;
    int code;
    std::vector<std::string> after;   // "name=content" left in work/
  };
  const std::vector<overwrite_case> cases = {
      {"empty folder", {}, false, 0, {"a.txt=new a", "b.txt=new b"}},
      {"an unrelated file", {"c.txt"}, false, 0, {"a.txt=new a", "b.txt=new b", "c.txt=old"}},
      {"a file in the way", {"b.txt"}, false, 1, {"b.txt=old"}},
      {"a file in the way, replaced", {"b.txt"}, true, 0, {"a.txt=new a", "b.txt=new b"}},
  };
  for (const overwrite_case& c : cases) {
    fs::remove_all(path("work"));
    fs::create_directories(path("work"));
    for (const std::string& name : c.before) write("work/" + name, "old");
    std::vector<std::string> args = {"extract", "ab.exe", "work"};
    if (c.overwrite) args.insert(args.begin() + 1, "--overwrite");
    const pack_result result = pack(args);
    EXPECT_EQ(result.code, c.code) << c.what << result.err;
    if (c.code != 0) {
      EXPECT_THAT(result.err, HasSubstr("'work/b.txt' already exists; give --overwrite to replace it")) << c.what;
    }
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(path("work"))) {
      const std::string name = entry.path().filename().string();
      after.push_back(name + "=" + read("work/" + name));
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, c.after) << c.what;
  }
}

// Interrupted while a large payload goes through: the process ends with 128 + the signal and
// leaves complete files only (no package, no temporary file, no cut extracted file).
TEST_F(kestor_pack, interrupts_leave_complete_files_only) {
  const std::uint64_t payload_size = 768ull << 20;
  write("small.txt", "small");
  fs::resize_file((write("big.bin", ""), path("big.bin")), payload_size);  // sparse
  // The package for extract: the small file is met first, so it is complete when the big one
  // is cut short.
  create("big.exe", {"--value", "executable32=small.txt", "--file", "=big.bin", "--file", "=small.txt"});

  // Starts kestor-pack, waits until a temporary file in `folder` has grown, then signals it.
  const auto interrupted = [this](const std::vector<std::string>& args, const std::string& folder, int signal_number) {
    std::vector<char*> argv = {const_cast<char*>(pack_program())};
    for (const std::string& argument : args) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(m_dir.c_str()) != 0) ::_exit(99);
      ::execv(argv[0], argv.data());
      ::_exit(98);
    }
    for (int wait = 0; wait < 3000; ++wait) {
      bool growing = false;
      if (fs::exists(path(folder))) {
        for (const auto& entry : fs::directory_iterator(path(folder))) {
          const std::string name = entry.path().filename().string();
          if (name.find(".partial") != std::string::npos && fs::file_size(entry.path()) > (64u << 20)) growing = true;
        }
      }
      if (growing) break;
      ::usleep(10000);
    }
    ::kill(child, signal_number);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };

  for (const int signal_number : {SIGINT, SIGTERM}) {
    const std::string what = "signal " + std::to_string(signal_number);
    EXPECT_EQ(interrupted({"create", "-o", "out.exe", "--stub", "stub.exe", "--value", "executable32=big.bin", "--file", "=big.bin"}, ".", signal_number),
              128 + signal_number)
        << what;
    EXPECT_FALSE(exists("out.exe")) << what;
    EXPECT_THAT(leftovers(), ::testing::IsEmpty()) << what;

    fs::remove_all(path("work"));
    fs::create_directories(path("work"));
    EXPECT_EQ(interrupted({"extract", "big.exe", "work"}, "work", signal_number), 128 + signal_number) << what;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(path("work"))) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"small.txt"}) << what;
    EXPECT_EQ(read("work/small.txt"), "small") << what;
  }
  // A closed terminal ends the run the same way.
  EXPECT_EQ(interrupted({"create", "-o", "out.exe", "--stub", "stub.exe", "--value", "executable32=big.bin", "--file", "=big.bin"}, ".", SIGHUP),
            128 + SIGHUP);
  EXPECT_FALSE(exists("out.exe"));
  EXPECT_THAT(leftovers(), ::testing::IsEmpty());
}

// Asked for JSON, every run prints exactly one JSON object on standard output, with "error" when
// it fails, whatever the failure: the command line, the package, the file system.
TEST_F(kestor_pack, json_is_one_object_with_an_error_on_every_failure) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  fs::create_directories(path("folder"));
  write("setup.exe", "MZ");
  create("good.exe", {"--file", "=setup.exe", "--value", "executable32=setup.exe", "--value", "k=v"});
  std::string damaged = read("good.exe");
  damaged[damaged.size() - 109] ^= 1;  // the value "v", before its key, kind and the tail
  write("damaged.exe", damaged);
  struct json_case {
    std::vector<std::string> args;
    int code;
    const char* error;
  };
  const std::vector<json_case> cases = {
      {{"list", "--json", "nosuch.exe"}, 1, "cannot be opened"},
      {{"list", "--json", "pipe"}, 1, "not a regular file"},
      {{"list", "--json", "folder"}, 1, "'folder' is a directory"},
      {{"list", "--json", "damaged.exe"}, 1, "fails its digest"},
      {{"list", "--json", "a.exe", "b.exe"}, 2, "more than one package"},
      {{"list", "--json", "--bogus", "good.exe"}, 2, "unknown option '--bogus'"},
      {{"list", "good.exe", "--json", "--version", "--bogus"}, 2, "unknown option '--bogus'"},
      {{"explain", "--json", "nosuch.exe"}, 1, "exit code 1"},
      {{"explain", "--json", "pipe"}, 1, "not a regular file"},
      {{"explain", "--json", "--work-number", "x", "good.exe"}, 2, "32-bit number"},
      {{"explain", "--json", "--temp"}, 2, "--temp needs a value"},
  };
  for (const json_case& c : cases) {
    const std::string what = ::testing::PrintToString(c.args);
    const pack_result result = pack(c.args);
    EXPECT_EQ(result.code, c.code) << what;
    EXPECT_THAT(result.err, Not(::testing::IsEmpty())) << what;
    pt::ptree tree;
    ASSERT_NO_THROW(tree = parse_json(result.out)) << what << result.out;
    EXPECT_THAT(tree.get<std::string>("error", ""), HasSubstr(c.error)) << what << result.out;
  }
}

// Names and values typed in UTF-8 reach the stub's ANSI calls as bytes: --codepage converts them
// into the code page of the target machines; without it, bytes outside ASCII are stored as typed
// with a warning that shows what such a machine reads.
TEST_F(kestor_pack, names_and_values_are_stored_as_the_stub_will_read_them) {
  write("payload.bin", "payload");
  write("long.txt", std::string(200000, 'v'));
  write("line.txt", "text\n");
  write("setup.exe", "MZ");
  write("b.exe", "MZ");
  struct text_case {
    const char* what;
    std::vector<std::string> args;  // after create -o out.exe --stub stub.exe
    int code;
    std::string stored;             // bytes the package holds (code 0)
    const char* message;            // on standard error
  };
  const std::vector<text_case> cases = {
      {"name as typed", {"--file", "k=payload.bin", "--name", "na\xc3\xafve.txt"}, 0, "na\xc3\xafve.txt",
       "the stored name 'na\xc3\xafve.txt' holds bytes outside ASCII, which the stub hands to Windows as they are: "
       "on a system running code page 1252 it reads 'na\xc3\x83\xc2\xafve.txt'; give --codepage N"},
      {"value as typed", {"--value", "greeting=gr\xc3\xbc\xc3\x9f"}, 0, "gr\xc3\xbc\xc3\x9f",
       "the value of 'greeting' holds bytes outside ASCII"},
      {"name in 1252", {"--codepage", "1252", "--file", "k=payload.bin", "--name", "na\xc3\xafve.txt"}, 0,
       record_content("na\xefve.txt"), ""},
      {"value in 1252", {"--codepage", "1252", "--value", "greeting=gr\xc3\xbc\xc3\x9f"}, 0,
       record_content("gr\xfc\xdf"), ""},
      {"name in 932", {"--codepage", "932", "--file", "k=payload.bin", "--name", "\xe6\x97\xa5\xe6\x9c\xac.txt"}, 0,
       record_content("\x93\xfa\x96\x7b.txt"), ""},
      {"character the code page lacks", {"--codepage", "1252", "--value", "k=\xe6\x97\xa5"}, 1, "",
       "the value of 'k' cannot be written in code page 1252"},
      {"no UTF-8", {"--codepage", "1252", "--value", "k=\xff"}, 1, "", "cannot be written in code page 1252"},
      {"unknown code page", {"--codepage", "99999", "--value", "k=v"}, 2, "", "code page 99999 is not known"},
      {"no number", {"--codepage", "latin1", "--value", "k=v"}, 2, "", "--codepage needs a Windows code page number"},
      {"value from a file", {"--value-file", "readme=long.txt"}, 0, record_content(std::string(200000, 'v')), ""},
      {"value from a file, as it is", {"--value-file", "k=line.txt"}, 0, record_content("text\n"), ""},
      {"value file missing", {"--value-file", "k=nothing.txt"}, 1, "", "cannot read value file 'nothing.txt'"},
      {"two values of one key", {"--file", "=b.exe", "--value", "executable32=a.exe", "--value", "executable32=b.exe"},
       0, "b.exe",
       "warning: key 'executable32' is given twice ('a.exe' and 'b.exe'); the stub takes the one given last, 'b.exe'"},
      {"a value and a file of one key", {"--value", "k=text", "--file", "k=payload.bin"}, 0, "payload",
       "warning: key 'k' is given twice ('text' and 'payload.bin')"},
  };
  for (const text_case& c : cases) {
    fs::remove(path("out.exe"));
    std::vector<std::string> args = {"create", "-o", "out.exe", "--stub", "stub.exe"};
    // A program to start, unless the case names its own.
    if (std::none_of(c.args.begin(), c.args.end(),
                     [](const std::string& a) { return a.rfind("executable32=", 0) == 0; })) {
      args.insert(args.end(), {"--file", "=setup.exe", "--value", "executable32=setup.exe"});
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    const pack_result result = pack(args);
    EXPECT_EQ(result.code, c.code) << c.what << result.err;
    EXPECT_THAT(result.err, HasSubstr(c.message)) << c.what;
    if (c.code != 0) {
      EXPECT_FALSE(exists("out.exe")) << c.what;
      continue;
    }
    if (std::string(c.message).empty()) {
      EXPECT_EQ(result.err, "") << c.what;
    }
    EXPECT_THAT(read("out.exe"), HasSubstr(c.stored)) << c.what;
  }
}

// The options in each --help text and in the manual page are the options the code takes: the
// table every command line is checked against, and each command's own parsing of it.
namespace {

using option_set = std::set<std::string>;

option_set names(const std::vector<option_spec>& options) {
  option_set found;
  for (const option_spec& option : options) {
    found.insert(option.long_name);
    if (option.short_name) found.insert(option.short_name);
  }
  return found;
}

// Options listed in a help text: lines that start, after their indent, with an option.
option_set help_options(const std::string& help) {
  static const std::regex listed(R"(^ +(-[A-Za-z])?(?:, )?(--[a-z][a-z-]*)?)");
  option_set found;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, listed)) continue;
    for (int group = 1; group <= 2; ++group)
      if (match[group].matched) found.insert(match[group].str());
  }
  return found;
}

// Options the manual page lists per section (".SS create", ".SH OPTIONS"): the tag line of each
// ".TP" paragraph.
std::map<std::string, option_set> manual_options(const std::string& page) {
  static const std::regex option(R"((\\-\\-[a-z][a-z\\-]*|\\-[A-Za-z])\b)");
  std::map<std::string, option_set> sections;
  std::string section;
  bool tag_next = false;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SS ", 0) == 0 || line.rfind(".SH ", 0) == 0) section = line.substr(4);
    if (tag_next) {
      for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
        sections[section].insert(std::regex_replace(it->str(), std::regex(R"(\\-)"), "-"));
      }
    }
    tag_next = line == ".TP";
  }
  return sections;
}

}  // namespace

TEST_F(kestor_pack, help_texts_and_the_manual_page_list_the_options_the_code_takes) {
  const option_set common = names(common_options());
  const std::map<std::string, option_set> manual = manual_options(read_file(KESTOR_MANUAL_PAGE));
  EXPECT_EQ(help_options(pack({"--help"}).out), common);
  ASSERT_TRUE(manual.count("OPTIONS"));
  EXPECT_EQ(manual.at("OPTIONS"), common);
  for (const command_spec& command : command_table()) {
    const option_set own = names(command.options);
    // A command's own help and section may repeat a common option that matters to it.
    const auto without_common = [&common](option_set listed) {
      for (const std::string& name : common) listed.erase(name);
      return listed;
    };
    const pack_result help = pack({command.name, "--help"});
    EXPECT_EQ(help.out, command.help);
    EXPECT_EQ(without_common(help_options(help.out)), own) << command.name;
    ASSERT_TRUE(manual.count(command.name)) << command.name;
    EXPECT_EQ(without_common(manual.at(command.name)), own) << command.name;
    // And the command's parser takes each of them.
    for (const option_spec& option : command.options) {
      std::vector<std::string> args = {command.name, option.long_name};
      if (option.takes_value) args.push_back("x=y");
      const pack_result result = pack(args);
      EXPECT_THAT(result.err, Not(HasSubstr("unknown option"))) << command.name << ' ' << option.long_name;
    }
  }
}

// Conventions: -V is --version, -q takes away progress and confirmations but not errors, and an
// unknown option ends with exit code 2 wherever it stands.
TEST_F(kestor_pack, version_quiet_and_unknown_options_follow_the_conventions) {
  const pack_result version = pack({"--version"});
  EXPECT_EQ(pack({"-V"}).out, version.out);
  EXPECT_EQ(pack({"list", "-V"}).out, version.out);
  const std::vector<std::vector<std::string>> wrong = {
      {"--version", "--bogus"}, {"-V", "x"}, {"--help", "--bogus"}, {"list", "--version", "--bogus"},
      {"create", "--help", "--bogus"}, {"extract", "-x", "a", "b"}, {"explain", "p.exe", "--json", "--nope"},
      {"create", "-q", "-o", "out.exe", "--stub", "stub.exe", "--bogus"},
  };
  for (const auto& args : wrong) {
    const pack_result result = pack(args);
    EXPECT_EQ(result.code, 2) << ::testing::PrintToString(args);
    EXPECT_THAT(result.err, Not(::testing::IsEmpty())) << ::testing::PrintToString(args);
    EXPECT_FALSE(exists("out.exe"));
  }
  write("a.txt", "a");
  const pack_result quiet = pack(
      {"create", "-q", "-o", "out.exe", "--stub", "stub.exe", "--value", "executable32=a.txt", "--file", "k=a.txt"});
  EXPECT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.out + quiet.err, "");
  const pack_result quiet_extract = pack({"extract", "--quiet", "out.exe", "work"});
  EXPECT_EQ(quiet_extract.code, 0) << quiet_extract.err;
  EXPECT_THAT(quiet_extract.out, Not(HasSubstr("wrote")));
  EXPECT_EQ(read("work/a.txt"), "a");
  const pack_result quiet_failure = pack({"create", "-q", "-o", "out.exe", "--stub", "stub.exe", "--file", "k=none"});
  EXPECT_EQ(quiet_failure.code, 1);
  EXPECT_THAT(quiet_failure.err, HasSubstr("cannot read file 'none'"));
}

// The temporary names stay within the file system's name length: a package or a stored name
// near the limit is written as well as a short one.
TEST_F(kestor_pack, long_names_are_written_through_their_temporary_names) {
  const std::string name(250, 'n');
  write("a.txt", "a");
  create(name, {"--value", "executable32=" + name, "--file", "=a.txt", "--name", name});
  const pack_result result = pack({"extract", name, "work"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(read("work/" + name), "a");
}

// On a terminal the progress line is cleared before any other line is printed: what the user
// sees of each line is that line alone, not the rest of the progress display behind it.
TEST_F(kestor_pack, the_progress_line_is_cleared_before_other_output) {
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1) to give the packer a terminal";
  fs::resize_file((write("big.bin", ""), path("big.bin")), 40u << 20);  // above the display's threshold
  create("big.exe", {"--value", "executable32=big.bin", "--file", "=big.bin"});
  const pack_result result =
      run_program("/usr/bin/script", m_dir, {"-qfc", std::string(pack_program()) + " extract big.exe work", "/dev/null"});
  ASSERT_THAT(result.out, HasSubstr("extracting big.exe: ")) << "no progress display to clear";
  // What a terminal shows of each line: every carriage return starts overwriting from the left.
  std::vector<std::string> shown;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    std::string screen;
    std::istringstream parts(line);
    for (std::string part; std::getline(parts, part, '\r');) {
      if (part.size() > screen.size()) screen.resize(part.size());
      screen.replace(0, part.size(), part);
    }
    shown.push_back(screen.substr(0, screen.find_last_not_of(' ') + 1));
  }
  EXPECT_THAT(shown, ::testing::Contains("wrote work/big.bin (41943040 bytes)")) << result.out;
}
