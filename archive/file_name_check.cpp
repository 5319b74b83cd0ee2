#include "archive/file_name_check.hpp"

#include <cstring>

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(const std::string& text, const char* word) {
  if (text.size() != std::strlen(word)) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (upper(text[i]) != word[i]) return false;
  return true;
}

// A numbered port: COM or LPT and one digit. Newer Windows releases reserve the digit 0 as well,
// and the system also takes the superscript digits 1, 2 and 3 of the Latin-1 characters (bytes
// B9, B2, B3) for digits here.
bool is_port_name(const std::string& stem) {
  if (stem.size() != 4) return false;
  const std::string prefix = stem.substr(0, 3);
  if (!equal_ignoring_case(prefix, "COM") && !equal_ignoring_case(prefix, "LPT")) return false;
  const unsigned char digit = static_cast<unsigned char>(stem[3]);
  return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// The system takes a name for a device when the part before its first dot, without the blanks at
// its end, is a device's name: "nul", "NUL.txt", "Com1.tar.gz" and "con .log" all open a device.
bool is_device_name(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  stem.erase(stem.find_last_not_of(' ') + 1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (equal_ignoring_case(stem, device)) return true;
  return is_port_name(stem);
}

}  // namespace

file_name_fault check_file_name(const std::string& name) {
  if (name.empty()) return file_name_fault::empty;
  if (name == "." || name == "..") return file_name_fault::dot_or_dot_dot;
  for (const char c : name) {
    if (c == '\\' || c == '/') return file_name_fault::path_separator;
    if (c == ':') return file_name_fault::colon;
    if (c == '\0') return file_name_fault::zero_byte;
    if (c > 0 && c < 32) return file_name_fault::control_character;
    if (std::strchr("<>\"|?*", c) != nullptr) return file_name_fault::reserved_character;
  }
  if (name.back() == '.' || name.back() == ' ') return file_name_fault::trailing_dot_or_space;
  if (is_device_name(name)) return file_name_fault::device_name;
  return file_name_fault::none;
}

const char* describe(file_name_fault fault) {
  switch (fault) {
    case file_name_fault::none:
      return "";
    case file_name_fault::empty:
      return "the name is empty";
    case file_name_fault::dot_or_dot_dot:
      return "\".\" and \"..\" name the directory itself or its parent";
    case file_name_fault::path_separator:
      return "a \\ or / would lead into another directory";
    case file_name_fault::colon:
      return "a : names a drive or an alternate data stream";
    case file_name_fault::zero_byte:
      return "a zero byte would cut the name short";
    case file_name_fault::control_character:
      return "control characters (bytes 1 to 31) are not allowed in Windows file names";
    case file_name_fault::reserved_character:
      return "the characters < > \" | ? * are not allowed in Windows file names";
    case file_name_fault::trailing_dot_or_space:
      return "Windows drops a dot or space at the end of a name, so another file would be written";
    case file_name_fault::device_name:
      return "Windows opens a device for CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9 and LPT0-LPT9, "
             "also with an extension";
  }
  return "";
}
