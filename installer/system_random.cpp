#include "installer/system_random.hpp"

#include <windows.h>
#include <bcrypt.h>

#include "plinth/unique_resource.hpp"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

std::optional<std::uint32_t> system_random_bits() {
  // bcrypt.dll is not one of the libraries the system always takes from its own folder: imported
  // statically, or loaded by name, it would be looked for beside the package first, where
  // anyone who can write to the download folder may have put one. So it is loaded from the
  // system folder only, and a system that cannot promise that gives no random bits.
  const plinth::unique_module bcrypt(LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!bcrypt) return std::nullopt;
  using gen_random_function = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);
  const auto gen_random = reinterpret_cast<gen_random_function>(
      reinterpret_cast<void*>(GetProcAddress(bcrypt.get(), "BCryptGenRandom")));
  if (!gen_random) return std::nullopt;
  std::uint32_t bits = 0;
  if (!BCRYPT_SUCCESS(gen_random(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits,
                                 BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return std::nullopt;
  return bits;
}
