#include "tools/quoted_text.hpp"

#include "plinth/quoted_bytes.hpp"

std::string quoted_text(const std::string& text) { return plinth::quoted_bytes(text, plinth::byte_form::octal); }
