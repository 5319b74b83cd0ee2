#pragma once
// Links and renames made from the Linux side of the Wine prefix, as a process of the same user could make
// them there: Wine cannot make junctions or symbolic links itself, but a Unix symbolic link is
// followed by Wine's file calls, and a Unix hard link gives a file a second name.
#include <string>

namespace test_support {

// The Unix path Wine maps a Windows path to; empty outside Wine.
std::string unix_path(const std::string& windows_path);

// Makes `link` a symbolic link to `target` (both Windows paths; the target must exist) with
// /bin/ln; false outside Wine or when the link does not appear.
bool make_unix_symbolic_link(const std::string& target, const std::string& link);

// Makes `link` a second name of the file `target` (a hard link).
bool make_unix_hard_link(const std::string& target, const std::string& link);

// Removes a link made above (itself, not what it points to).
bool unix_remove_link(const std::string& link);

// Renames with /bin/mv, which no Windows sharing mode stops.
bool unix_rename(const std::string& from, const std::string& to);

}  // namespace test_support
