#pragma once
// Where the extraction writes files: created afresh, written in pieces, closed by the
// destructor. An interface so that the same extraction runs over the real file system and over
// memory (fuzzing).
#include <cstddef>
#include <memory>
#include <string>

#include "archive/os_error.hpp"
#include "plinth/result.hpp"

class output_file {
 public:
  virtual ~output_file() = default;

  // Writes all `size` bytes. A system failure fails with its code, a write that makes no
  // progress with disk_full_error().
  virtual plinth::result<void> write(const void* data, std::size_t size) = 0;

  // The content is complete. A file system that holds its files (held_output_files) keeps it
  // from here on, or fails when it cannot.
  virtual plinth::result<void> finish() { return {}; }
};

class output_file_system {
 public:
  virtual ~output_file_system() = default;

  // Creates the file, replacing one of that name: generic write access, other openers may only
  // read, attributes normal with the sequential-scan hint.
  virtual plinth::result<std::unique_ptr<output_file>> create(const std::string& path) = 0;

  // Deletes a file; a failure is ignored (there is nobody left to tell).
  virtual void remove(const std::string& path) = 0;
};

// The machine's own file system.
output_file_system& system_output_files();

// The machine's own file system, keeping every file once its content is complete open for
// reading and closed to writers and deleters until release() or the end of this object, so
// that nobody can change a program between its extraction and its end. Such a file can still be
// read and started. A file that is not what was written, or that someone else has open, cannot be
// held, and its finish() fails as a creation would. Files are made new: a name taken by a file
// this object did not write (planted, perhaps a link) cannot be created.
class held_output_files : public output_file_system {
 public:
  held_output_files();
  ~held_output_files() override;
  held_output_files(const held_output_files&) = delete;
  held_output_files& operator=(const held_output_files&) = delete;

  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override;
  void remove(const std::string& path) override;

  // Lets every held file go.
  void release();

  class holding;  // the held files, one platform's way

 private:
  std::unique_ptr<holding> m_holding;
};
