#pragma once
// How the stub shows a failed extraction: a message box with the failure's caption and text,
// through show_message, so that none is shown when the run is silent.
#include <string>

#include "archive/failure_reporter.hpp"

class message_box_reporter : public failure_reporter {
 public:
  explicit message_box_reporter(bool silent) : m_silent(silent) {}
  void report(const std::string& caption, const std::string& path, os_error code) override;

 private:
  bool m_silent;
};
