#pragma once
// A file written under a temporary name beside its final one and renamed into place only once it
// is complete, so that a run that fails half-way, or is interrupted, never leaves a partial file:
// not under the final name, and not under the temporary one either.
#include <memory>
#include <ostream>
#include <string>

#include "tools/descriptor_output.hpp"
#include "tools/interrupt_cleanup.hpp"
#include "plinth/result.hpp"

class temporary_file {
 public:
  // Creates the temporary file in the directory of `final_path`, new (never an existing file or
  // link). Throws tool_error naming `final_path` and the system's reason on failure.
  explicit temporary_file(const std::string& final_path);
  // The same without throwing.
  static plinth::result<std::unique_ptr<temporary_file>> create(const std::string& final_path);
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;
  // Removes the temporary file unless it was committed.
  ~temporary_file();

  std::ostream& stream() { return m_stream; }
  const std::string& final_path() const { return m_final_path; }

  // The system's code for the first write, close or rename that failed, 0 when none did.
  os_error error() const { return m_error ? m_error : m_buffer->error(); }

  // Writes what is buffered, closes the file and renames it to the final name, replacing a file
  // of that name. False when that failed (see error()); the temporary file is then still there.
  bool finish();
  // finish(), throwing tool_error with the system's reason on failure.
  void commit();

 private:
  temporary_file() : m_stream(nullptr) {}
  plinth::result<void> open(const std::string& final_path);
  void close();

  std::string m_final_path;
  std::string m_path;
  int m_descriptor = -1;
  os_error m_error = 0;
  std::unique_ptr<descriptor_output> m_buffer;
  std::ostream m_stream;
  std::unique_ptr<interrupt_removal> m_removal;
  bool m_committed = false;
};
