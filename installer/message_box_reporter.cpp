#include "installer/message_box_reporter.hpp"

#include "installer/show_message.hpp"

void message_box_reporter::report(const std::string& caption, const std::string& path, os_error code) {
  show_message(m_silent, failure_text(path, code).c_str(), caption.c_str());
}
