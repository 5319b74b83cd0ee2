#include "tools/staged_output_files.hpp"

#include <cstdio>

#include "tools/temporary_file.hpp"

namespace {

class staged_file : public output_file {
 public:
  explicit staged_file(std::unique_ptr<temporary_file> file) : m_file(std::move(file)) {}

  plinth::result<void> write(const void* data, std::size_t size) override {
    if (m_file->stream().write(static_cast<const char*>(data), static_cast<std::streamsize>(size))) return {};
    return plinth::failure{m_file->error() ? m_file->error() : disk_full_error()};
  }

  plinth::result<void> finish() override {
    if (m_file->finish()) return {};
    return plinth::failure{m_file->error()};
  }

 private:
  std::unique_ptr<temporary_file> m_file;  // removed again unless finished
};

}  // namespace

plinth::result<std::unique_ptr<output_file>> staged_output_files::create(const std::string& path) {
  plinth::result<std::unique_ptr<temporary_file>> file = temporary_file::create(path);
  if (!file) return plinth::failure{file.error()};
  return std::make_unique<staged_file>(std::move(*file));
}

void staged_output_files::remove(const std::string& path) { std::remove(path.c_str()); }
