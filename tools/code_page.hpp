#pragma once
// Texts typed in UTF-8 on the packing machine, as the stub's narrow (ANSI) calls will read them
// on Windows: converted into a Windows code page when the user names one, and otherwise shown as
// that code page would read the raw bytes.
#include <string>

// Whether every byte is ASCII, which reads the same in every code page the stub can run under.
bool is_ascii(const std::string& text);

// `text` as typed (UTF-8; in the Windows build, the system's ANSI code page its arguments come
// in) in Windows code page `code_page` (1252, 932, ...). Throws tool_error naming `what` when the
// text is not valid there or holds a character the code page does not have.
std::string to_code_page(const std::string& text, unsigned code_page, const std::string& what);

// Throws usage_error when the system cannot convert into `code_page`.
void check_code_page(unsigned code_page);

// How a system running code page `code_page` reads the bytes of `text`, in UTF-8 for the
// user's terminal; a byte that code page leaves undefined shows as '?'.
std::string as_read_in_code_page(const std::string& text, unsigned code_page);
