// kestor-pack list: what the stub meets when it reads a package, and whether it accepts it.
#include <iostream>
#include <sstream>
#include <vector>

#include "archive/file_name_check.hpp"
#include "archive/os_error.hpp"
#include "archive/record_format.hpp"
#include "resources/messages.hpp"
#include "tools/argument_cursor.hpp"
#include "tools/commands.hpp"
#include "tools/json_writer.hpp"
#include "tools/package_launch.hpp"
#include "tools/package_reading.hpp"
#include "tools/shown_text.hpp"
#include "tools/tool_error.hpp"

const char list_help[] =
    "Usage: kestor-pack list PACKAGE [--json]\n"
    "\n"
    "Reads PACKAGE with the stub's own reading code, from the tail record towards the start, and\n"
    "prints each entry in the order the stub meets it: kind, key, stored name or value, size and\n"
    "whether its digest was verified (the stub entry's name and image are never read). Then the\n"
    "bytes after the tail record (padding, the certificate table of a signature), where the part\n"
    "of the file the signature covers ends (the stub looks for the archive only there), warnings\n"
    "about bytes in the certificate table that signing never writes, and the verdict.\n"
    "Nothing is written. A text longer than 65536 bytes is shown by its first 65536 bytes, its\n"
    "length and its MD5 digest. PACKAGE has to be a regular file (it is read from its end); one\n"
    "that changes while it is read ends the command with an error.\n"
    "\n"
    "  --json   the same as one JSON object; archive texts are bytes in the Windows ANSI code\n"
    "           page, and each byte outside ASCII appears as the code point of its value; a text\n"
    "           shown cut has beside it NAME_truncated (true), NAME_size and NAME_md5; every\n"
    "           run prints exactly one object, with \"error\" when it fails\n"
    "\n"
    "Exit code 0 when the stub accepts the package and starts its payload, 1 when it does not\n"
    "(\"verdict: will not start\" for a payload it would not start, judged for a start without\n"
    "arguments from C:\\Temp\\), 2 for a wrong command line.\n";

namespace {

const char* kind_name(entry_kind kind) {
  switch (kind) {
    case entry_kind::tail: return "tail";
    case entry_kind::value: return "value";
    case entry_kind::file: return "file";
    case entry_kind::stub: return "stub";
    case entry_kind::unknown: break;
  }
  return "unknown";
}

const char* role_name(record_role role) {
  switch (role) {
    case record_role::kind: return "kind";
    case record_role::key: return "key";
    case record_role::value: return "value";
    case record_role::name: return "name";
    case record_role::content: return "content";
  }
  return "";
}

const char* stop_name(extraction_stop stop) {
  switch (stop) {
    case extraction_stop::stub: return "stub";
    case extraction_stop::unreadable: return "unreadable";
    case extraction_stop::damaged: return "damaged";
    case extraction_stop::refused_name: return "refused name";
    case extraction_stop::not_opened:
    case extraction_stop::no_archive:
    case extraction_stop::file_failed: break;
  }
  return "";
}

// Whether the walk stopped at a record it could not read or that failed its digest.
bool stopped_at_a_record(extraction_stop stop) {
  return stop == extraction_stop::unreadable || stop == extraction_stop::damaged;
}

// The bytes the archive leaves at the end of the package: the padding up to the end of the signed
// part, the certificate table, and whatever follows the table.
struct trailing_bytes {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t padding = 0;
  std::uint64_t after_table = 0;
};

trailing_bytes trailing(const archive_location& location, std::uint64_t size) {
  trailing_bytes bytes;
  bytes.offset = location.tail_end;
  bytes.size = size > location.tail_end ? size - location.tail_end : 0;
  bytes.padding = location.region.end - location.tail_end;
  if (location.region.certificate_table) bytes.after_table = size - location.region.certificate_table->end();
  return bytes;
}

// What the certificate table holds that signing never writes there.
std::vector<std::string> warnings(const package_reading& reading) {
  std::vector<std::string> found;
  if (!reading.certificate_table) return found;
  const certificate_table_contents& table = *reading.certificate_table;
  if (!table.signature_found) {
    found.push_back("the certificate table holds no signature");
  } else if (table.unsigned_bytes > 0) {
    std::string warning = "the certificate table holds " + std::to_string(table.unsigned_bytes) +
                          " bytes after its signature; signing never writes them: the package was "
                          "altered after signing";
    if (table.tail_end) {
      warning += " (they hold a tail record ending at offset " + std::to_string(*table.tail_end) +
                 ", which the stub never reads)";
    }
    found.push_back(warning);
  }
  return found;
}

// Why the stub does not accept the package, in a few words; empty when it does.
std::string refusal(const extraction_result& extraction, std::uint64_t size) {
  if (extraction.stop == extraction_stop::not_opened)
    return "the package cannot be opened: " + os_error_text(extraction.report->error);
  if (size >= record_format::package_size_limit) {
    return "the package is " + std::to_string(size) + " bytes; the stub reads only packages smaller than " +
           std::to_string(record_format::package_size_limit) + " bytes";
  }
  const archive_location& location = extraction.location;
  if (!location.region.trusted()) return std::string("no archive can be trusted: ") + describe(location.region.fault);
  if (!location.found) return "no archive tail record found";
  if (extraction.stop == extraction_stop::refused_name) {
    const std::string& name = extraction.walk.entry.text;
    return "the stub refuses to create the file " + quoted_text(name) + ": " + describe(check_file_name(name));
  }
  if (extraction.stop == extraction_stop::damaged) {
    return std::string("the ") + role_name(extraction.walk.role) + " record ending at offset " +
           std::to_string(extraction.walk.position) + " fails its digest";
  }
  if (!extraction.accepted) return "the tail record is not intact";
  return std::string();
}

// The caption of the box the stub's extraction shows for the package, empty when none.
std::string failure_caption(const extraction_result& extraction) {
  return extraction.report ? extraction.report->caption : std::string();
}

// Why the stub, having accepted the archive, would not start its payload; empty when it would (or
// when it does not accept the archive).
std::string not_started_reason(const package_reading& reading) {
  if (!reading.extraction.accepted) return std::string();
  return package_launch(reading.values, reading.files).launch.reason();
}

// Text lines, each entry printed as soon as it has been read.
class text_listing : public extraction_listener {
 public:
  text_listing(const std::string& path, std::uint64_t size) : m_path(path), m_size(size) {}

  void on_archive(const archive_location& location) override {
    head();
    if (!location.found) return;
    std::cout << "tail record ends at offset " << location.tail_end << "\n";
    std::cout << "entries in reading order:\n";
  }

  void on_entry(const archive_entry& entry) override {
    std::ostringstream line;
    line << "  " << ++m_number << "  " << kind_name(entry.kind);
    switch (entry.kind) {
      case entry_kind::tail:
        line << "  verified";
        break;
      case entry_kind::value:
        line << "  " << shown_text(entry.key, entry.key_extent) << " = " << shown_text(entry.text, entry.value_extent)
             << "  " << entry.value_extent.size << " bytes, verified";
        break;
      case entry_kind::file:
        line << "  " << shown_text(entry.key, entry.key_extent) << " -> " << shown_text(entry.text, entry.value_extent)
             << "  " << entry.content.size << " bytes at offset " << entry.content.position << ", verified";
        break;
      case entry_kind::stub:
        line << "  " << shown_text(entry.key, entry.key_extent) << "  name and image not read";
        break;
      case entry_kind::unknown:
        line << "  kind " << shown_text(entry.kind_text, entry.kind_extent) << "  key "
             << shown_text(entry.key, entry.key_extent) << "  skipped by the stub";
        break;
    }
    std::cout << line.str() << '\n';
  }

  // `not_started`: why the stub would not start the payload of an archive it accepts.
  void finish(const package_reading& reading, const std::string& not_started) {
    const extraction_result& extraction = reading.extraction;
    const archive_location& location = extraction.location;
    // A package that cannot be opened has its head written here.
    if (!m_head_written) head();
    if (location.found) {
      const walk_outcome& outcome = extraction.walk;
      if (stopped_at_a_record(extraction.stop)) {
        std::cout << "reading stops: the " << role_name(outcome.role) << " record ending at offset "
                  << outcome.position
                  << (extraction.stop == extraction_stop::damaged ? " fails its digest\n" : " cannot be read\n");
      }
      const trailing_bytes bytes = trailing(location, m_size);
      std::cout << "after the tail record: " << bytes.size << " bytes";
      if (const auto& table = location.region.certificate_table) {
        std::cout << ": " << bytes.padding << " bytes of padding, the certificate table (" << table->size
                  << " bytes at offset " << table->offset << ")";
        if (bytes.after_table > 0) std::cout << ", " << bytes.after_table << " bytes after the table";
      }
      std::cout << '\n';
    }
    if (location.region.trusted() && extraction.stop != extraction_stop::not_opened) {
      if (location.region.certificate_table) {
        std::cout << "signed part: up to offset " << location.region.end << ", where the certificate table begins\n";
      } else {
        std::cout << "signed part: no certificate table, the archive is looked for up to the end of the file\n";
      }
    }
    for (const std::string& warning : warnings(reading)) std::cout << "warning: " << warning << '\n';
    const std::string reason = refusal(extraction, m_size);
    if (!not_started.empty()) {
      std::cout << "verdict: will not start: " << not_started << " (the stub shows \""
                << messages::spawn_failed_caption << "\")\n";
    } else if (reason.empty()) {
      std::cout << "verdict: accepted\n";
    } else {
      std::cout << "verdict: refused, " << reason;
      const std::string caption = failure_caption(extraction);
      if (!caption.empty()) std::cout << " (the stub shows \"" << caption << "\")";
      std::cout << '\n';
    }
  }

 private:
  void head() {
    std::cout << "package " << m_path << ", " << m_size << " bytes\n";
    m_head_written = true;
  }

  const std::string& m_path;
  std::uint64_t m_size;
  bool m_head_written = false;
  int m_number = 0;
};

// One JSON object, each entry written as soon as it has been read.
class json_listing : public extraction_listener {
 public:
  json_listing(const std::string& path, std::uint64_t size) : m_path(path), m_size(size), m_json(std::cout) {}

  void on_archive(const archive_location& location) override { head(true, location); }

  void on_entry(const archive_entry& entry) override {
    m_json.begin_object();
    m_json.member("kind", kind_name(entry.kind));
    text_member(m_json, "kind_text", entry.kind_text, entry.kind_extent);
    if (entry.kind != entry_kind::tail) text_member(m_json, "key", entry.key, entry.key_extent);
    switch (entry.kind) {
      case entry_kind::value:
        text_member(m_json, "value", entry.text, entry.value_extent);
        m_json.member("size", entry.value_extent.size);
        break;
      case entry_kind::file:
        text_member(m_json, "name", entry.text, entry.value_extent);
        m_json.member("size", entry.content.size);
        m_json.member("offset", entry.content.position);
        break;
      default:
        break;
    }
    m_json.member("digest", entry.kind == entry_kind::stub ? "not read" : "verified");
    m_json.member("end", entry.end);
    m_json.end_object();
  }

  // Only a package that could not be opened has no head yet.
  void fail(const std::string& message) {
    if (!m_head_written) head(false, archive_location());
    m_json.fail(message);
  }

  void finish(const package_reading& reading, const std::string& not_started) {
    const extraction_result& extraction = reading.extraction;
    const archive_location& location = extraction.location;
    const bool opened = extraction.stop != extraction_stop::not_opened;
    // A package that cannot be opened has its head and an empty list of entries written here.
    if (!m_head_written) head(opened, location);
    json_writer& json = m_json;
    json.end_array();
    if (location.found) {
      json.key("stop");
      json.begin_object();
      json.member("reason", stop_name(extraction.stop));
      if (stopped_at_a_record(extraction.stop)) {
        json.member("record", role_name(extraction.walk.role));
        json.member("end", extraction.walk.position);
      }
      json.end_object();
      const trailing_bytes bytes = trailing(location, m_size);
      json.key("after_tail");
      json.begin_object();
      json.member("offset", bytes.offset);
      json.member("size", bytes.size);
      json.member("padding", bytes.padding);
      json.key("certificate_table");
      if (const auto& table = location.region.certificate_table) {
        json.begin_object();
        json.member("offset", table->offset);
        json.member("size", table->size);
        json.end_object();
      } else {
        json.null();
      }
      json.member("after_table", bytes.after_table);
      json.end_object();
    }
    if (opened) {
      json.key("signed_region");
      json.begin_object();
      json.member("trusted", location.region.trusted());
      if (location.region.trusted()) json.member("end", location.region.end);
      json.member("image_end", location.region.image_end);
      json.end_object();
    }
    json.key("warnings");
    json.begin_array();
    for (const std::string& warning : warnings(reading)) json.value(warning);
    json.end_array();
    json.member("accepted", extraction.accepted);
    json.member("starts_payload", extraction.accepted && not_started.empty());
    json.key("launch_refusal");
    if (not_started.empty()) json.null(); else json.value(not_started);
    const std::string reason = not_started.empty() ? refusal(extraction, m_size) : "will not start: " + not_started;
    json.key("reason");
    if (reason.empty()) json.null(); else json.value(reason);
    // Every run that ends with a non-zero exit code carries "error".
    if (!reason.empty()) json.member("error", reason);
    const std::string caption = not_started.empty() ? failure_caption(extraction) : messages::spawn_failed_caption;
    json.key("message_box");
    if (caption.empty()) json.null(); else json.value(caption);
    json.end_object();
  }

 private:
  // Everything before the entries.
  void head(bool opened, const archive_location& location) {
    m_json.begin_object();
    m_json.member("package", m_path);
    m_json.member("size", m_size);
    m_json.member("opened", opened);
    m_json.member("tail_found", location.found);
    if (location.found) m_json.member("tail_end", location.tail_end);
    m_json.key("entries");
    m_json.begin_array();
    m_head_written = true;
  }

  const std::string& m_path;
  std::uint64_t m_size;
  bool m_head_written = false;
  json_writer m_json;
};

}  // namespace

int list_command(const arguments& args) {
  argument_cursor cursor(args);
  std::string path;
  bool json = false;
  while (!cursor.done()) {
    const std::string argument = cursor.next();
    if (argument == "--json") {
      json = true;
    } else if (is_option(argument)) {
      throw usage_error("unknown option '" + argument + "'");
    } else if (path.empty()) {
      path = argument;
    } else {
      throw usage_error("more than one package given");
    }
  }
  if (path.empty()) throw usage_error("no package given");

  const package_snapshot snapshot = take_package_snapshot(path);
  package_reading reading;
  std::string not_started;
  if (json) {
    json_listing listing(path, snapshot.size);
    try {
      reading = read_package(path, snapshot, listing);
      not_started = not_started_reason(reading);
    } catch (const std::exception& e) {
      // The object begun for the entries is ended with the error, whatever stands open.
      listing.fail(e.what());
      throw;
    }
    listing.finish(reading, not_started);
  } else {
    text_listing listing(path, snapshot.size);
    reading = read_package(path, snapshot, listing);
    not_started = not_started_reason(reading);
    listing.finish(reading, not_started);
  }
  const extraction_result& extraction = reading.extraction;
  if (extraction.accepted && not_started.empty()) return 0;
  // The listing shows the verdict; standard error says why the run failed, for scripts and for
  // the user who sent the listing elsewhere.
  if (extraction.stop == extraction_stop::not_opened) {
    std::cerr << "kestor-pack list: error: cannot open '" << path << "': " << os_error_text(extraction.report->error)
              << '\n';
  } else if (!extraction.accepted) {
    std::cerr << "kestor-pack list: the stub does not accept " << path << ": " << refusal(extraction, snapshot.size)
              << '\n';
  } else {
    std::cerr << "kestor-pack list: the stub would not start the payload of " << path << ": " << not_started << '\n';
  }
  return 1;
}
