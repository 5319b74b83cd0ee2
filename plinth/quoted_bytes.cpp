#include "plinth/quoted_bytes.hpp"

#include <cstdio>

namespace plinth {

std::string quoted_bytes(const std::string& text, byte_form form, bool escape_high) {
  static const char* const formats[] = {"\\%03o", "\\u%04x", "\\x%02x"};
  std::string shown = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': shown += "\\\""; break;
      case '\\': shown += "\\\\"; break;
      case '\n': shown += "\\n"; break;
      case '\r': shown += "\\r"; break;
      case '\t': shown += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f || (escape_high && byte > 0x7f)) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, formats[static_cast<int>(form)], byte);
          shown += escaped;
        } else {
          shown += c;
        }
    }
  }
  return shown + "\"";
}

}  // namespace plinth
