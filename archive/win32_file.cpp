// The file layer over the Win32 file calls. Positions are 32-bit and never 0xFFFFFFFF: a move
// before the start of the file fails with ERROR_NEGATIVE_SEEK, one beyond the highest position
// with ERROR_ARITHMETIC_OVERFLOW, and the thread's last error is the failed move's code.
#include <windows.h>

#include <algorithm>
#include <exception>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "archive/input_file.hpp"
#include "archive/output_file.hpp"
#include "archive/record_format.hpp"
#include "archive/win32_input_file.hpp"
#include "plinth/plain_file.hpp"
#include "plinth/unicode/convert.hpp"
#include "plinth/unique_resource.hpp"

namespace {

// A path in UTF-16 for the wide file calls: paths and stored names are bytes in the ANSI code
// page, converted as the narrow calls would, but strictly, since a sequence the code page does not
// define would otherwise reach the disk as some other name.
plinth::result<std::wstring> wide_path(const std::string& path) {
  // As the file calls answer for an empty name.
  if (path.empty()) return plinth::failure{ERROR_PATH_NOT_FOUND};
  try {
    return plinth::unicode::to_wide(path, CP_ACP);
  } catch (const std::exception&) {
    return plinth::failure{ERROR_NO_UNICODE_TRANSLATION};
  }
}

// Archive and extracted files alike: other openers may only read, attributes normal with the
// sequential-scan hint, since both are read or written once from start to end.
template <class file>
plinth::result<std::unique_ptr<file>> open(const std::string& path, DWORD access, DWORD disposition) {
  const plinth::result<std::wstring> wide = wide_path(path);
  if (!wide) return plinth::failure{wide.error()};
  plinth::unique_handle handle(CreateFileW(wide->c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle) return plinth::failure{GetLastError()};
  return std::make_unique<file>(std::move(handle));
}

class win32_input_file : public input_file {
 public:
  explicit win32_input_file(plinth::unique_handle handle) : m_handle(std::move(handle)) {}

  plinth::result<void> move(std::int32_t distance, origin from) override {
    // The target is worked out in 64 bits before the file moves: SetFilePointer without its high
    // word cannot be trusted here, since Wine answers a file of 4 GiB + N bytes with position N
    // and a file of 4294967295 bytes with that position and no error, and the reading would then
    // go on at positions 4 GiB away from those it believes in.
    LARGE_INTEGER base;
    if (from == origin::end) {
      if (!GetFileSizeEx(m_handle.get(), &base)) return fail(GetLastError());
    } else {
      base.QuadPart = m_position;
    }
    const std::int64_t target = base.QuadPart + distance;
    if (target < 0) return fail(ERROR_NEGATIVE_SEEK);
    if (target > record_format::max_position) return fail(ERROR_ARITHMETIC_OVERFLOW);
    LARGE_INTEGER to;
    to.QuadPart = target;
    if (!SetFilePointerEx(m_handle.get(), to, nullptr, FILE_BEGIN)) return fail(GetLastError());
    m_position = static_cast<std::uint32_t>(target);
    return {};
  }

  plinth::result<void> read(void* buffer, std::uint32_t size) override {
    if (size == 0) return {};
    // Nor may a read end beyond the highest position (in a file that has grown since).
    if (std::uint64_t{m_position} + size > record_format::max_position) return fail(ERROR_ARITHMETIC_OVERFLOW);
    DWORD got = 0;
    if (!ReadFile(m_handle.get(), buffer, size, &got, nullptr)) {
      const DWORD error = GetLastError();
      // Where a failed read leaves the file is not promised; ask rather than guess.
      LARGE_INTEGER position, none;
      none.QuadPart = 0;
      if (SetFilePointerEx(m_handle.get(), none, &position, FILE_CURRENT) && position.QuadPart >= 0 &&
          position.QuadPart <= record_format::max_position) {
        m_position = static_cast<std::uint32_t>(position.QuadPart);
      }
      return fail(error);
    }
    m_position += got;
    if (got != size) return plinth::failure{ERROR_HANDLE_EOF};
    return {};
  }

  std::uint32_t position() const override { return m_position; }

 private:
  // A refused move leaves the file where it was; a refused move or failed read leaves the code as
  // the thread's last error too.
  static plinth::failure fail(DWORD code) {
    SetLastError(code);
    return plinth::failure{code};
  }

  plinth::unique_handle m_handle;
  std::uint32_t m_position = 0;
};

class win32_output_file : public output_file {
 public:
  explicit win32_output_file(plinth::unique_handle handle) : m_handle(std::move(handle)) {}
  win32_output_file(plinth::unique_handle handle, std::wstring path, held_output_files::holding& holding)
      : m_handle(std::move(handle)), m_path(std::move(path)), m_holding(&holding) {}

  plinth::result<void> write(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(m_handle.get(), bytes, piece, &written, nullptr)) return plinth::failure{GetLastError()};
      if (written == 0) return plinth::failure{ERROR_DISK_FULL};
      bytes += written;
      size -= written;
    }
    return {};
  }

  plinth::result<void> finish() override;

 private:
  plinth::unique_handle m_handle;
  std::wstring m_path;
  held_output_files::holding* m_holding = nullptr;  // where the file is kept once finished
};

class win32_output_file_system : public output_file_system {
 public:
  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override {
    plinth::result<std::unique_ptr<win32_output_file>> file = open<win32_output_file>(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) return plinth::failure{file.error()};
    return std::move(*file);
  }

  void remove(const std::string& path) override {
    if (const plinth::result<std::wstring> wide = wide_path(path)) DeleteFileW(wide->c_str());
  }
};

// What a handle has open, when it is a plain file with a single name; none otherwise.
std::optional<plinth::file_identity> plain_file(HANDLE handle) {
  const plinth::result<plinth::file_facts> facts = plinth::facts_of(handle);
  if (!facts || !facts->plain()) return std::nullopt;
  return facts->identity;
}

}  // namespace

class held_output_files::holding {
 public:
  std::map<std::wstring, plinth::unique_handle> files;
};

plinth::result<void> win32_output_file::finish() {
  if (!m_holding) return {};
  // A handle that may still write keeps the system from mapping the file as a program, so the
  // writing one goes, and a reading one that denies writers takes its place. Whoever opened the
  // file in between still has it open then, and the new handle cannot be had.
  const std::optional<plinth::file_identity> written = plain_file(m_handle.get());
  m_handle.reset();
  plinth::unique_handle reader(CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!reader) return plinth::failure{GetLastError()};
  const std::optional<plinth::file_identity> reopened = plain_file(reader.get());
  if (!written || !reopened || !(*reopened == *written)) return plinth::failure{ERROR_INVALID_DATA};
  m_holding->files[m_path] = std::move(reader);
  return {};
}

held_output_files::held_output_files() : m_holding(std::make_unique<holding>()) {}
held_output_files::~held_output_files() = default;

plinth::result<std::unique_ptr<output_file>> held_output_files::create(const std::string& path) {
  // A second entry of the same name replaces the first, which has to be let go for that. Any
  // other file of that name was put there by someone else: the file is made new or not at all,
  // and so never written through a link.
  const plinth::result<std::wstring> wide = wide_path(path);
  if (!wide) return plinth::failure{wide.error()};
  if (m_holding->files.erase(*wide) != 0) DeleteFileW(wide->c_str());
  plinth::unique_handle handle(CreateFileW(wide->c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                           nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                           nullptr));
  if (!handle) return plinth::failure{GetLastError()};
  if (!plain_file(handle.get())) return plinth::failure{ERROR_INVALID_DATA};
  return std::make_unique<win32_output_file>(std::move(handle), *wide, *m_holding);
}

void held_output_files::remove(const std::string& path) {
  const plinth::result<std::wstring> wide = wide_path(path);
  if (!wide) return;
  m_holding->files.erase(*wide);
  DeleteFileW(wide->c_str());
}

void held_output_files::release() { m_holding->files.clear(); }

plinth::result<std::unique_ptr<input_file>> open_input_file(const std::string& path) {
  plinth::result<std::unique_ptr<win32_input_file>> file = open<win32_input_file>(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) return plinth::failure{file.error()};
  return std::move(*file);
}

std::unique_ptr<input_file> input_file_from_handle(plinth::unique_handle handle) {
  return std::make_unique<win32_input_file>(std::move(handle));
}

output_file_system& system_output_files() {
  static win32_output_file_system files;
  return files;
}
