#include "tools/staged_output_files.hpp"

#include <cstdio>

#include "tools/temporary_file.hpp"

namespace {

class staged_file : public output_file {
 public:
  explicit staged_file(std::unique_ptr<temporary_file> file) : m_file(std::move(file)) {}

  bool write(const void* data, std::size_t size, os_error& error) override {
    if (m_file->stream().write(static_cast<const char*>(data), static_cast<std::streamsize>(size))) return true;
    error = m_file->error() ? m_file->error() : disk_full_error();
    return false;
  }

  bool finish(os_error& error) override {
    if (m_file->finish()) return true;
    error = m_file->error();
    return false;
  }

 private:
  std::unique_ptr<temporary_file> m_file;  // removed again unless finished
};

}  // namespace

std::unique_ptr<output_file> staged_output_files::create(const std::string& path, os_error& error) {
  std::unique_ptr<temporary_file> file = temporary_file::create(path, error);
  if (!file) return nullptr;
  return std::make_unique<staged_file>(std::move(file));
}

void staged_output_files::remove(const std::string& path) { std::remove(path.c_str()); }
