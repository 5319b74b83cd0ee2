#pragma once
// An archive text as the commands show it: whole, or, when the reading held only its first bytes,
// those bytes followed by the whole text's length and MD5 digest. Texts may be up to 2^31 - 4
// bytes long; the packer never holds more of one than `held_text_limit` bytes, so its memory stays
// small whatever a package holds.
#include <cstdint>
#include <string>

#include "archive/read_record.hpp"
#include "tools/json_writer.hpp"

// 64 KiB: more than any text the stub can use in a command line (at most 32767 characters) or
// as a file name, so that only texts no installation can use are ever cut.
constexpr std::uint32_t held_text_limit = 64u << 10;

// An archive text shown on one line between double quotes: quotes, backslashes and every byte
// that is not printable ASCII are written as C escapes (three octal digits for other bytes, which
// no following character can extend), so that the exact bytes stay visible.
std::string quoted_text(const std::string& text);

// The 16 digest bytes as 32 lower-case hexadecimal digits.
std::string md5_hex(const std::string& digest);

// quoted_text of the held bytes; for a cut text followed by "... (N bytes in all, MD5 ...)".
std::string shown_text(const std::string& held, const text_extent& extent);

// The member `name` with the held bytes; for a cut text also `name`_truncated (true),
// `name`_size and `name`_md5.
void text_member(json_writer& json, const std::string& name, const std::string& held, const text_extent& extent);
