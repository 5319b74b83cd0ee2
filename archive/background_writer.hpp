#pragma once
// Writes blocks on a thread of its own, one block behind the caller: while the system copies one
// block into the file, the caller reads and digests the next one, so that an extraction's reading
// and writing run side by side on two processors instead of one after the other.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/os_error.hpp"

class background_writer {
 public:
  // Writes all `size` bytes or answers false with the code in `error`.
  using write_function = std::function<bool(const char* data, std::size_t size, os_error& error)>;

  explicit background_writer(write_function write);
  background_writer(const background_writer&) = delete;
  background_writer& operator=(const background_writer&) = delete;
  // Waits for the block still being written.
  ~background_writer();

  // Takes a copy of the block and returns once the block before it has been taken on. False with
  // the code of an earlier block whose write failed; nothing is written after a failure.
  bool write(const void* data, std::size_t size, os_error& error);

  // Returns once every block has been written; false with the code of a failed write.
  bool wait(os_error& error);

 private:
  void run();

  write_function m_write;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<char> m_staged;   // the next block, handed over under the mutex
  std::vector<char> m_writing;  // the block the thread writes, its own
  bool m_has_staged = false;
  bool m_busy = false;          // the thread is writing a block
  bool m_failed = false;
  os_error m_error = 0;
  bool m_stop = false;
  std::thread m_thread;         // started last, once every member it uses exists
};
