#include "tools/package_reading.hpp"

#include <memory>

#include "archive/bounded_input_file.hpp"
#include "archive/extract_archive.hpp"
#include "archive/file_name_check.hpp"
#include "archive/read_record.hpp"
#include "archive/record_format.hpp"
#include "archive/tail_search.hpp"
#include "tools/package_snapshot.hpp"
#include "tools/progress_input_file.hpp"
#include "tools/progress_meter.hpp"
#include "tools/shown_text.hpp"
#include "resources/messages.hpp"

namespace {

class entry_collector : public archive_observer {
 public:
  entry_collector(package_reading& reading, package_listener& listener) : m_reading(reading), m_listener(listener) {}

  bool on_entry(const archive_entry& entry, entry_content& content) override {
    // Nothing is written, but a file's content is verified before the entry counts: a damaged
    // one ends the walk as the stub's extraction would end.
    if (content.present() && content.read(nullptr).status != record_status::intact) return false;
    ++m_reading.entries;
    m_listener.on_entry(entry);
    // The stub's extraction stops at the first file it may not create.
    if (entry.kind == entry_kind::file && !is_extractable_file_name(entry.text)) {
      m_reading.name_refused = true;
      m_reading.refused_name = entry.text;
      return false;
    }
    if (entry.kind == entry_kind::value || (entry.kind == entry_kind::file && !entry.key.empty()))
      m_reading.values.insert_if_absent(entry.key, entry.text);
    if (entry.kind == entry_kind::file) m_reading.files.add(entry.text);
    return true;
  }

 private:
  package_reading& m_reading;
  package_listener& m_listener;
};

// The headers, the tail search and the walk; `reading.size` is set.
void read(const std::string& path, package_reading& reading, package_listener& listener) {
  plinth::result<std::unique_ptr<input_file>> opened = open_input_file(path);
  if (!opened) {
    reading.error = opened.error();
    return listener.on_start(reading);
  }
  const std::unique_ptr<input_file> file = std::move(*opened);
  reading.opened = true;

  progress_meter meter("reading " + path, reading.size, reading.size);
  progress_input_file archive(*file, meter);
  reading.region = find_signed_region(archive);
  if (!reading.region.trusted()) {
    reading.error = reading.region.error;
    return listener.on_start(reading);
  }
  if (reading.region.certificate_table)
    reading.certificate_table = inspect_certificate_table(*file, *reading.region.certificate_table);
  bounded_input_file signed_part(archive, reading.region.end);
  const tail_search_result tail = find_archive_tail(signed_part);
  if (!tail.found) {
    reading.error = tail.error;
    return listener.on_start(reading);
  }
  reading.tail_found = true;
  reading.tail_end = tail.end;
  listener.on_start(reading);
  entry_collector collector(reading, listener);
  reading.outcome = walk_archive(signed_part, collector, held_text_limit);
}

}  // namespace

std::string package_reading::failure_caption() const {
  if (!opened) return messages::open_failed_caption;
  if (!region.trusted() || !tail_found) return messages::no_archive_caption;
  if (name_refused) return messages::extract_failed_caption;
  return std::string();
}

package_reading read_package(const std::string& path, package_listener& listener) {
  const package_snapshot snapshot = take_package_snapshot(path);
  package_reading reading;
  reading.size = snapshot.size;
  read(path, reading, listener);
  confirm_package_unchanged(path, snapshot);
  return reading;
}

bool carries_archive(const std::string& path, signed_region& region, std::uint32_t& tail_end) {
  const plinth::result<std::unique_ptr<input_file>> file = open_input_file(path);
  if (!file) return false;
  region = find_signed_region(**file);
  if (!region.trusted()) return false;
  bounded_input_file signed_part(**file, region.end);
  const tail_search_result tail = find_archive_tail(signed_part);
  if (!tail.found) return false;
  tail_end = tail.end;
  std::string content;
  return load_record(signed_part, content) == record_status::intact &&
         content == std::string(record_format::tail_marker, record_format::tail_marker_size);
}
