#include "tools/temporary_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstdio>

#include "tools/tool_error.hpp"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = boost::filesystem;

namespace {

int create_new(const std::string& path) {
#ifdef _WIN32
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
#endif
}

// A hidden name beside the final one. The final name is cut so that the temporary one stays
// within the file system's name length wherever the final one does.
std::string temporary_name(const std::string& final_path) {
  const fs::path path(final_path);
  const std::string base = path.filename().string().substr(0, 100);
  return (path.parent_path() / ("." + base + fs::unique_path(".%%%%%%%%.partial").string())).string();
}

int close_descriptor(int descriptor) {
#ifdef _WIN32
  return _close(descriptor);
#else
  return ::close(descriptor);
#endif
}

}  // namespace

plinth::result<void> temporary_file::open(const std::string& final_path) {
  m_final_path = final_path;
  // Beside the final file, so that the rename stays on one volume and cannot degrade to a copy.
  for (int attempt = 0; attempt < 8 && m_descriptor < 0; ++attempt) {
    m_path = temporary_name(final_path);
    // Registered before it exists: an interrupt between the two finds nothing to remove.
    m_removal = std::make_unique<interrupt_removal>(m_path);
    m_descriptor = create_new(m_path);
    if (m_descriptor < 0 && errno != EEXIST) break;
  }
  if (m_descriptor < 0) {
    const os_error error = last_os_error();
    m_removal.reset();
    m_committed = true;  // nothing to remove
    return plinth::failure{error};
  }
  m_buffer = std::make_unique<descriptor_output>(m_descriptor);
  m_stream.rdbuf(m_buffer.get());
  return {};
}

temporary_file::temporary_file(const std::string& final_path) : m_stream(nullptr) {
  if (const plinth::result<void> opened = open(final_path); !opened)
    throw tool_error("cannot write '" + final_path + "': " + os_error_text(opened.error()));
}

plinth::result<std::unique_ptr<temporary_file>> temporary_file::create(const std::string& final_path) {
  std::unique_ptr<temporary_file> file(new temporary_file());
  if (const plinth::result<void> opened = file->open(final_path); !opened) return plinth::failure{opened.error()};
  return file;
}

temporary_file::~temporary_file() {
  if (m_committed) return;
  close();
  std::remove(m_path.c_str());
}

void temporary_file::close() {
  if (m_descriptor < 0) return;
  m_stream.flush();
  if (close_descriptor(m_descriptor) != 0 && !m_error) m_error = last_os_error();
  m_descriptor = -1;
}

bool temporary_file::finish() {
  close();
  if (error()) return false;
  boost::system::error_code failure;
  fs::rename(m_path, m_final_path, failure);
  if (failure) {
    m_error = static_cast<os_error>(failure.value());
    return false;
  }
  m_committed = true;
  m_removal.reset();
  return true;
}

void temporary_file::commit() {
  if (!finish()) throw tool_error("writing '" + m_final_path + "' failed: " + os_error_text(error()));
}
