// sha256 over the Windows CNG hash functions (bcrypt.dll, Windows 7 and later).
#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <string>

#include "tools/sha256.hpp"
#include "tools/tool_error.hpp"

namespace {

struct algorithm_close {
  void operator()(void* algorithm) const { BCryptCloseAlgorithmProvider(algorithm, 0); }
};
struct hash_destroy {
  void operator()(void* hash) const { BCryptDestroyHash(hash); }
};

void check(NTSTATUS status, const char* call) {
  if (BCRYPT_SUCCESS(status)) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status));
  throw tool_error(std::string(call) + " failed (" + code + ")");
}

}  // namespace

struct sha256::state {
  std::unique_ptr<void, algorithm_close> algorithm;
  // Destroyed before the algorithm provider it was made from.
  std::unique_ptr<void, hash_destroy> hash;
};

sha256::sha256() : m_state(std::make_unique<state>()) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  check(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0),
        "BCryptOpenAlgorithmProvider");
  m_state->algorithm.reset(algorithm);
  // No object buffer of our own: the provider allocates it (Windows 7 and later).
  BCRYPT_HASH_HANDLE hash = nullptr;
  check(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0), "BCryptCreateHash");
  m_state->hash.reset(hash);
}

sha256::~sha256() = default;

void sha256::update(const void* data, std::size_t size) {
  // BCryptHashData takes at most 4 GiB - 1 bytes a call.
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    check(BCryptHashData(m_state->hash.get(), const_cast<PUCHAR>(bytes), piece, 0), "BCryptHashData");
    bytes += piece;
    size -= piece;
  }
}

sha256::digest sha256::finish() {
  digest result{};
  check(BCryptFinishHash(m_state->hash.get(), result.data(), static_cast<ULONG>(result.size()), 0),
        "BCryptFinishHash");
  return result;
}
