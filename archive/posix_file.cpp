// The file layer over POSIX calls, for the native build (tests, fuzzing, the packer). It keeps
// the Windows rules the reading code relies on: 32-bit positions, no move before the start.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "archive/input_file.hpp"
#include "archive/output_file.hpp"
#include "archive/record_format.hpp"

namespace {

// Sole owner of one file descriptor.
class file_descriptor {
 public:
  explicit file_descriptor(int fd) : m_fd(fd) {}
  file_descriptor(file_descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  file_descriptor(const file_descriptor&) = delete;
  file_descriptor& operator=(const file_descriptor&) = delete;
  ~file_descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }

 private:
  int m_fd;
};

class posix_input_file : public input_file {
 public:
  explicit posix_input_file(int fd) : m_fd(fd) {}

  plinth::result<void> move(std::int32_t distance, origin from) override {
    std::int64_t base = m_position;
    if (from == origin::end) {
      struct stat status;
      if (::fstat(m_fd.get(), &status) != 0) return fail(errno);
      base = status.st_size;
    }
    const std::int64_t target = base + distance;
    if (target < 0) return fail(EINVAL);
    if (target > record_format::max_position) return fail(EOVERFLOW);
    if (::lseek(m_fd.get(), static_cast<off_t>(target), SEEK_SET) < 0) return fail(errno);
    m_position = static_cast<std::uint32_t>(target);
    return {};
  }

  plinth::result<void> read(void* buffer, std::uint32_t size) override {
    char* bytes = static_cast<char*>(buffer);
    while (size > 0) {
      const ssize_t got = ::read(m_fd.get(), bytes, size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(errno);
      if (got == 0) return fail(ENODATA);
      bytes += got;
      size -= static_cast<std::uint32_t>(got);
      m_position += static_cast<std::uint32_t>(got);
    }
    return {};
  }

  std::uint32_t position() const override { return m_position; }

 private:
  // The code is left in errno too, as a failed call would.
  static plinth::failure fail(int code) {
    errno = code;
    return plinth::failure{static_cast<os_error>(code)};
  }

  file_descriptor m_fd;
  std::uint32_t m_position = 0;
};

class posix_output_file : public output_file {
 public:
  explicit posix_output_file(int fd) : m_fd(fd) {}
  posix_output_file(int fd, std::string path, held_output_files::holding& holding)
      : m_fd(fd), m_path(std::move(path)), m_holding(&holding) {}

  plinth::result<void> write(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t written = ::write(m_fd.get(), bytes, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return plinth::failure{static_cast<os_error>(written < 0 ? errno : ENOSPC)};
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
    return {};
  }

  plinth::result<void> finish() override;

 private:
  file_descriptor m_fd;
  std::string m_path;
  held_output_files::holding* m_holding = nullptr;  // where the file is kept once finished
};

class posix_output_file_system : public output_file_system {
 public:
  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override {
    // Never through a link: what is written must be the plain file of that name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return plinth::failure{static_cast<os_error>(errno)};
    return std::make_unique<posix_output_file>(fd);
  }

  void remove(const std::string& path) override { ::unlink(path.c_str()); }
};

}  // namespace

// Here files are only kept open: POSIX has no sharing modes that would keep writers out.
class held_output_files::holding {
 public:
  std::map<std::string, file_descriptor> files;
};

plinth::result<void> posix_output_file::finish() {
  if (!m_holding) return {};
  struct stat written, reopened;
  const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return plinth::failure{static_cast<os_error>(errno)};
  file_descriptor reader(fd);
  if (::fstat(m_fd.get(), &written) != 0 || ::fstat(fd, &reopened) != 0 || written.st_dev != reopened.st_dev ||
      written.st_ino != reopened.st_ino)
    return plinth::failure{EBADMSG};
  m_holding->files.erase(m_path);
  m_holding->files.emplace(m_path, std::move(reader));
  return {};
}

held_output_files::held_output_files() : m_holding(std::make_unique<holding>()) {}
held_output_files::~held_output_files() = default;

plinth::result<std::unique_ptr<output_file>> held_output_files::create(const std::string& path) {
  if (m_holding->files.erase(path) != 0) ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return plinth::failure{static_cast<os_error>(errno)};
  return std::make_unique<posix_output_file>(fd, path, *m_holding);
}

void held_output_files::remove(const std::string& path) {
  m_holding->files.erase(path);
  ::unlink(path.c_str());
}

void held_output_files::release() { m_holding->files.clear(); }

plinth::result<std::unique_ptr<input_file>> open_input_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return plinth::failure{static_cast<os_error>(errno)};
  return std::make_unique<posix_input_file>(fd);
}

output_file_system& system_output_files() {
  static posix_output_file_system files;
  return files;
}
