#include "plinth/log/file.hpp"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "plinth/format.hpp"
#include "plinth/log/generic.hpp"
#include "plinth/scope.hpp"
#include "plinth/system_message.hpp"
#include "plinth/unicode/convert.hpp"

#include <windows.h>

namespace plinth {
namespace log {
namespace {

const char byte_order_mark[] = "\xef\xbb\xbf";

// Other writers may rename or delete the file under us if the system allows that sharing; where
// it does not, sharing reading and writing is enough to log.
const DWORD share_modes[] = {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE};

// Only appending: every write lands at the end of the file as it is at that moment, whatever
// another writer did just before.
plain_file open_log_file(const std::wstring& path) {
  plain_file opened;
  for (const DWORD share : share_modes) {
    opened = open_plain_file(path, FILE_APPEND_DATA | SYNCHRONIZE, share, when_missing::create);
    if (opened.fault != plain_file_fault::open_failed) break;
  }
  if (opened.fault == plain_file_fault::open_failed) throw generic("CreateFile failed: " + system_message(opened.error));
  if (opened.fault != plain_file_fault::none)
    throw generic(unicode::to_narrow(path, CP_UTF8, false) + " is not used: " + describe(opened.fault));
  return opened;
}

// The size, or 0 when it cannot be had: a file is never emptied for a size nobody read.
std::uint64_t size_of(HANDLE file) {
  LARGE_INTEGER size;
  return GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

}  // namespace

std::wstring lock_name_of(const std::wstring& final_path) {
  std::wstring upper = final_path;
  if (!final_path.empty()) {
    std::vector<wchar_t> mapped(final_path.size());
    const int length = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, final_path.data(),
                                    static_cast<int>(final_path.size()), mapped.data(), static_cast<int>(mapped.size()));
    if (length > 0) upper.assign(mapped.data(), static_cast<std::size_t>(length));
  }
  std::replace(upper.begin(), upper.end(), L'\\', L'_');
  return L"log-" + upper;
}

file::file(const std::string& base_name) : file(unicode::to_wide(base_name, CP_ACP)) {}

file::file(const std::wstring& base_name) : file(base_name, open_log_file(base_name + L".log.txt")) {}

// The lock is named after the file the system has open, not after the spelling of its path: two
// writers that spell it differently (case, short names, "..") would otherwise not exclude each
// other.
file::file(const std::wstring& base_name, plain_file opened)
    : m_base_name(base_name),
      m_size_limit(0xFFFFFFFF),
      m_backups(0),
      m_handle(std::move(opened.handle)),
      m_lock(lock_name_of(opened.final_path)) {
  // Under the lock, so that two writers that find the file new do not both mark it.
  if (m_lock.try_lock(lock_wait_milliseconds)) {
    scope guard(&m_lock, adopt_lock);
    mark_if_empty();
  }
}

file::~file() = default;

void file::write(int, const std::string& stamp, const std::string& text) {
  try {
    // A lock that cannot be waited on at all costs the line, as one held too long does.
    if (!m_lock.try_lock(lock_wait_milliseconds)) return;
    scope guard(&m_lock, adopt_lock);
    const std::uint64_t size = size_of(m_handle.get());
    if (size >= m_size_limit) {
      if (m_backups != 0) rotate();
      start_anew();
    }
    mark_if_empty();
    // One write for the whole line, so that no other writer's bytes land inside it. A failed
    // write loses the line; there is nobody to tell.
    put(sprintf_string("%s%s\r\n", stamp.c_str(), text.c_str()));
  } catch (const std::exception&) {
    // Whoever logs goes on; the line is lost.
  }
}

void file::mark_if_empty() {
  if (size_of(m_handle.get()) == 0) put(byte_order_mark);
}

std::wstring file::current_name() const { return m_base_name + L".log.txt"; }

std::wstring file::copy_name(std::uint32_t number) const {
  return m_base_name + sprintf_wstring(L".%i.log.txt", static_cast<int>(number));
}

void file::rotate() {
  const std::wstring current = current_name();
  const std::uint32_t backups = m_backups;
  std::uint32_t number = 1;
  bool shifted = false;
  for (;;) {
    if (backups == 1) DeleteFileW(copy_name(1).c_str());
    // The first free number takes the copy.
    if (CopyFileW(current.c_str(), copy_name(number).c_str(), TRUE)) return;
    if (number < backups) {
      ++number;
      continue;
    }
    // Each number was taken, or copying fails for another reason (a copy that cannot be replaced,
    // a missing right). One shift makes room when the copies were merely all there; if the copy
    // fails after it as well, another shift would not help, and we would spin here holding the
    // lock of every writer: keep the copies as they are and let the file start anew.
    if (shifted) return;
    for (std::uint32_t older = 1; older < backups; ++older)
      if (!MoveFileExW(copy_name(older + 1).c_str(), copy_name(older).c_str(), MOVEFILE_REPLACE_EXISTING)) break;
    shifted = true;
  }
}

// Emptying needs the right to write anywhere in the file, which the appending handle lacks: a
// second handle to the same open file, never the path again.
void file::start_anew() {
  for (const DWORD share : share_modes) {
    unique_handle whole(ReOpenFile(m_handle.get(), GENERIC_WRITE, share, 0));
    if (!whole) continue;
    SetFilePointer(whole.get(), 0, nullptr, FILE_BEGIN);
    SetEndOfFile(whole.get());
    break;
  }
}

void file::put(const std::string& bytes) {
  DWORD written = 0;
  WriteFile(m_handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace log
}  // namespace plinth
