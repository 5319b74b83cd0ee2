#pragma once
// A file whose end, as far as the reading code can tell, lies at a given offset: nothing at or
// after it is ever read, and a move from the end counts from there. The archive of a signed
// package is read through one, ending where the certificate table begins.
#include <cstdint>

#include "archive/input_file.hpp"

class bounded_input_file : public input_file {
 public:
  bounded_input_file(input_file& file, std::uint32_t end) : m_file(file), m_end(end) {}

  plinth::result<void> move(std::int32_t distance, origin from) override;
  plinth::result<void> read(void* buffer, std::uint32_t size) override;
  std::uint32_t position() const override { return m_file.position(); }

 private:
  input_file& m_file;
  std::uint32_t m_end;
};
