#include "tools/descriptor_output.hpp"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Large blocks: a package is mostly a few big contents copied through.
constexpr std::size_t buffer_size = 1u << 20;

long write_some(int descriptor, const char* data, std::size_t size) {
#ifdef _WIN32
  return _write(descriptor, data, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
#else
  return static_cast<long>(::write(descriptor, data, size));
#endif
}

}  // namespace

descriptor_output::descriptor_output(int descriptor) : m_descriptor(descriptor), m_buffer(buffer_size) {
  setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

bool descriptor_output::write_all(const char* data, std::size_t size) {
  if (m_error) return false;
  while (size > 0) {
    const long written = write_some(m_descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that makes no progress is a full device as far as anyone can tell.
      m_error = written < 0 ? last_os_error() : disk_full_error();
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool descriptor_output::drain() {
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
  return write_all(m_buffer.data(), pending);
}

descriptor_output::int_type descriptor_output::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int descriptor_output::sync() { return drain() ? 0 : -1; }

std::streamsize descriptor_output::xsputn(const char* data, std::streamsize size) {
  const auto count = static_cast<std::size_t>(size);
  if (count <= static_cast<std::size_t>(epptr() - pptr())) {
    std::char_traits<char>::copy(pptr(), data, count);
    pbump(static_cast<int>(count));
    return size;
  }
  // Too big for what is left: what is buffered goes first, then the block itself, uncopied.
  if (!drain() || !write_all(data, count)) return 0;
  return size;
}
