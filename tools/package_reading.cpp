#include "tools/package_reading.hpp"

#include <memory>

#include "archive/bounded_input_file.hpp"
#include "archive/locate_archive.hpp"
#include "archive/read_record.hpp"
#include "archive/record_format.hpp"
#include "tools/discarded_files.hpp"
#include "tools/progress_input_file.hpp"
#include "tools/progress_meter.hpp"
#include "tools/shown_text.hpp"

package_reading read_package(const std::string& path, const package_snapshot& snapshot, extraction_listener& listener) {
  package_reading reading;
  // The listing says what the stub would show; nothing is shown while reading.
  failure_reporter& failures = unshown_failures();
  const plinth::result<std::unique_ptr<input_file>> file = open_input_file(path);
  discarded_files files;
  recorded_output_files recorded(files, std::string());
  text_bound texts(held_text_limit);
  if (!file) {
    reading.extraction = unopened_package(path, file.error(), failures);
  } else {
    progress_meter meter("reading " + path, snapshot.size, snapshot.size);
    progress_input_file archive(**file, meter);
    reading.extraction =
        extract_archive(archive, path, std::string(), reading.values, failures, recorded, &texts, &listener);
    const signed_region& region = reading.extraction.location.region;
    if (region.trusted() && region.certificate_table)
      reading.certificate_table = inspect_certificate_table(**file, *region.certificate_table);
  }
  reading.files = recorded.finished();
  confirm_package_unchanged(path, snapshot);
  return reading;
}

bool carries_archive(const std::string& path, signed_region& region, std::uint32_t& tail_end) {
  const plinth::result<std::unique_ptr<input_file>> file = open_input_file(path);
  if (!file) return false;
  const archive_location location = locate_archive(**file);
  region = location.region;
  if (!location.found) return false;
  tail_end = location.tail_end;
  bounded_input_file signed_part(**file, region.end);
  std::string content;
  return load_record(signed_part, content) == record_status::intact &&
         content == std::string(record_format::tail_marker, record_format::tail_marker_size);
}
