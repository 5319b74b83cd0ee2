#pragma once
// The Windows file system under remove_tree, confined to one directory: every entry is opened
// without following a link and deleted through that handle, and only when the opened entry lies
// inside that directory (or is that directory itself). Another process can swap an entry for a link between the listing and
// the deletion, and some systems (Wine, for a host's symbolic link) open a link's target even
// when asked for the link itself: neither may cost a file outside the directory.
#include <utility>

#include "installer/file_location.hpp"
#include "installer/remove_tree.hpp"

class windows_tree_file_system : public tree_file_system {
 public:
  explicit windows_tree_file_system(file_location confined_to) : m_confined_to(std::move(confined_to)) {}

  std::optional<std::vector<directory_entry>> list(const std::wstring& directory) override;
  bool delete_file(const std::wstring& path) override;
  bool remove_directory(const std::wstring& path) override;

 private:
  bool delete_inside(const std::wstring& path, bool directory);

  file_location m_confined_to;
};
