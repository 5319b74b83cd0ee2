#include "installer/work_directory.hpp"

#include <windows.h>
#include <sddl.h>

#include <optional>

#include "installer/remove_tree.hpp"
#include "installer/show_message.hpp"
#include "installer/system_random.hpp"
#include "installer/windows_tree_file_system.hpp"
#include "installer/work_directory_path.hpp"
#include "resources/messages.hpp"
#include "plinth/read_sized_string.hpp"
#include "plinth/unique_resource.hpp"

namespace {

plinth::unique_local_memory work_directory_descriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(work_directory_security_descriptor, SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return {};
  return plinth::unique_local_memory(descriptor);
}

}  // namespace

bool directory_creator::create(const std::wstring& path, void* security_descriptor) const {
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, security_descriptor, FALSE};
  return CreateDirectoryW(path.c_str(), &attributes) != 0;
}

const directory_creator& system_directory_creator() {
  static const directory_creator creator;
  return creator;
}

plinth::result<std::wstring> read_temp_path() {
  // The wide call: the narrow one maps a name the code page cannot hold to a look-alike ("Ŝam"
  // becomes "Sam", another directory) or to "?".
  DWORD error = 0;
  std::wstring path = plinth::read_sized_string<wchar_t>([&error](std::uint32_t size, wchar_t* buffer) {
    const DWORD length = GetTempPathW(size, buffer);
    error = length == 0 ? GetLastError() : 0;
    return static_cast<std::uint32_t>(length);
  });
  if (!path.empty()) return path;
  // A path that keeps growing between the calls is given up after a few rounds.
  return plinth::failure{error != 0 ? error : static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)};
}

held_directory make_work_directory(bool silent) {
  // Names drawn from the clock can be planted in advance; random ones cannot.
  const plinth::result<std::wstring> temp = read_temp_path();
  // A path too long for the call is no failure to get one: the run refuses rather than move to
  // the C:\Temp that every user of the machine shares.
  if (!temp && temp.error() == ERROR_FILENAME_EXCED_RANGE) return {};
  const std::optional<std::uint32_t> bits = system_random_bits();
  if (!bits) return {};
  // Without a temporary directory the work directory goes to the fall-back.
  return make_work_directory_in(temp.value_or(L""), random_work_directory_number(*bits), silent);
}

held_directory make_work_directory_in(const std::wstring& temp_path, std::int32_t first_number, bool silent,
                                      const directory_creator& creator) {
  std::wstring temp = temp_path;
  if (temp.empty()) {
    show_message(silent, messages::no_temp_path_text, messages::no_temp_path_caption);
    temp = L"C:\\Temp\\";
  }
  if (temp.back() != L'\\' && temp.back() != L'/') temp += L'\\';
  // Normally there already; the fall-back may have to be made. A failure shows below.
  CreateDirectoryW(temp.c_str(), nullptr);

  const plinth::unique_local_memory descriptor = work_directory_descriptor();
  if (!descriptor) return {};
  // The work directory must turn out to lie right in the temporary directory, as the system
  // names it (links resolved).
  const std::optional<file_location> temp_location = directory_location(temp);
  if (!temp_location) return {};

  std::int32_t number = first_number;
  for (int attempt = 0; attempt < work_directory_tries; ++attempt, number = next_work_directory_number(number)) {
    // The name is ASCII ("TVN", digits, a minus sign), the same in every code page.
    const std::string narrow_name = work_directory_name(number);
    const std::wstring name(narrow_name.begin(), narrow_name.end());
    const std::wstring work = temp + name;
    if (!creator.create(work, descriptor.get())) {
      // Only a taken name is worth another try; anything else fails for every name alike.
      if (GetLastError() != ERROR_ALREADY_EXISTS) break;
      continue;
    }
    // Between its creation and its opening, another process may have put something else under
    // the name: then the directory made is left alone and the next name tried.
    held_directory held = held_directory::open(work, location_in(*temp_location, name.substr(0, name.size() - 1)));
    if (held.valid()) return held;
  }
  return {};
}

void leave_work_directory(held_directory& work_directory) {
  // Right under a drive root the parent is "C:", which would leave the current directory in the
  // work directory and keep it from being removed.
  const std::wstring parent = directory_argument(parent_directory(work_directory.path()));
  if (!parent.empty()) SetCurrentDirectoryW(parent.c_str());
  windows_tree_file_system file_system(work_directory.location());
  remove_tree_contents(work_directory.path(), file_system);
  work_directory.remove();
}
