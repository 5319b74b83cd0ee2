#include "archive/background_writer.hpp"

#include <utility>

background_writer::background_writer(write_function write)
    : m_write(std::move(write)), m_thread([this] { run(); }) {}

background_writer::~background_writer() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_has_staged && !m_busy; });
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

bool background_writer::write(const void* data, std::size_t size, os_error& error) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return !m_has_staged || m_failed; });
  if (m_failed) {
    error = m_error;
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  m_staged.assign(bytes, bytes + size);
  m_has_staged = true;
  lock.unlock();
  m_changed.notify_all();
  return true;
}

bool background_writer::wait(os_error& error) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return (!m_has_staged && !m_busy) || m_failed; });
  if (m_failed) error = m_error;
  return !m_failed;
}

void background_writer::run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_has_staged || m_stop; });
    if (!m_has_staged) return;
    if (m_failed) {
      m_has_staged = false;
      m_changed.notify_all();
      continue;
    }
    std::swap(m_staged, m_writing);
    m_has_staged = false;
    m_busy = true;
    lock.unlock();
    m_changed.notify_all();
    os_error error = 0;
    const bool written = m_write(m_writing.data(), m_writing.size(), error);
    lock.lock();
    m_busy = false;
    if (!written && !m_failed) {
      m_failed = true;
      m_error = error;
    }
    m_changed.notify_all();
  }
}
