#pragma once
// Conversion between narrow text in a Windows code page and UTF-16, one converter call each.
#include <optional>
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

// UTF-16 to narrow text in code_page only when the result converts back to exactly the same
// text, also in code pages that cannot report a substitution (UTF-8 takes an unpaired surrogate
// without a word); nothing otherwise. For names that must lead to the very file meant.
std::optional<std::string> to_narrow_exactly(const std::wstring& text, unsigned int code_page);

// Code pages whose converter accepts no flags (MB_ERR_INVALID_CHARS, the default-char indicator).
bool takes_conversion_flags(unsigned int code_page);

}  // namespace unicode
}  // namespace plinth
