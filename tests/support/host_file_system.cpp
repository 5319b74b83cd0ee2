#include "tests/support/host_file_system.hpp"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>

#include "tests/support/file_io.hpp"
#include "tests/support/process.hpp"
#include "plinth/unique_resource.hpp"
#include "tests/support/system_error.hpp"

namespace test_support {
namespace {

// The host path of a Windows path, by Wine's own mapping, in single quotes for the shell.
std::string host_path(const std::string& path) {
  using unix_file_name = char*(CDECL*)(const wchar_t*);
  auto convert = reinterpret_cast<unix_file_name>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) throw std::runtime_error("not running under Wine: no host path for " + path);
  const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length);
  char* const host = convert(wide.c_str());
  const plinth::unique_heap_memory owner(host);
  if (!host) throw std::runtime_error("Wine cannot map " + path);
  const std::string text = host;
  if (text.find('\'') != std::string::npos) throw std::runtime_error("a quote in " + text);
  return "'" + text + "'";
}

// Runs a command of the host's shell and waits for it. Wine starts a host program without a
// process handle to wait on, so the command reports its exit status in a file that appears whole
// (moved into place) once it has ended.
void run_host_command(const std::string& command) {
  char temp[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof(temp), temp);
  if (length == 0 || length > MAX_PATH) throw_last_error("GetTempPathA");
  static std::atomic<unsigned> counter{0};
  const std::string done = std::string(temp) + "kestor-host-command-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(counter++);
  const std::string status = host_path(done);
  std::string line = "/bin/sh -c \"" + command + "; echo $? >" + status + ".part && mv " + status + ".part " + status +
                     "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    throw_last_error("CreateProcessA " + line);
  unique_handle process(started.hProcess), thread(started.hThread);
  if (!wait_for_file(done, std::chrono::seconds(20))) throw std::runtime_error("no end seen of " + command);
  const std::string code = read_file(done);
  DeleteFileA(done.c_str());
  if (code != "0\n") throw std::runtime_error(command + " ended with " + code);
}

}  // namespace

symbolic_link::symbolic_link(const std::string& link, const std::string& target) {
  if (!file_exists(target)) throw std::runtime_error("no file " + target + " to link to");
  run_host_command("ln -s -- " + host_path(target) + " " + host_path(link));
  m_link = link;
}

symbolic_link::symbolic_link(symbolic_link&& other) noexcept : m_link(std::exchange(other.m_link, std::string())) {}

symbolic_link& symbolic_link::operator=(symbolic_link&& other) noexcept {
  if (this != &other) {
    remove();
    m_link = std::exchange(other.m_link, std::string());
  }
  return *this;
}

symbolic_link::~symbolic_link() { remove(); }

void symbolic_link::remove() noexcept {
  if (m_link.empty()) return;
  try {
    run_host_command("rm -f -- " + host_path(m_link));
  } catch (const std::exception&) {
    // Left behind; the test has reported what went wrong already.
  }
  m_link.clear();
}

void host_rename(const std::string& from, const std::string& to) {
  run_host_command("mv -- " + host_path(from) + " " + host_path(to));
}

}  // namespace test_support
