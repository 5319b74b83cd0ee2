#pragma once
// Deletion of a directory with everything below it, over an abstract file system so that the
// walk itself is tested on every platform, links included.
#include <optional>
#include <string>
#include <vector>

struct directory_entry {
  std::wstring name;
  bool directory = false;
  // A junction, a symbolic link or another reparse point: its target lies elsewhere.
  bool reparse_point = false;
};

// The operations the walk needs; paths are full paths in UTF-16, the system's own form, which
// holds every name a program in the tree can give its files.
class tree_file_system {
 public:
  virtual ~tree_file_system() = default;
  // Every entry of the directory `directory` (which ends in a separator), "." and ".." included
  // as the system reports them; nothing when the directory cannot be listed.
  virtual std::optional<std::vector<directory_entry>> list(const std::wstring& directory) = 0;
  virtual bool delete_file(const std::wstring& path) = 0;
  virtual bool remove_directory(const std::wstring& path) = 0;
};

// Deletes every file and sub-directory below `path` (with or without a trailing "\" or "/") and
// then the directory itself; true when the directory itself was removed. What cannot be deleted
// stays, silently, and with it every directory above it. Every sub-directory is removed, those
// whose names begin with a dot too. A linked directory is never entered: the link is removed and
// its target left untouched, so the walk cannot reach outside the tree. An empty path removes
// nothing.
bool remove_tree(const std::wstring& path, tree_file_system& file_system);

// The same, but the directory itself stays: for a caller that removes it in its own way. False
// when the directory cannot be listed.
bool remove_tree_contents(const std::wstring& path, tree_file_system& file_system);
