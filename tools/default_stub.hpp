#pragma once
// The stub image that create uses when no --stub is given: the one installed with the packer,
// <prefix>/share/kestor/Kestor.exe beside <prefix>/bin/kestor-pack. The packer's own executable
// is found through the system (links resolved), so a link to it elsewhere finds the same stub.
// Build trees mirror that layout: <tree>/tools/kestor-pack finds <tree>/share/kestor/Kestor.exe.
#include <string>

// Where the default stub belongs, whether or not it is there. Throws tool_error when the
// packer's own location cannot be determined.
std::string default_stub_path();

// The default stub, which must be a file that exists. Throws tool_error, naming the place looked
// at and the way out (--stub), when it is missing.
std::string find_default_stub();
