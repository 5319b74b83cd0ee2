#pragma once
// Opening a file in a directory that other, less trusted processes can write to (the user's
// temporary directory, for a process that runs elevated). Whoever can write there can put a link
// in the file's place: a symbolic link or junction that leads elsewhere, or a hard link that gives
// another file this name. Whatever is then written to or changed through the path lands on that
// other file. So the file is opened without following a link, and the open handle is used only
// when it is a plain file on disk with this one name: not a directory, not a link, not a device,
// a single link, and the path the system reports for the handle is the one that was asked for.
// Everything after the opening goes through that handle, never through the path again.
#include <string>

#include "plinth/result.hpp"
#include "plinth/unique_resource.hpp"

namespace plinth {

enum class plain_file_fault {
  none,
  open_failed,       // the system refused to open or create it
  not_a_plain_file,  // a directory, a reparse point (link, junction) or a device
  several_links,     // a hard link: the same file has another name as well
  elsewhere,         // the opened file is not at the path asked for: a link was followed
  unverifiable,      // what was opened could not be examined
};

struct plain_file {
  unique_handle handle;  // open only when fault is none
  plain_file_fault fault = plain_file_fault::none;
  unsigned long error = 0;  // the system's error code for open_failed and unverifiable
  // The path the system reports for the open file (see final_path_of): how it names the file,
  // however the path asked for spelled it. Set when fault is none.
  std::wstring final_path;
};

enum class when_missing { fail, create };

// Opens `path` with the given access (read attributes are always added: the checks need them) and
// share mode. With when_missing::create a missing file is created, but only as a new name: a
// name that exists in any form, a link to a missing file included, is opened, never created
// through.
plain_file open_plain_file(const std::wstring& path, unsigned long access, unsigned long share, when_missing missing);
// The same for a path in the ANSI code page; a path that does not convert is not opened
// (open_failed, ERROR_NO_UNICODE_TRANSLATION).
plain_file open_plain_file(const std::string& path, unsigned long access, unsigned long share, when_missing missing);

// Which file or directory a handle has open, whatever its path.
struct file_identity {
  unsigned long volume = 0;
  unsigned long long index = 0;
  bool operator==(const file_identity& other) const { return volume == other.volume && index == other.index; }
};

// What the system says of an open file or directory.
struct file_facts {
  file_identity identity;
  bool directory = false;
  bool reparse_point = false;  // a link, a junction, another reparse point
  unsigned long links = 0;     // the names it has (hard links)

  // A file with this one name: no directory, no link.
  bool plain() const { return !directory && !reparse_point && links == 1; }
};

// The facts of the file or directory open in `handle`.
result<file_facts> facts_of(void* handle);

// The path the system reports for an open file or directory, in the form the path functions use
// ("C:\dir\file", "\\server\share\file").
result<std::wstring> final_path_of(void* handle);

// Whether two paths are the same by the file systems' rule: ordinal, ignoring case.
bool same_path(const std::wstring& a, const std::wstring& b);

// Why a file with this fault is not used, in a few words ("" for none).
const char* describe(plain_file_fault fault);

}  // namespace plinth
