// Writes a package with a value and a file of any size (up to 2^31 - 4 bytes each), generated as
// they are written, for measuring kestor-pack list, extract and explain on packages far larger
// than memory: no command line can carry such a value.
//
//   large_package OUTPUT VALUE_BYTES FILE_BYTES [STUB]
//
// Without STUB the stub image is a small stand-in with trustworthy headers. Reading order: the
// tail, "executable32", the file ("installer32" -> "big.bin"), the large value ("big"), the stub.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

#include "archive/record_format.hpp"
#include "archive/record_writer.hpp"
#include "tests/archive/pe_image.hpp"

namespace {

// `size` bytes of a cheap pseudo-random sequence, made as they are read.
class generated_bytes : public std::streambuf {
 public:
  generated_bytes(std::uint64_t size, std::uint64_t seed) : m_left(size), m_state(seed | 1) {}

 protected:
  int_type underflow() override {
    if (m_left == 0) return traits_type::eof();
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, sizeof m_buffer));
    for (std::size_t i = 0; i < piece; i += 8) {
      m_state ^= m_state << 13;
      m_state ^= m_state >> 7;
      m_state ^= m_state << 17;
      for (std::size_t j = 0; j < 8 && i + j < piece; ++j) m_buffer[i + j] = static_cast<char>(m_state >> (8 * j));
    }
    m_left -= piece;
    setg(m_buffer, m_buffer, m_buffer + piece);
    return traits_type::to_int_type(m_buffer[0]);
  }

 private:
  std::uint64_t m_left;
  std::uint64_t m_state;
  char m_buffer[1 << 16];
};

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: large_package OUTPUT VALUE_BYTES FILE_BYTES [STUB]\n");
    return 2;
  }
  try {
    const std::uint64_t value_size = std::stoull(argv[2]);
    const std::uint64_t file_size = std::stoull(argv[3]);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    record_writer writer(out);
    std::istringstream image(argc == 5 ? read_whole(argv[4]) : pe_image::make(64 * 1024));
    writer.write_stub_entry(image, "Kestor.exe", record_format::stub_key);

    generated_bytes value_bytes(value_size, 7);
    std::istream value(&value_bytes);
    writer.write_record(value);
    writer.write_record("big");
    writer.write_record(record_format::kind_value);

    generated_bytes file_bytes(file_size, 11);
    std::istream file(&file_bytes);
    writer.write_file_entry("installer32", "big.bin", file);
    writer.write_value_entry("executable32", "%installer32%");
    writer.write_tail();
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::printf("%s: %llu bytes\n", argv[1], static_cast<unsigned long long>(writer.size()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "large_package: %s\n", e.what());
    return 1;
  }
  return 0;
}
