#include "archive/tail_search.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/record_format.hpp"

// The search examines 22-byte windows starting at size - 23, size - 24, ... down to 23 and takes
// the first that holds the marker, which is the occurrence nearest the end of the file. Moving
// back 23 bytes and reading 22 for every byte of trailing data would cost two system calls a
// byte; instead the bytes those windows cover, [23, size - 1), are read backwards in blocks that
// overlap by 21 bytes, so every window lies whole inside at least one block, and each block is
// searched from its end.
namespace {

constexpr std::uint32_t marker_size = static_cast<std::uint32_t>(record_format::tail_marker_size);
// The lowest window starts here: a move back 23 that reaches 22 or less ends the search.
constexpr std::uint32_t lowest_window = marker_size + 1;
constexpr std::uint32_t block_size = 64 * 1024;

tail_search_result failed(const plinth::result<void>& step) {
  tail_search_result result;
  result.error = step.error();
  return result;
}

}  // namespace

tail_search_result find_archive_tail(input_file& file, std::uint32_t from) {
  if (const plinth::result<void> moved = file.move(0, input_file::origin::end); !moved) return failed(moved);
  const std::uint32_t size = file.position();
  const std::uint32_t lowest = std::max(lowest_window, from);
  // No window: the first move back 23 would fail (size < 23) or reach 22 or less.
  if (std::uint64_t{size} < std::uint64_t{lowest} + marker_size + 1) return {};

  const std::string_view marker(record_format::tail_marker, marker_size);
  std::vector<char> block(std::min<std::uint32_t>(block_size, size - 1 - lowest));
  std::uint32_t block_end = size - 1;  // the last byte is in no window
  for (;;) {
    const std::uint32_t block_start =
        block_end - lowest > block.size() ? block_end - static_cast<std::uint32_t>(block.size()) : lowest;
    const std::uint32_t length = block_end - block_start;
    plinth::result<void> step = move_to(file, block_start);
    if (step) step = file.read(block.data(), length);
    if (!step) return failed(step);
    const std::size_t found = std::string_view(block.data(), length).rfind(marker);
    if (found != std::string_view::npos) {
      // Where the search stands after reading the matching window, then past the length and
      // digest behind the marker: the end of the tail record. Whether those 20 bytes are there is
      // for the reading of the record to find out.
      tail_search_result result;
      result.found = true;
      result.end = block_start + static_cast<std::uint32_t>(found) + marker_size +
                   static_cast<std::uint32_t>(record_format::overhead);
      // The answer stands either way: the reading of the record verifies what it finds there.
      (void)move_to(file, result.end);
      return result;
    }
    if (block_start == lowest) return {};
    block_end = block_start + marker_size - 1;
  }
}
