#pragma once
// Windows side of the MSI log option: see add_msi_log.
#include <string>

// Sets the file's attributes to FILE_ATTRIBUTE_NORMAL, so that a read-only file can be written
// again. The file lies in the user's temporary directory, where less trusted processes can put a
// link in its place, so the attributes are set through a handle, and only on a plain file with
// this one name (see plinth/plain_file.hpp); any other file keeps its attributes. True when they
// were reset; add_msi_log ignores the answer, since the file need not exist.
bool reset_file_attributes(const std::string& path);
