// Fuzz entry for the package reader: the input is a whole package file. The extraction runs over
// it in memory (image headers, tail search, entry walk, contents digested and written in one pass)
// and must agree with a literal rendering of the reading rules that holds every record whole and
// searches the tail one byte at a time: same answer, same table, same files written, same reports.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/extract_archive.hpp"
#include "archive/file_name_check.hpp"
#include "archive/md5.hpp"
#include "archive/record_format.hpp"
#include "archive/variable_table.hpp"
#include "tests/archive/memory_input_file.hpp"
#include "resources/messages.hpp"

namespace {

const std::string destination = "out/";

// Names starting with '!' cannot be created, so that the creation failure is reached too.
bool creatable(const std::string& path) { return path.compare(0, destination.size() + 1, destination + "!") != 0; }

class memory_files : public output_file_system {
 public:
  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override {
    if (!creatable(path)) return plinth::failure{5};
    files[path].clear();
    return std::make_unique<file>(files[path]);
  }
  void remove(const std::string& path) override { files.erase(path); }

  std::map<std::string, std::string> files;

 private:
  class file : public output_file {
   public:
    explicit file(std::string& bytes) : m_bytes(bytes) {}
    plinth::result<void> write(const void* data, std::size_t size) override {
      m_bytes.append(static_cast<const char*>(data), size);
      return {};
    }

   private:
    std::string& m_bytes;
  };
};

class caption_recorder : public failure_reporter {
 public:
  void report(const std::string& caption, const std::string& path, os_error) override {
    reports.push_back(caption + " " + path);
  }
  std::vector<std::string> reports;
};

struct reading {
  bool answer = false;
  std::map<std::string, std::string> table;
  std::map<std::string, std::string> files;
  std::vector<std::string> reports;
};

// The rules as they read.
class reference_reader {
 public:
  explicit reference_reader(const std::string& bytes) : m_bytes(bytes) {}

  reading run() {
    reading r;
    std::int64_t size = 0;
    if (!signed_part_size(size)) {
      r.reports.push_back(std::string(messages::no_archive_caption) + " package");
      return r;
    }
    m_bytes = m_bytes.substr(0, static_cast<std::size_t>(size));
    m_position = size;
    for (;;) {
      if (m_position - 23 < 0 || m_position - 23 <= 22) {
        r.reports.push_back(std::string(messages::no_archive_caption) + " package");
        return r;
      }
      m_position -= 23;
      const bool match = m_bytes.compare(static_cast<std::size_t>(m_position), 22, record_format::tail_marker) == 0;
      m_position += 22;
      if (match) break;
    }
    m_position += 20;

    bool flag = false;
    std::string kind, key, text, content;
    for (;;) {
      if (!read(kind, flag)) break;
      if (kind == record_format::tail_marker) {
        flag = true;
        continue;
      }
      if (!read(key, flag)) break;
      if (kind == record_format::kind_value) {
        if (!read(text, flag)) break;
        r.table.emplace(key, text);
      } else if (kind == record_format::kind_file) {
        if (!read(text, flag)) break;
        const std::string target = destination + text;
        if (!read(content, flag)) {
          // The file is made before its content is read and taken away again when the content
          // turns out damaged; an earlier file of that name was replaced by then. (The flag is
          // true here, the tail record having been read, so only damage clears it.)
          if (!flag && is_extractable_file_name(text) && creatable(target)) r.files.erase(target);
          break;
        }
        if (!key.empty()) r.table.emplace(key, text);
        if (!is_extractable_file_name(text) || !creatable(target)) {
          r.reports.push_back(std::string(messages::extract_failed_caption) + " " + target);
          r.answer = false;
          return r;
        }
        r.files[target] = content;
      } else if (kind == record_format::kind_stub) {
        break;
      }
    }
    r.answer = flag;
    return r;
  }

 private:
  std::uint64_t number(std::uint64_t at, int width) const {
    std::uint64_t n = 0;
    for (int i = width - 1; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(m_bytes[static_cast<std::size_t>(at + i)]);
    return n;
  }

  // The image headers: an archive is looked for only before the certificate table they name, and
  // in no file whose headers cannot be trusted.
  bool signed_part_size(std::int64_t& end) const {
    const std::uint64_t size = m_bytes.size();
    if (size < 64 || m_bytes.compare(0, 2, "MZ") != 0) return false;
    const std::uint64_t pe = number(0x3c, 4);
    if (pe + 24 > size || m_bytes.compare(static_cast<std::size_t>(pe), 4, std::string("PE\0\0", 4)) != 0) return false;
    const std::uint64_t sections = number(pe + 6, 2), optional_size = number(pe + 20, 2), optional = pe + 24;
    if (optional + optional_size > size || optional_size < 2) return false;
    const std::uint64_t magic = number(optional, 2);
    if (magic != 0x10b && magic != 0x20b) return false;
    const std::uint64_t directories_at = magic == 0x10b ? 96 : 112;
    if (optional_size < directories_at) return false;
    std::uint64_t table_offset = 0, table_size = 0;
    if (number(optional + directories_at - 4, 4) > 4) {
      if (optional_size < directories_at + 5 * 8) return false;
      table_offset = number(optional + directories_at + 32, 4);
      table_size = number(optional + directories_at + 36, 4);
    }
    const std::uint64_t section_table = optional + optional_size;
    if (section_table + 40 * sections > size) return false;
    std::uint64_t image_end = number(optional + 60, 4);
    for (std::uint64_t i = 0; i < sections; ++i) {
      const std::uint64_t raw_size = number(section_table + 40 * i + 16, 4);
      if (raw_size > 0) image_end = std::max(image_end, number(section_table + 40 * i + 20, 4) + raw_size);
    }
    end = static_cast<std::int64_t>(size);
    if (table_size == 0) return true;
    if (table_offset < image_end || table_offset + table_size > size) return false;
    end = static_cast<std::int64_t>(table_offset);
    return true;
  }

  bool read(std::string& content, bool& flag) {
    const std::int64_t end = m_position;
    if (end < 20 || end > static_cast<std::int64_t>(m_bytes.size())) return false;
    const std::string digest = m_bytes.substr(static_cast<std::size_t>(end - 16), 16);
    const auto n = static_cast<std::uint32_t>(number(static_cast<std::uint64_t>(end - 20), 4));
    // Packages hold contents of at most 2^31 - 4 bytes; a longer length cannot be stepped over.
    if (n > record_format::max_content_length) return false;
    const std::int64_t start = end - 20 - static_cast<std::int64_t>(n);
    if (start < 0) return false;
    content = m_bytes.substr(static_cast<std::size_t>(start), n);
    if (md5(content).digest() != digest) {
      flag = false;
      return false;
    }
    m_position = start;
    return true;
  }

  std::string m_bytes;
  std::int64_t m_position = 0;
};

void check(bool same, const char* what) {
  if (!same) {
    std::fprintf(stderr, "extraction and reference differ in %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  memory_input_file archive(bytes);
  variable_table table;
  caption_recorder reporter;
  memory_files files;
  reading real;
  const extraction_result result = extract_archive(archive, "package", destination, table, reporter, files);
  real.answer = result.accepted;
  real.table = table.entries();
  real.files = files.files;
  real.reports = reporter.reports;

  const reading expected = reference_reader(bytes).run();
  check(real.answer == expected.answer, "the answer");
  check(real.table == expected.table, "the table");
  check(real.files == expected.files, "the files");
  check(real.reports == expected.reports, "the reports");
  // The result carries the one report made.
  check(result.report ? real.reports == std::vector<std::string>{result.report->caption + " " + result.report->path}
                      : real.reports.empty(),
        "the returned report");
  return 0;
}
