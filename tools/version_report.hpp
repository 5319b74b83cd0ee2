#pragma once
// What "kestor-pack --version" prints: the packer's version, and the stub image that create
// would use without --stub, by path, size and SHA-256, so that a release can be traced to the
// exact stub it was packed with.
#include <iosfwd>

// Throws tool_error when the stub is there but cannot be read.
void write_version_report(std::ostream& out);
