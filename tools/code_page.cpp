#include "tools/code_page.hpp"

#include <algorithm>

#include "tools/tool_error.hpp"

#ifdef _WIN32
#include "plinth/unicode/convert.hpp"
#include "plinth/unicode/exceptions.hpp"
#else
#include <iconv.h>

#include <cerrno>
#include <memory>
#endif

bool is_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

#ifdef _WIN32

namespace {

constexpr unsigned utf8_code_page = 65001;
// Windows hands a program its narrow arguments in the system's ANSI code page, not in UTF-8.
constexpr unsigned argument_code_page = 0;  // CP_ACP

}  // namespace

void check_code_page(unsigned code_page) {
  try {
    plinth::unicode::to_narrow(L"a", code_page, true);
  } catch (const std::exception&) {
    throw usage_error("code page " + std::to_string(code_page) + " is not known to this system");
  }
}

std::string to_code_page(const std::string& text, unsigned code_page, const std::string& what) {
  try {
    return plinth::unicode::to_narrow(plinth::unicode::to_wide(text, argument_code_page), code_page, true);
  } catch (const std::exception&) {
    throw tool_error(what + " cannot be written in code page " + std::to_string(code_page) +
                     ": it is no UTF-8 or holds a character that code page does not have");
  }
}

std::string as_read_in_code_page(const std::string& text, unsigned code_page) {
  std::string shown;
  for (const char c : text) {
    try {
      const std::wstring wide = plinth::unicode::to_wide(std::string(1, c), code_page);
      shown += plinth::unicode::to_narrow(wide, utf8_code_page, false);
    } catch (const std::exception&) {
      shown += '?';
    }
  }
  return shown;
}

#else

namespace {

// The glibc converter between UTF-8 and "CP<number>"; closed by its owner.
struct converter_closer {
  void operator()(iconv_t* converter) const {
    iconv_close(*converter);
    delete converter;
  }
};
using converter = std::unique_ptr<iconv_t, converter_closer>;

converter open_converter(const std::string& to, const std::string& from) {
  const iconv_t opened = iconv_open(to.c_str(), from.c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return converter(new iconv_t(opened));
}

std::string code_page_name(unsigned code_page) { return "CP" + std::to_string(code_page); }

// Converts the whole text; false when a byte sequence is invalid or has no counterpart.
bool convert(const converter& with, const std::string& text, std::string& result) {
  iconv(*with, nullptr, nullptr, nullptr, nullptr);
  std::string in = text;
  char* in_next = in.empty() ? nullptr : &in[0];
  std::size_t in_left = in.size();
  result.clear();
  char block[256];
  while (in_left > 0) {
    char* out_next = block;
    std::size_t out_left = sizeof block;
    const std::size_t done = iconv(*with, &in_next, &in_left, &out_next, &out_left);
    result.append(block, static_cast<std::size_t>(out_next - block));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  // Stateful code pages end in their initial shift state.
  char* out_next = block;
  std::size_t out_left = sizeof block;
  if (iconv(*with, nullptr, nullptr, &out_next, &out_left) == static_cast<std::size_t>(-1)) return false;
  result.append(block, static_cast<std::size_t>(out_next - block));
  return true;
}

}  // namespace

void check_code_page(unsigned code_page) {
  if (!open_converter(code_page_name(code_page), "UTF-8")) {
    throw usage_error("code page " + std::to_string(code_page) + " is not known to iconv");
  }
}

std::string to_code_page(const std::string& text, unsigned code_page, const std::string& what) {
  const converter with = open_converter(code_page_name(code_page), "UTF-8");
  if (!with) throw usage_error("code page " + std::to_string(code_page) + " is not known to iconv");
  std::string result;
  if (!convert(with, text, result)) {
    throw tool_error(what + " cannot be written in code page " + std::to_string(code_page) +
                     ": it is no UTF-8 or holds a character that code page does not have");
  }
  return result;
}

std::string as_read_in_code_page(const std::string& text, unsigned code_page) {
  const converter with = open_converter("UTF-8", code_page_name(code_page));
  std::string shown;
  for (const char c : text) {
    std::string one;
    if (with && convert(with, std::string(1, c), one)) {
      shown += one;
    } else {
      shown += '?';
    }
  }
  return shown;
}

#endif
