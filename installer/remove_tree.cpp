#include "installer/remove_tree.hpp"

namespace {

// The directory's path with its trailing separator; empty for an empty path, which would become
// "\", the root of the current drive.
std::wstring directory_of(const std::wstring& path) {
  if (path.empty()) return path;
  return path.back() == L'\\' || path.back() == L'/' ? path : path + L'\\';
}

}  // namespace

bool remove_tree_contents(const std::wstring& path, tree_file_system& file_system) {
  const std::wstring directory = directory_of(path);
  if (directory.empty()) return false;
  const auto entries = file_system.list(directory);
  if (!entries) return false;
  for (const directory_entry& entry : *entries) {
    const std::wstring full = directory + entry.name;
    if (!entry.directory) {
      // A read-only file or one held open stays; so, then, does the tree above it.
      file_system.delete_file(full);
    } else if (entry.name.empty() || entry.name == L"." || entry.name == L"..") {
      // The directory itself and its parent.
    } else if (entry.reparse_point) {
      // Removing a directory link removes the link only; descending would delete the target's
      // files, which may lie anywhere on the machine.
      file_system.remove_directory(full);
    } else {
      remove_tree(full, file_system);
    }
  }
  return true;
}

bool remove_tree(const std::wstring& path, tree_file_system& file_system) {
  // A directory that cannot be listed is left as it is, the directory itself included.
  return remove_tree_contents(path, file_system) && file_system.remove_directory(directory_of(path));
}
