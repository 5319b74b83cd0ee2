#pragma once
// SHA-256 (FIPS 180-4) from the platform's cryptography library: OpenSSL's libcrypto on the
// host, the Windows CNG (bcrypt) in the Windows trees. Fed in pieces, finished once.
#include <array>
#include <cstddef>
#include <memory>

class sha256 {
 public:
  using digest = std::array<unsigned char, 32>;

  // Throws tool_error when the library offers no SHA-256.
  sha256();
  sha256(const sha256&) = delete;
  sha256& operator=(const sha256&) = delete;
  ~sha256();

  void update(const void* data, std::size_t size);
  // The digest of everything fed so far; feed nothing more afterwards.
  digest finish();

 private:
  struct state;
  std::unique_ptr<state> m_state;
};
