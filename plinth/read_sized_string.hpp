#pragma once
// Reading a text of unknown length from a system call that fills a caller's buffer, for narrow and
// wide texts alike. Portable: the call is the caller's.
#include <cstdint>
#include <string>
#include <vector>

namespace plinth {

// `call(size, buffer)` writes at most `size` characters including the terminating zero and
// returns the length it wrote (less than `size`), the size it needs (at least `size`) when the
// text does not fit, or 0 on failure, as GetTempPathA and GetFinalPathNameByHandleW do. The buffer
// starts at `initial_size` characters and grows to what the call asks for, so a long text is read
// whole. Empty on failure, and when the text keeps growing between calls (a call that never
// settles is treated as a failure; a text can change between calls, and a few rounds settle that).
template <class char_type, class call_type>
std::basic_string<char_type> read_sized_string(const call_type& call, std::uint32_t initial_size = 260) {
  constexpr int rounds = 8;
  std::vector<char_type> buffer(initial_size > 0 ? initial_size : 1);
  for (int round = 0; round < rounds; ++round) {
    const auto size = static_cast<std::uint32_t>(buffer.size());
    const std::uint32_t reported = call(size, buffer.data());
    if (reported == 0) return {};
    if (reported < size) return std::basic_string<char_type>(buffer.data(), reported);
    buffer.assign(reported + std::size_t{1}, char_type());
  }
  return {};
}

// The same for a call that does not tell the size it needs but fills the buffer to its last
// character and cuts the text when it does not fit, as GetModuleFileName does: the buffer starts at
// `initial_size` and doubles while the call fills it. Empty on failure and beyond `largest_size`.
template <class char_type, class call_type>
std::basic_string<char_type> read_filled_string(const call_type& call, std::uint32_t initial_size = 260,
                                                std::uint32_t largest_size = 65536) {
  for (std::uint32_t size = initial_size > 0 ? initial_size : 1; size <= largest_size; size *= 2) {
    std::vector<char_type> buffer(size);
    const std::uint32_t length = call(size, buffer.data());
    if (length == 0) return {};
    if (length < size) return std::basic_string<char_type>(buffer.data(), length);
  }
  return {};
}

}  // namespace plinth
