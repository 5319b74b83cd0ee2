#pragma once
// Whether a stored file name may be extracted. The name is appended to the work directory as it
// stands, by a process that runs with administrator rights, so a name that could leave that
// directory, name something else than a plain file in it, or name another file than the one it
// spells is refused. The stub and the packer share this check, so that the packer never makes a
// package the stub would refuse.
#include <string>

// What is wrong with a stored name; none when it may be extracted.
enum class file_name_fault {
  none,
  empty,
  dot_or_dot_dot,           // "." or "..": the directory itself or its parent
  path_separator,           // "\" or "/": a path into another directory
  colon,                    // a drive letter or an alternate data stream
  zero_byte,                // cuts the name short on its way to the system
  control_character,        // bytes 1 to 31
  reserved_character,       // < > " | ? *
  trailing_dot_or_space,    // the system drops them, so the file created has another name
  device_name,              // CON, NUL, COM1 and the like, with or without an extension
};

file_name_fault check_file_name(const std::string& name);

inline bool is_extractable_file_name(const std::string& name) {
  return check_file_name(name) == file_name_fault::none;
}

// Why a name with this fault is refused, in words for a message ("" for none).
const char* describe(file_name_fault fault);
