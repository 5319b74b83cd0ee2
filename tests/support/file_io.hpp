#pragma once
// Whole-file reading and writing for tests, bytes exactly as they are.
#include <chrono>
#include <string>
#include <vector>

namespace test_support {

// Throws std::runtime_error when the file cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
bool file_exists(const std::string& path);
bool is_directory(const std::string& path);
// The names in `directory` (with or without its trailing backslash) that match `pattern`, such as
// "TVN*", in the system's order; "." and ".." are left out.
std::vector<std::string> directory_entries(const std::string& directory, const std::string& pattern = "*");
// Polls until the file exists; false on time-out.
bool wait_for_file(const std::string& path, std::chrono::milliseconds timeout);

}  // namespace test_support
