#pragma once
// An output stream buffer over an open file descriptor that keeps the system's error code of the
// first write that failed, so that a failure is reported with its reason ("No space left on
// device") instead of a bare stream state.
#include <streambuf>
#include <vector>

#include "archive/os_error.hpp"

class descriptor_output : public std::streambuf {
 public:
  explicit descriptor_output(int descriptor);

  // The system's code for the first failed write; 0 while every write succeeded.
  os_error error() const { return m_error; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;

 private:
  bool write_all(const char* data, std::size_t size);
  bool drain();

  int m_descriptor;
  os_error m_error = 0;
  std::vector<char> m_buffer;
};
