#pragma once
// Sole owner of one operating-system resource of a given kind, released in one place: its
// destructor (or reset). Move-only; release() hands the resource over without closing it. The
// kinds differ only in their traits: the type of the value, the value that means "none" (and any
// other value a failed call reports, taken as none too) and the call that releases it. Releasing
// keeps the thread's last error as it was, so that a caller that reads it after a failure
// reads the failure's code, not the close's.
//
// Declared without the Windows headers: the values are pointers of types declared below.
#include <utility>

namespace plinth {

// GetLastError and SetLastError, kept out of this header.
unsigned long thread_last_error() noexcept;
void set_thread_last_error(unsigned long error) noexcept;

template <class traits>
class unique_resource {
 public:
  using value_type = typename traits::value_type;

  unique_resource() noexcept = default;
  explicit unique_resource(value_type value) noexcept : m_value(owned(value)) {}
  unique_resource(unique_resource&& other) noexcept : m_value(std::exchange(other.m_value, traits::none())) {}
  unique_resource& operator=(unique_resource&& other) noexcept {
    if (this != &other) reset(std::exchange(other.m_value, traits::none()));
    return *this;
  }
  unique_resource(const unique_resource&) = delete;
  unique_resource& operator=(const unique_resource&) = delete;
  ~unique_resource() { reset(); }

  value_type get() const noexcept { return m_value; }
  bool valid() const noexcept { return m_value != traits::none(); }
  explicit operator bool() const noexcept { return valid(); }

  // Releases the resource held so far, then owns `value`.
  void reset(value_type value = traits::none()) noexcept {
    if (valid()) {
      const unsigned long error = thread_last_error();
      traits::close(m_value);
      set_thread_last_error(error);
    }
    m_value = owned(value);
  }

  // Gives the resource up without releasing it.
  value_type release() noexcept { return std::exchange(m_value, traits::none()); }

 private:
  static value_type owned(value_type value) noexcept { return traits::is_none(value) ? traits::none() : value; }

  value_type m_value = traits::none();
};

// A kernel handle (file, mutex, process, thread, event): CloseHandle. The calls report failure
// with null or INVALID_HANDLE_VALUE, so both mean none.
struct kernel_handle_traits {
  using value_type = void*;
  static value_type none() noexcept { return nullptr; }
  static bool is_none(value_type value) noexcept { return value == nullptr || value == reinterpret_cast<void*>(-1); }
  static void close(value_type value) noexcept;
};

// A directory search of FindFirstFile: FindClose.
struct find_handle_traits {
  using value_type = void*;
  static value_type none() noexcept { return reinterpret_cast<void*>(-1); }
  static bool is_none(value_type value) noexcept { return value == nullptr || value == none(); }
  static void close(value_type value) noexcept;
};

}  // namespace plinth

struct HKEY__;
struct HINSTANCE__;

namespace plinth {

// Kinds whose calls report failure with a null value only.
template <class value>
struct null_means_none {
  using value_type = value;
  static value_type none() noexcept { return nullptr; }
  static bool is_none(value_type candidate) noexcept { return candidate == nullptr; }
};

// An open registry key: RegCloseKey.
struct registry_key_traits : null_means_none<HKEY__*> {
  static void close(value_type value) noexcept;
};

// A loaded module: FreeLibrary.
struct module_traits : null_means_none<HINSTANCE__*> {
  static void close(value_type value) noexcept;
};

// Memory the system allocated for the caller with LocalAlloc: LocalFree.
struct local_memory_traits : null_means_none<void*> {
  static void close(value_type value) noexcept;
};

// Memory from the process heap that a call allocated for the caller: HeapFree.
struct process_heap_memory_traits : null_means_none<void*> {
  static void close(value_type value) noexcept;
};

// A view of a file mapping (MapViewOfFile): UnmapViewOfFile.
struct mapped_view_traits : null_means_none<const void*> {
  static void close(value_type value) noexcept;
};

using unique_handle = unique_resource<kernel_handle_traits>;
using unique_find_handle = unique_resource<find_handle_traits>;
using unique_key = unique_resource<registry_key_traits>;
using unique_module = unique_resource<module_traits>;
using unique_local_memory = unique_resource<local_memory_traits>;
using unique_heap_memory = unique_resource<process_heap_memory_traits>;
using unique_mapped_view = unique_resource<mapped_view_traits>;

}  // namespace plinth
