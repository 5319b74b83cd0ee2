#pragma once
// A directory held open so that no other process can rename, delete or replace it: opened without
// following a link, checked to be the directory that was meant, and shared for reading and writing
// but never for deletion. It is removed through a handle, and only while it is still that
// directory, never by a path alone.
#include <string>

#include "plinth/plain_file.hpp"
#include "plinth/unique_handle.hpp"

class held_directory {
 public:
  // Holds nothing.
  held_directory() = default;

  // Opens `path` (with or without its trailing backslash) and holds it when it is a directory,
  // not a reparse point, and the system's final path for it is `final_path` (compared by the file
  // systems' rule, without regard to case); otherwise holds nothing.
  static held_directory open(const std::string& path, const std::wstring& final_path);

  bool valid() const { return m_handle.valid(); }
  // The path as given to open().
  const std::string& path() const { return m_path; }

  // Lets the directory go and deletes it, which succeeds only when it is empty: the path is
  // opened again without following a link and deleted through that handle when it is still the
  // directory held. True when it was deleted.
  bool remove();

 private:
  std::string m_path;
  plinth::unique_handle m_handle;
  plinth::file_identity m_identity;
};

// The system's final path ("C:\..." or "\\server\share\...", long names, links resolved) of the
// directory at `path`, without a trailing backslash; empty when it cannot be opened.
std::wstring directory_final_path(const std::string& path);
