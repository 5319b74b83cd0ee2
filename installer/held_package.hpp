#pragma once
// The package this process was started from, held open so that what is read is what runs.
//
// The path a running program was started by can be made to name another file while it runs (a
// running program's file may be renamed, and another put in its place), and a narrow form of
// that path can name another file from the start (the code page maps characters such as U+FF3C
// to a backslash). So the path is taken in its wide form, opened once, and the file opened is
// proven to be the one the system mapped this program from before anything is read from it.
// The handle denies writers and deleters, so the file stays what it is while it is read; the
// archive is read through it alone.
#include <memory>
#include <string>

#include "archive/input_file.hpp"

struct held_package {
  // The package open for reading from its start; null when it was refused.
  std::unique_ptr<input_file> file;
  // The package's path for messages in the ANSI code page, or a neutral name when the path
  // does not survive that code page (a converted path could name another file).
  std::string name;
  // Why the package was refused, in a few words; empty when it is held.
  std::string refusal;

  bool held() const { return file != nullptr; }
};

// Opens the file this process's image was mapped from, by the wide module path, for reading
// while denying writers and deleters, and keeps it only when the system confirms it is that very
// file. Never falls back to any other way of reading the package: a package that cannot be held
// is refused, with the reason.
held_package hold_own_package();
