#pragma once
// What a call at the system boundary returns: its value, or the system's error code for why there
// is none (a GetLastError code on Windows, an errno value elsewhere). The code travels with the
// failure itself, so nobody reads it back later from state that another call may have changed in
// between (the thread's last error, an object's last failure). A failure stays a failure whatever
// its code, 0 included: no caller can take it for success.
//
//   plinth::result<std::wstring> path = final_path_of(handle);
//   if (!path) return plinth::failure{path.error()};
//   use(*path);
#include <optional>
#include <type_traits>
#include <utility>

namespace plinth {

// A failed call's error code; converts to the result of any type.
struct failure {
  unsigned long code = 0;
};

template <class T>
class [[nodiscard]] result {
 public:
  // Anything the value can be made from: a std::unique_ptr<derived> for a result of a
  // std::unique_ptr<base>, say.
  template <class U = T,
            class = std::enable_if_t<std::is_convertible_v<U&&, T> && !std::is_same_v<std::decay_t<U>, result> &&
                                     !std::is_same_v<std::decay_t<U>, failure>>>
  result(U&& value) : m_value(std::forward<U>(value)) {}
  result(failure failed) : m_error(failed.code) {}

  explicit operator bool() const { return m_value.has_value(); }
  // The value; only for a result that holds one.
  T& operator*() & { return *m_value; }
  const T& operator*() const& { return *m_value; }
  T&& operator*() && { return std::move(*m_value); }
  T* operator->() { return &*m_value; }
  const T* operator->() const { return &*m_value; }
  // The value, or `otherwise` for a failure.
  T value_or(T otherwise) const& { return m_value ? *m_value : std::move(otherwise); }
  // The failure's code; 0 for a result that holds a value.
  unsigned long error() const { return m_error; }

 private:
  std::optional<T> m_value;
  unsigned long m_error = 0;
};

// Success without a value, or the failure's code.
template <>
class [[nodiscard]] result<void> {
 public:
  result() = default;
  result(failure failed) : m_failed(true), m_error(failed.code) {}

  explicit operator bool() const { return !m_failed; }
  unsigned long error() const { return m_error; }

 private:
  bool m_failed = false;
  unsigned long m_error = 0;
};

}  // namespace plinth
