#include "archive/extract_archive.hpp"

#include "archive/bounded_input_file.hpp"
#include "archive/file_name_check.hpp"
#include "archive/variable_table.hpp"
#include "resources/messages.hpp"

namespace {

// Puts value entries into the table and writes file entries into the destination directory.
class extraction : public archive_observer {
 public:
  extraction(const std::string& destination, variable_table& table, failure_reporter& reporter,
             output_file_system& files, text_bound* bound, extraction_listener* listener)
      : m_destination(destination),
        m_table(table),
        m_reporter(reporter),
        m_files(files),
        m_bound(bound),
        m_listener(listener) {}

  // The failure of a file that ended the walk, if one did.
  struct file_failure {
    extraction_stop stop;
    extraction_report report;
  };
  std::optional<file_failure> failure;

  bool on_entry(const archive_entry& entry, entry_content& content) override {
    if (entry.kind != entry_kind::file && m_listener) m_listener->on_entry(entry);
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
    const bool refused = !is_extractable_file_name(entry.text);
    if (refused) {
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
    if (m_listener) m_listener->on_entry(entry);
    if (!entry.key.empty()) insert(entry);
    if (!out) return failed(refused ? extraction_stop::refused_name : extraction_stop::file_failed, target, error);
    if (!reading.written) {
      // A partly written program must not stay behind to be started by anyone.
      discard(out, target);
      return failed(extraction_stop::file_failed, target, reading.written.error());
    }
    if (const plinth::result<void> finished = out->finish(); !finished) {
      discard(out, target);
      return failed(extraction_stop::file_failed, target, finished.error());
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

  bool failed(extraction_stop stop, const std::string& target, os_error error) {
    failure = file_failure{stop, extraction_report{messages::extract_failed_caption, target, error}};
    m_reporter.report(messages::extract_failed_caption, target, error);
    return false;
  }

  const std::string& m_destination;
  variable_table& m_table;
  failure_reporter& m_reporter;
  output_file_system& m_files;
  text_bound* m_bound;
  extraction_listener* m_listener;
};

// Why a walk that no file's failure ended stopped.
extraction_stop stop_of(const walk_outcome& walk) {
  switch (walk.stop) {
    case walk_stop::stub: return extraction_stop::stub;
    case walk_stop::damaged: return extraction_stop::damaged;
    case walk_stop::unreadable:
    case walk_stop::observer: break;
  }
  return extraction_stop::unreadable;
}

void report(extraction_result& result, failure_reporter& reporter, extraction_report report) {
  reporter.report(report.caption, report.path, report.error);
  result.report = std::move(report);
}

}  // namespace

extraction_result extract_archive(input_file& archive, const std::string& archive_path,
                                  const std::string& destination, variable_table& table, failure_reporter& reporter,
                                  output_file_system& files, text_bound* bound, extraction_listener* listener) {
  extraction_result result;
  result.location = locate_archive(archive);
  if (listener) listener->on_archive(result.location);
  if (!result.location.found) {
    result.stop = extraction_stop::no_archive;
    report(result, reporter, {messages::no_archive_caption, archive_path, result.location.error});
    return result;
  }
  bounded_input_file signed_part(archive, result.location.region.end);
  extraction observer(destination, table, reporter, files, bound, listener);
  result.walk = walk_archive(signed_part, observer, bound ? bound->limit : whole_texts);
  if (observer.failure) {
    result.stop = observer.failure->stop;
    result.report = observer.failure->report;
  } else {
    result.stop = stop_of(result.walk);
    result.accepted = result.walk.result;
  }
  return result;
}

extraction_result unopened_package(const std::string& archive_path, os_error error, failure_reporter& reporter) {
  extraction_result result;
  report(result, reporter, {messages::open_failed_caption, archive_path, error});
  return result;
}

extraction_result extract_archive(const std::string& archive_path, const std::string& destination,
                                  variable_table& table, failure_reporter& reporter, output_file_system& files,
                                  text_bound* bound, extraction_listener* listener) {
  const plinth::result<std::unique_ptr<input_file>> archive = open_input_file(archive_path);
  if (!archive) return unopened_package(archive_path, archive.error(), reporter);
  return extract_archive(**archive, archive_path, destination, table, reporter, files, bound, listener);
}
