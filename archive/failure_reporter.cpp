#include "archive/failure_reporter.hpp"

std::string failure_text(const std::string& path, os_error code) {
  return "File: " + path + "\rError: " + os_error_text(code);
}

failure_reporter& unshown_failures() {
  class unshown : public failure_reporter {
   public:
    void report(const std::string&, const std::string&, os_error) override {}
  };
  static unshown failures;
  return failures;
}
