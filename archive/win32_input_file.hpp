#pragma once
// The archive read through a handle the caller has already opened and checked: every read goes
// through that handle from its start, and the path it was opened by is never used again.
#include <memory>

#include "archive/input_file.hpp"
#include "plinth/unique_resource.hpp"

// Takes over `handle`, which must stand at the start of the file and allow reading.
std::unique_ptr<input_file> input_file_from_handle(plinth::unique_handle handle);
