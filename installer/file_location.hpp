#pragma once
// Where an open file or directory lies, as the system reports it for the handle: its volume and
// its path on that volume ("\users\me\Temp\TVN1\setup.exe"). Unlike the final path by handle,
// which some systems (Wine) cannot give for 260 characters or more, this works at any length. A
// link the system followed shows as its target's location.
#include <optional>
#include <string>

struct file_location {
  unsigned long volume = 0;
  std::wstring path;  // from the volume's root, without a trailing backslash ("\" for the root)
};

std::optional<file_location> location_of(void* handle);

// The location of `name` right inside the directory at `directory`.
file_location location_in(const file_location& directory, const std::wstring& name);

// Whether two locations are the same, by the file systems' rule (ignoring case).
bool same_location(const file_location& a, const file_location& b);

// Whether `inner` lies below the directory at `outer`, at any depth (not the directory itself).
bool lies_inside(const file_location& inner, const file_location& outer);
