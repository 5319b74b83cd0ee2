#include "tests/support/scoped_env_var.hpp"

#include <windows.h>

#include <cstdint>

#include "plinth/read_sized_string.hpp"
#include "tests/support/system_error.hpp"

namespace test_support {

std::optional<std::string> get_env_var(const std::string& name) {
  bool missing = false;
  std::string value = plinth::read_sized_string<char>(
      [&](std::uint32_t size, char* buffer) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableA(name.c_str(), buffer, size);
        if (length == 0) missing = GetLastError() == ERROR_ENVVAR_NOT_FOUND;
        return static_cast<std::uint32_t>(length);
      },
      256);
  if (missing) return std::nullopt;
  return value;
}

static void set_env_var(const std::string& name, const std::optional<std::string>& value) {
  if (!SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr)) {
    throw_last_error("SetEnvironmentVariableA " + name);
  }
}

scoped_env_var::scoped_env_var(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)), m_previous(get_env_var(m_name)) {
  set_env_var(m_name, value);
}

scoped_env_var::~scoped_env_var() {
  SetEnvironmentVariableA(m_name.c_str(), m_previous ? m_previous->c_str() : nullptr);
}

}  // namespace test_support
