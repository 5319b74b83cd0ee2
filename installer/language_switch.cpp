#include "installer/installer_language.hpp"

#include <algorithm>

namespace {

// A value written with its terminator counted twice reads with a NUL after the text; the NUL
// would end the payload's command line right after the language. So the language ends at the
// first NUL, and it must be a number (a language identifier): any other text would put switches
// or quotes of its own into the payload's command line.
bool is_language(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string put_language_first(const std::string& parameters, const std::string& recorded) {
  try {
    const std::string language = recorded.substr(0, recorded.find('\0'));
    // A lower-case /l (as in the MSI log option /l*v) is another switch and does not count.
    if (!is_language(language) || parameters.find("/L") != std::string::npos) return parameters;
    return "/L" + language + " " + parameters;
  } catch (...) {
    // Like a language that cannot be read: the payload asks.
    return parameters;
  }
}
