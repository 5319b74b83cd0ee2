#include "tools/shown_text.hpp"

#include "plinth/quoted_bytes.hpp"

std::string quoted_text(const std::string& text) { return plinth::quoted_bytes(text, plinth::byte_form::octal); }

std::string md5_hex(const std::string& digest) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : digest) {
    const auto byte = static_cast<unsigned char>(c);
    hex += digits[byte >> 4];
    hex += digits[byte & 0xf];
  }
  return hex;
}

std::string shown_text(const std::string& held, const text_extent& extent) {
  std::string shown = quoted_text(held);
  if (is_cut(held, extent)) {
    shown += "... (" + std::to_string(extent.size) + " bytes in all, MD5 " + md5_hex(extent.digest) + ")";
  }
  return shown;
}

void text_member(json_writer& json, const std::string& name, const std::string& held, const text_extent& extent) {
  json.member(name, held);
  if (!is_cut(held, extent)) return;
  json.member(name + "_truncated", true);
  json.member(name + "_size", extent.size);
  json.member(name + "_md5", md5_hex(extent.digest));
}
