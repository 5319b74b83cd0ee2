#pragma once
// What is checked about a place the packer is to write, before any input is read: a run that
// cannot end well fails at once, in the user's own words, instead of after a long copy.
#include <string>
#include <vector>

struct named_input {
  std::string what;  // "the stub image", "the file 'a.bin'"
  std::string path;
};

// Throws tool_error naming `output` when it is a directory or something else than a regular
// file, when its folder is missing or not a folder, when the folder cannot be written to, or
// when `output` is the same file (device and inode) as one of `inputs`, which writing the
// package would replace.
void check_output(const std::string& output, const std::vector<named_input>& inputs);
