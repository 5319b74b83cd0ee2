#include "archive/archive_walk.hpp"

#include <utility>

#include "archive/record_format.hpp"

const content_reading& entry_content::read(output_file* out) {
  if (!m_reading) m_reading = read_content(*m_archive, m_record, out);
  return *m_reading;
}

namespace {

class walk {
 public:
  walk(input_file& archive, archive_observer& observer, std::uint32_t text_limit)
      : m_archive(archive), m_observer(observer), m_text_limit(text_limit) {}

  walk_outcome run() {
    for (;;) {
      archive_entry entry;
      entry.end = m_archive.position();
      if (!load(entry, record_role::kind, entry.kind_text, entry.kind_extent)) return stopped(std::move(entry));
      located_record content_record;
      std::uint32_t content_end = 0;
      if (is_text(entry, record_format::tail_marker)) {
        // A marker record in kind position: the archive so far is intact, and the next record is
        // read as a new kind.
        entry.kind = entry_kind::tail;
        m_outcome.result = true;
      } else {
        if (!load(entry, record_role::key, entry.key, entry.key_extent)) return stopped(std::move(entry));
        if (is_text(entry, record_format::kind_value)) {
          entry.kind = entry_kind::value;
          if (!load(entry, record_role::value, entry.text, entry.value_extent)) return stopped(std::move(entry));
        } else if (is_text(entry, record_format::kind_file)) {
          entry.kind = entry_kind::file;
          if (!load(entry, record_role::name, entry.text, entry.value_extent)) return stopped(std::move(entry));
          content_end = m_archive.position();
          if (!locate_record(m_archive, content_record)) {
            failed(record_status::unreadable, record_role::content, content_end);
            return stopped(std::move(entry));
          }
          entry.content = content_record.span;
        } else if (is_text(entry, record_format::kind_stub)) {
          // The archive ends here; the stub's file name and image are never read.
          entry.kind = entry_kind::stub;
        }
        // Any other kind consumes just its kind and key records.
      }
      entry.start = m_archive.position();

      entry_content content;
      if (entry.kind == entry_kind::file) content = entry_content(m_archive, content_record);
      const bool go_on = m_observer.on_entry(entry, content);
      if (content.present() && (go_on || content.was_read())) {
        const record_status status = content.read(nullptr).status;
        if (status != record_status::intact) {
          failed(status, record_role::content, content_end);
          return stopped(std::move(entry));
        }
      }
      if (!go_on) {
        m_outcome.stop = walk_stop::observer;
        return stopped(std::move(entry));
      }
      if (entry.kind == entry_kind::stub) {
        m_outcome.stop = walk_stop::stub;
        return stopped(std::move(entry));
      }
      if (!move_to(m_archive, entry.start)) {
        m_outcome.stop = walk_stop::unreadable;
        m_outcome.role = record_role::kind;
        m_outcome.position = entry.start;
        return stopped(archive_entry());
      }
    }
  }

 private:
  // The kind text, compared whole: a kind held only in part is no kind the walk knows.
  static bool is_text(const archive_entry& entry, const char* kind) {
    return !is_cut(entry.kind_text, entry.kind_extent) && entry.kind_text == kind;
  }

  // One text record of the entry; false ends the walk with the outcome set.
  bool load(archive_entry& entry, record_role role, std::string& text, text_extent& extent) {
    const std::uint32_t end = m_archive.position();
    const record_status status = load_text(m_archive, m_text_limit, text, extent);
    if (status == record_status::intact) {
      entry.content = record_span{m_archive.position(), extent.size};
      return true;
    }
    failed(status, role, end);
    return false;
  }

  void failed(record_status status, record_role role, std::uint32_t end) {
    m_outcome.role = role;
    m_outcome.position = end;
    if (status == record_status::damaged) {
      m_outcome.stop = walk_stop::damaged;
      m_outcome.result = false;
    } else {
      m_outcome.stop = walk_stop::unreadable;
    }
  }

  walk_outcome stopped(archive_entry entry) {
    m_outcome.entry = std::move(entry);
    return std::move(m_outcome);
  }

  input_file& m_archive;
  archive_observer& m_observer;
  std::uint32_t m_text_limit;
  walk_outcome m_outcome;
};

}  // namespace

walk_outcome walk_archive(input_file& archive, archive_observer& observer, std::uint32_t text_limit) {
  return walk(archive, observer, text_limit).run();
}
