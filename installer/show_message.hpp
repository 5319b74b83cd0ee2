#pragma once
// The stub's only way of talking to the user.
#include <string>

#include "archive/failure_reporter.hpp"

// A message box without owner window and with one OK button, shown only when `silent` is false;
// returns once the user has closed it.
void show_message(bool silent, const char* text, const char* caption);

// How the stub shows a failed extraction: a message box with the failure's caption and text,
// through show_message, so that none is shown when the run is silent.
class message_box_reporter : public failure_reporter {
 public:
  explicit message_box_reporter(bool silent) : m_silent(silent) {}
  void report(const std::string& caption, const std::string& path, os_error code) override;

 private:
  bool m_silent;
};
