#include "installer/show_message.hpp"

#include <windows.h>

void show_message(bool silent, const char* text, const char* caption) {
  if (silent) return;
  MessageBoxA(nullptr, text, caption, MB_OK);
}

void message_box_reporter::report(const std::string& caption, const std::string& path, os_error code) {
  show_message(m_silent, failure_text(path, code).c_str(), caption.c_str());
}
