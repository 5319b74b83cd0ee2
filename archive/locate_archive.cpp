#include "archive/locate_archive.hpp"

#include "archive/bounded_input_file.hpp"
#include "archive/tail_search.hpp"

archive_location locate_archive(input_file& file) {
  archive_location location;
  // Only the bytes the package's signature covers may steer the run: headers that cannot be
  // trusted leave no archive at all rather than one read from the end of the file.
  location.region = find_signed_region(file);
  if (!location.region.trusted()) {
    location.error = location.region.error;
    return location;
  }
  bounded_input_file signed_part(file, location.region.end);
  const tail_search_result tail = find_archive_tail(signed_part);
  if (!tail.found) {
    location.error = tail.error != 0 ? tail.error : last_os_error();
    return location;
  }
  location.found = true;
  location.tail_end = tail.end;
  return location;
}
