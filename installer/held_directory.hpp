#pragma once
// A directory held open so that no other process can rename, delete or replace it: opened without
// following a link, checked to be the directory that was meant, and shared for reading and writing
// but never for deletion. It is removed through a handle, and only while it is still that
// directory, never by a path alone. Paths are UTF-16, the system's own form, so that any name and
// any length the system allows can be held.
#include <optional>
#include <string>

#include "installer/file_location.hpp"
#include "plinth/plain_file.hpp"
#include "plinth/unique_resource.hpp"

class held_directory {
 public:
  // Holds nothing.
  held_directory() = default;

  // Opens `path` (with or without its trailing backslash) and holds it when it is a directory,
  // not a reparse point, and lies at `location`; otherwise holds nothing.
  static held_directory open(const std::wstring& path, const file_location& location);

  bool valid() const { return m_handle.valid(); }
  // The path as given to open().
  const std::wstring& path() const { return m_path; }
  const file_location& location() const { return m_location; }
  const plinth::file_identity& identity() const { return m_identity; }

  // Lets the directory go and deletes it, which succeeds only when it is empty: the path is
  // opened again without following a link and deleted through that handle when it is still the
  // directory held. True when it was deleted.
  bool remove();

 private:
  std::wstring m_path;
  plinth::unique_handle m_handle;
  plinth::file_identity m_identity;
  file_location m_location;
};

// The location of the directory at `path`, links on the way followed; nothing when it cannot be
// opened or is no directory.
std::optional<file_location> directory_location(const std::wstring& path);
