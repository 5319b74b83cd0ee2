#pragma once
// A byte string shown in double quotes with C-like escapes, for the packer's text and JSON output
// and the tests' messages: " and \ escaped, \n \r \t by name, and every other byte a terminal or a
// reader would not see plainly in the given form.
#include <string>

namespace plinth {

enum class byte_form {
  octal,  // \ooo, as C writes them
  json,   // \u00XX, the code point of the byte's value
  hex,    // \xhh
};

// Bytes below 0x20 and 0x7f are escaped, and with `escape_high` bytes from 0x80 on too.
std::string quoted_bytes(const std::string& text, byte_form form, bool escape_high = true);

}  // namespace plinth
