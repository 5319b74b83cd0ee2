#pragma once
// The path the system reports for an open file (GetFinalPathNameByHandle, with the drive letter
// form) in the form the path functions give for the same file: "\\?\C:\dir\file" is C:\dir\file
// and "\\?\UNC\server\share\file" is \\server\share\file. Anything else comes back unchanged.
// Only the form changes: comparing it with the path that was asked for is the caller's.
#include <string>

namespace plinth {

std::wstring without_verbatim_prefix(const std::wstring& final_path);

}  // namespace plinth
