#include "installer/work_directory.hpp"

#include <windows.h>
#include <sddl.h>


#include "installer/remove_tree.hpp"
#include "installer/show_message.hpp"
#include "installer/system_random.hpp"
#include "installer/windows_tree_file_system.hpp"
#include "installer/work_directory_path.hpp"
#include "installer/work_directory_security.hpp"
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

bool create_directory(const std::string& path, void* descriptor) {
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  return CreateDirectoryA(path.c_str(), &attributes) != 0;
}

}  // namespace

std::string get_temp_path() {
  // A temporary path beyond 260 characters is read whole: falling back to "C:\Temp\" would
  // claim the system call failed and put an elevated run into a directory other users share.
  return plinth::read_sized_string<char>([](std::uint32_t size, char* buffer) {
    return static_cast<std::uint32_t>(GetTempPathA(size, buffer));
  });
}

held_directory make_work_directory(bool silent) {
  // Names drawn from the clock can be planted in advance; random ones cannot.
  const std::string temp = get_temp_path();
  const std::optional<std::uint32_t> bits = system_random_bits();
  if (!bits) return {};
  return make_work_directory_in(temp, random_work_directory_number(*bits), silent);
}

held_directory make_work_directory_in(const std::string& temp_path, std::int32_t first_number, bool silent, int tries,
                                      const directory_creator& create) {
  std::string temp = temp_path;
  if (temp.empty()) {
    show_message(silent, messages::no_temp_path_text, messages::no_temp_path_caption);
    temp = "C:\\Temp\\";
  }
  // Normally there already; the fall-back may have to be made. A failure shows below.
  CreateDirectoryA(temp.c_str(), nullptr);

  const plinth::unique_local_memory descriptor = work_directory_descriptor();
  if (!descriptor) return {};
  // The work directory must turn out to lie right in the temporary directory, as the system
  // names it (long names, links resolved).
  std::wstring temp_final = directory_final_path(temp);
  if (temp_final.empty()) return {};
  if (temp_final.back() != L'\\') temp_final += L'\\';

  std::int32_t number = first_number;
  for (int attempt = 0; attempt < tries; ++attempt, number = next_work_directory_number(number)) {
    const std::string name = work_directory_name(number);
    const std::string work = temp + name;
    if (!(create ? create(work, descriptor.get()) : create_directory(work, descriptor.get()))) {
      // Only a taken name is worth another try; anything else fails for every name alike.
      if (GetLastError() != ERROR_ALREADY_EXISTS) break;
      continue;
    }
    // Between its creation and its opening, another process may have put something else under
    // the name: then the directory made is left alone and the next name tried.
    // The name is ASCII ("TVN", digits, a minus sign), the same in every code page.
    held_directory held = held_directory::open(work, temp_final + std::wstring(name.begin(), name.end()));
    if (held.valid()) return held;
  }
  return {};
}

void leave_work_directory(held_directory& work_directory) {
  // Right under a drive root the parent is "C:", which would leave the current directory in the
  // work directory and keep it from being removed.
  const std::string parent = directory_argument(parent_directory(work_directory.path()));
  if (!parent.empty()) SetCurrentDirectoryA(parent.c_str());
  windows_tree_file_system file_system;
  remove_tree_contents(work_directory.path(), file_system);
  work_directory.remove();
}

bool remove_tree(const std::string& path) {
  windows_tree_file_system file_system;
  return remove_tree(path, file_system);
}
