#pragma once
// Names and paths around the work directory, free of system calls.
#include <cstdint>
#include <string>

// The number in a work directory's name, from 32 random bits: a non-negative 31-bit number.
std::int32_t random_work_directory_number(std::uint32_t random_bits);

// The number that follows `number`, wrapping from the largest value to the smallest.
std::int32_t next_work_directory_number(std::int32_t number);

// "TVN" + the number in decimal + "\": the name of a work directory inside the temporary one.
std::string work_directory_name(std::int32_t number);

// The work directory cut before its last backslash but the trailing one: the temporary
// directory without its trailing backslash ("C:" for a work directory right under "C:\"). Empty
// when there is no such backslash.
std::string parent_directory(const std::string& work_directory);
std::wstring parent_directory(const std::wstring& work_directory);

// A directory as the system calls that take one need it: a bare drive such as "C:" names that
// drive's current directory (during a run, the work directory itself), so it becomes the
// drive's root "C:\". Any other path is returned unchanged.
std::string directory_argument(const std::string& directory);
std::wstring directory_argument(const std::wstring& directory);
