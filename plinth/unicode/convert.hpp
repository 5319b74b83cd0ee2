#pragma once
// Conversion between narrow text in a Windows code page and UTF-16, one converter call each.
#include <string>

#include "plinth/unicode/exceptions.hpp"

namespace plinth {
namespace unicode {

// Narrow text in code_page to UTF-16. Throws invalid_codepage, unmappable_character (input not
// valid in a code page that can tell), out_of_memory or generic.
std::wstring to_wide(const std::string& text, unsigned int code_page);

// UTF-16 to narrow text in code_page. A character the code page cannot represent becomes the
// replacement character, never a look-alike; with strict set it throws unmappable_character
// instead, and so does a result that does not convert back to the text exactly.
std::string to_narrow(const std::wstring& text, unsigned int code_page, bool strict);

// Code pages whose converter accepts no flags (MB_ERR_INVALID_CHARS, the default-char indicator).
bool takes_conversion_flags(unsigned int code_page);

}  // namespace unicode
}  // namespace plinth
