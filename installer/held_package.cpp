#include "installer/held_package.hpp"

#include <windows.h>

#include <cstdint>
#include <utility>

#include "archive/win32_input_file.hpp"
#include "plinth/format.hpp"
#include "plinth/read_sized_string.hpp"
#include "plinth/unicode/convert.hpp"
#include "plinth/unique_resource.hpp"
#include "resources/messages.hpp"

namespace {

// The longest path the system's wide calls accept, with its terminator.
constexpr std::uint32_t longest_path = 32768;

std::wstring own_module_path() {
  return plinth::read_filled_string<wchar_t>(
      [](std::uint32_t size, wchar_t* buffer) {
        return static_cast<std::uint32_t>(GetModuleFileNameW(nullptr, buffer, size));
      },
      MAX_PATH, longest_path);
}

// The path in the ANSI code page when converting it back gives the same path; otherwise the
// neutral name, so that no message names a file other than the package.
std::string report_name(const std::wstring& path) {
  return plinth::unicode::to_narrow_exactly(path, CP_ACP).value_or(messages::unnamed_package);
}

std::string with_error(const char* what, unsigned long error) {
  return plinth::sprintf_string("%s (error %lu)", what, error);
}

// Whether the file open in `file` is the one this process's image was mapped from: the system
// compares the file behind the image with the file behind a view of the handle. The call is
// looked up at run time; without it nothing can be proven. Empty when it is the same file.
std::string prove_running_image(HANDLE file) {
  using are_mapped_files_the_same_function = LONG(NTAPI*)(PVOID, PVOID);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto are_mapped_files_the_same =
      ntdll ? reinterpret_cast<are_mapped_files_the_same_function>(
                  reinterpret_cast<void*>(GetProcAddress(ntdll, "NtAreMappedFilesTheSame")))
            : nullptr;
  if (!are_mapped_files_the_same) return "the system cannot compare mapped files";

  const plinth::unique_handle mapping(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return with_error("the package cannot be mapped", GetLastError());
  // One byte is enough to name the file; the system maps the page around it.
  const plinth::unique_mapped_view view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 1));
  if (!view) return with_error("the package cannot be mapped", GetLastError());

  const LONG status = are_mapped_files_the_same(GetModuleHandleW(nullptr), const_cast<void*>(view.get()));
  if (status != 0)
    return plinth::sprintf_string("the file at the package's path is not the running program (status 0x%08lx)",
                                  static_cast<unsigned long>(status));
  return {};
}

}  // namespace

held_package hold_own_package() {
  held_package package;
  package.name = messages::unnamed_package;
  const std::wstring path = own_module_path();
  if (path.empty()) {
    package.refusal = with_error("the package's path cannot be read", GetLastError());
    return package;
  }
  package.name = report_name(path);

  // Others may read the package while it is held, but neither change, delete nor rename it.
  plinth::unique_handle handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle) {
    package.refusal = with_error("the package cannot be opened", GetLastError());
    return package;
  }
  package.refusal = prove_running_image(handle.get());
  if (package.refusal.empty()) package.file = input_file_from_handle(std::move(handle));
  return package;
}
