#pragma once
// How the extraction tells what went wrong: a caption (resources/messages.hpp), and the text
// "File: " path "\rError: " and the system's text for an error code. The caller decides how it is
// shown: the stub as a message box, the packer on its output.
#include <string>

#include "archive/os_error.hpp"

class failure_reporter {
 public:
  virtual ~failure_reporter() = default;
  virtual void report(const std::string& caption, const std::string& path, os_error code) = 0;
};

// Shows nothing: for callers that tell the report the extraction returns in their own way.
failure_reporter& unshown_failures();

// "File: " + path + "\rError: " + the system's text for `code`.
std::string failure_text(const std::string& path, os_error code);
