#include "archive/bounded_input_file.hpp"

#include "archive/record_format.hpp"

plinth::result<void> bounded_input_file::move(std::int32_t distance, origin from) {
  if (from == origin::current) return m_file.move(distance, from);
  const std::int64_t target = static_cast<std::int64_t>(m_end) + distance;
  if (target < 0 || target > record_format::max_position) return plinth::failure{invalid_data_error()};
  return move_to(m_file, static_cast<std::uint32_t>(target));
}

plinth::result<void> bounded_input_file::read(void* buffer, std::uint32_t size) {
  if (static_cast<std::uint64_t>(m_file.position()) + size > m_end) return plinth::failure{end_of_file_error()};
  return m_file.read(buffer, size);
}
