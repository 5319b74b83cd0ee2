#include "archive/recorded_output_files.hpp"

#include <algorithm>

#include <boost/algorithm/string/predicate.hpp>

namespace {

// Only ASCII letters fold: the classic locale's toupper leaves every other byte as it is.
bool same_name(const std::string& a, const std::string& b) {
  return boost::algorithm::iequals(a, b, std::locale::classic());
}

}  // namespace

void extracted_files::add(const std::string& name) {
  if (std::find(m_names.begin(), m_names.end(), name) == m_names.end()) m_names.push_back(name);
}

void extracted_files::remove(const std::string& name) {
  m_names.erase(std::remove(m_names.begin(), m_names.end(), name), m_names.end());
}

bool extracted_files::holds(const std::string& name) const {
  return std::any_of(m_names.begin(), m_names.end(), [&](const std::string& held) { return same_name(held, name); });
}

class recorded_output_files::recorded_file : public output_file {
 public:
  recorded_file(std::unique_ptr<output_file> file, std::string name, extracted_files& finished)
      : m_file(std::move(file)), m_name(std::move(name)), m_finished(finished) {}

  plinth::result<void> write(const void* data, std::size_t size) override { return m_file->write(data, size); }

  plinth::result<void> finish() override {
    plinth::result<void> finished = m_file->finish();
    if (finished) m_finished.add(m_name);
    return finished;
  }

 private:
  std::unique_ptr<output_file> m_file;
  std::string m_name;
  extracted_files& m_finished;
};

recorded_output_files::recorded_output_files(output_file_system& files, std::string destination)
    : m_files(files), m_destination(std::move(destination)) {}

std::string recorded_output_files::name_of(const std::string& path) const {
  return path.compare(0, m_destination.size(), m_destination) == 0 ? path.substr(m_destination.size()) : path;
}

plinth::result<std::unique_ptr<output_file>> recorded_output_files::create(const std::string& path) {
  // A file of that name being made again is not complete until this one is.
  const std::string name = name_of(path);
  m_finished.remove(name);
  plinth::result<std::unique_ptr<output_file>> file = m_files.create(path);
  if (!file) return file;
  return std::make_unique<recorded_file>(std::move(*file), name, m_finished);
}

void recorded_output_files::remove(const std::string& path) {
  m_finished.remove(name_of(path));
  m_files.remove(path);
}
