#include "plinth/system_message.hpp"

#include <windows.h>

#include "plinth/unique_resource.hpp"

namespace plinth {

std::string system_message(unsigned long code) {
  // The system allocates the text's buffer, to be released with LocalFree.
  char* allocated = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&allocated), 0,
      nullptr);
  const unique_local_memory buffer(allocated);
  if (length == 0 || allocated == nullptr) return std::string();
  // The system's texts end in CR LF, which a message box or log line does not want. A text
  // without it (seen from some Wine versions) is kept whole rather than losing two characters.
  std::string text(allocated, length);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  return text;
}

}  // namespace plinth
