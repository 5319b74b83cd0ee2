#include "installer/work_directory_path.hpp"

#include "plinth/format.hpp"

std::int32_t random_work_directory_number(std::uint32_t random_bits) {
  return static_cast<std::int32_t>(random_bits & 0x7fffffffu);
}

std::int32_t next_work_directory_number(std::int32_t number) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(number) + 1u);
}

std::string work_directory_name(std::int32_t number) {
  return plinth::sprintf_string("TVN%i\\", static_cast<int>(number));
}

namespace {

template <class text>
text parent_of(const text& work_directory) {
  if (work_directory.size() < 2) return {};
  const auto cut = work_directory.rfind('\\', work_directory.size() - 2);
  if (cut == text::npos) return {};
  return work_directory.substr(0, cut);
}

template <class text>
text as_directory_argument(const text& directory) {
  if (directory.size() == 2 && directory[1] == ':') return directory + typename text::value_type('\\');
  return directory;
}

}  // namespace

std::string parent_directory(const std::string& work_directory) { return parent_of(work_directory); }
std::wstring parent_directory(const std::wstring& work_directory) { return parent_of(work_directory); }

std::string directory_argument(const std::string& directory) { return as_directory_argument(directory); }
std::wstring directory_argument(const std::wstring& directory) { return as_directory_argument(directory); }
