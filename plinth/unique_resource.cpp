#include "plinth/unique_resource.hpp"

#include <windows.h>

namespace plinth {

unsigned long thread_last_error() noexcept { return GetLastError(); }
void set_thread_last_error(unsigned long error) noexcept { SetLastError(error); }

void kernel_handle_traits::close(value_type value) noexcept { CloseHandle(value); }
void find_handle_traits::close(value_type value) noexcept { FindClose(value); }
void registry_key_traits::close(value_type value) noexcept { RegCloseKey(value); }
void module_traits::close(value_type value) noexcept { FreeLibrary(value); }
void local_memory_traits::close(value_type value) noexcept { LocalFree(value); }
void process_heap_memory_traits::close(value_type value) noexcept { HeapFree(GetProcessHeap(), 0, value); }
void mapped_view_traits::close(value_type value) noexcept { UnmapViewOfFile(value); }

}  // namespace plinth
