#include "archive/extract_archive.hpp"

#include "archive/archive_walk.hpp"
#include "archive/bounded_input_file.hpp"
#include "archive/file_name_check.hpp"
#include "archive/read_record.hpp"
#include "archive/signed_region.hpp"
#include "archive/tail_search.hpp"
#include "archive/variable_table.hpp"
#include "resources/messages.hpp"

namespace {

// Puts value entries into the table and writes file entries into the destination directory.
class extraction : public archive_observer {
 public:
  extraction(const std::string& destination, variable_table& table, failure_reporter& reporter,
             output_file_system& files, text_bound* bound)
      : m_destination(destination), m_table(table), m_reporter(reporter), m_files(files), m_bound(bound) {}

  bool on_entry(const archive_entry& entry, entry_content& content) override {
    switch (entry.kind) {
      case entry_kind::value:
        insert(entry);
        return true;
      case entry_kind::file:
        return write_file(entry, content);
      case entry_kind::tail:
      case entry_kind::stub:
      case entry_kind::unknown:
        break;
    }
    return true;
  }

 private:
  // The content is read once, digested and written block by block. Until its digest has matched,
  // what was written is unverified: a damaged content takes its file away again, and the walk
  // ends as for any damaged record, without a report. A file that cannot be made still has its
  // content read through the digest, since damage decides the answer before the destination does.
  bool write_file(const archive_entry& entry, entry_content& content) {
    const std::string target = m_destination + entry.text;
    os_error error = 0;
    std::unique_ptr<output_file> out;
    if (!is_extractable_file_name(entry.text)) {
      error = invalid_name_error();
    } else if (plinth::result<std::unique_ptr<output_file>> created = m_files.create(target)) {
      out = std::move(*created);
    } else {
      error = created.error();
    }
    const content_reading reading = content.read(out.get());
    if (reading.status != record_status::intact) {
      discard(out, target);
      return false;
    }
    if (!entry.key.empty()) insert(entry);
    if (!out) return failed(target, error);
    if (!reading.written) {
      // A partly written program must not stay behind to be started by anyone.
      discard(out, target);
      return failed(target, reading.written.error());
    }
    if (const plinth::result<void> finished = out->finish(); !finished) {
      discard(out, target);
      return failed(target, finished.error());
    }
    return true;
  }

  void insert(const archive_entry& entry) {
    if (!m_table.insert_if_absent(entry.key, entry.text) || !m_bound) return;
    if (is_cut(entry.key, entry.key_extent) || is_cut(entry.text, entry.value_extent))
      m_bound->cut[entry.key] = text_bound::cut_pair{entry.key_extent, entry.value_extent};
  }

  void discard(std::unique_ptr<output_file>& out, const std::string& target) {
    if (!out) return;
    out.reset();
    m_files.remove(target);
  }

  bool failed(const std::string& target, os_error error) {
    m_reporter.report(messages::extract_failed_caption, target, error);
    return false;
  }

  const std::string& m_destination;
  variable_table& m_table;
  failure_reporter& m_reporter;
  output_file_system& m_files;
  text_bound* m_bound;
};

}  // namespace

bool extract_archive(input_file& archive, const std::string& archive_path, const std::string& destination,
                     variable_table& table, failure_reporter& reporter, output_file_system& files,
                     text_bound* bound) {
  // Only the bytes the package's signature covers may steer the run: headers that cannot be
  // trusted leave no archive at all rather than one read from the end of the file.
  const signed_region region = find_signed_region(archive);
  if (!region.trusted()) {
    reporter.report(messages::no_archive_caption, archive_path, region.error);
    return false;
  }
  bounded_input_file signed_part(archive, region.end);
  const tail_search_result tail = find_archive_tail(signed_part);
  if (!tail.found) {
    // A failed move or read names its own code. A search that examined every window in vain
    // reports the thread's last error as it stands, as the stub always has.
    reporter.report(messages::no_archive_caption, archive_path, tail.error != 0 ? tail.error : last_os_error());
    return false;
  }
  extraction observer(destination, table, reporter, files, bound);
  const walk_outcome outcome = walk_archive(signed_part, observer, bound ? bound->limit : whole_texts);
  return outcome.stop != walk_stop::observer && outcome.result;
}

bool extract_archive(const std::string& archive_path, const std::string& destination, variable_table& table,
                     failure_reporter& reporter, output_file_system& files, text_bound* bound) {
  const plinth::result<std::unique_ptr<input_file>> archive = open_input_file(archive_path);
  if (!archive) {
    reporter.report(messages::open_failed_caption, archive_path, archive.error());
    return false;
  }
  return extract_archive(**archive, archive_path, destination, table, reporter, files, bound);
}
