#pragma once
// Windows side of the MSI log option: the driver resets the attributes of the file add_msi_log
// names.
#include <string>

// Sets the file's attributes to FILE_ATTRIBUTE_NORMAL, so that a read-only file can be written
// again. The file lies in the user's temporary directory, where less trusted processes can put a
// link in its place, so the attributes are set through a handle, and only on a plain file with
// this one name (see plinth/plain_file.hpp); any other file keeps its attributes. True when they
// were reset. Never throws: the file need not exist, and the run goes on whatever the answer.
bool reset_file_attributes(const std::string& path);
