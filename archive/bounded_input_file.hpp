#pragma once
// A file whose end, as far as the reading code can tell, lies at a given offset: nothing at or
// after it is ever read, and a move from the end counts from there. The archive of a signed
// package is read through one, ending where the certificate table begins.
#include <cstdint>

#include "archive/input_file.hpp"

class bounded_input_file : public input_file {
 public:
  bounded_input_file(input_file& file, std::uint32_t end) : m_file(file), m_end(end) {}

  bool move(std::int32_t distance, origin from) override;
  bool read(void* buffer, std::uint32_t size) override;
  std::uint32_t position() const override { return m_file.position(); }
  os_error error() const override { return m_own_error ? m_error : m_file.error(); }

 private:
  bool fail(os_error error);

  input_file& m_file;
  std::uint32_t m_end;
  bool m_own_error = false;  // the last failure was this view's, not the file's
  os_error m_error = 0;
};
