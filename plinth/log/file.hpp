#pragma once
// The log file listener: appends lines as UTF-8 to base name + ".log.txt", a file that any number
// of processes may share. A named mutex derived from the file makes the size check, the rotation
// and the append of one line atomic across all of them.
#include <cstdint>
#include <string>

#include "plinth/log/listener.hpp"
#include "plinth/plain_file.hpp"
#include "plinth/real_mutex.hpp"
#include "plinth/unique_resource.hpp"

namespace plinth {
namespace log {

class file : public listener {
 public:
  // How long a line waits for the lock. Any process of the user can take the lock and keep it;
  // a line that cannot have it by then is dropped, so that nobody can stop the writer this way.
  static constexpr unsigned long lock_wait_milliseconds = 5000;

  // Opens or creates the file and writes the byte order mark into an empty one. The file is
  // used only when it is a plain file with this one name, reached without following a link
  // (see plinth/plain_file.hpp): the log usually lies in a directory that less trusted processes
  // can write to. Throws plinth::log::generic when the file cannot be opened or is not such a
  // file, plinth::exception when the lock cannot be had.
  explicit file(const std::wstring& base_name);
  // The same for a base name in the ANSI code page.
  explicit file(const std::string& base_name);
  ~file() override;

  // Appends the line, unless the lock could not be had within lock_wait_milliseconds or cannot
  // be had at all. Never throws: a line that cannot be written is lost, nothing more.
  void write(int level, const std::string& stamp, const std::string& text) override;

  // Rotation: once the file has reached the size limit (bytes), the next line first moves its
  // contents into the numbered copies base.1.log.txt (oldest) to base.N.log.txt (newest), N the
  // number of backups, and starts the file anew. By default the limit is never reached and no
  // copies are kept. Set both before the listener is attached.
  void set_size_limit(std::uint32_t bytes) { m_size_limit = bytes; }
  void set_backups(std::uint32_t count) { m_backups = count; }

 private:
  file(const std::wstring& base_name, plain_file opened);

  // With the lock held.
  bool locked_write(const std::string& stamp, const std::string& text);
  void mark_if_empty();
  std::wstring current_name() const;
  std::wstring copy_name(std::uint32_t number) const;
  void rotate();
  void start_anew();
  void put(const std::string& bytes);

  std::wstring m_base_name;
  std::uint32_t m_size_limit;
  std::uint32_t m_backups;
  unique_handle m_handle;
  real_mutex m_lock;
};

// The name of the mutex that guards the file whose path the system reports as final_path: "log-"
// and the path in upper case, with every backslash turned into an underscore (a backslash would
// place it in a namespace). Every writer reaches the same name however it spelled the path, as
// the file system ignores case.
std::wstring lock_name_of(const std::wstring& final_path);

}  // namespace log
}  // namespace plinth
