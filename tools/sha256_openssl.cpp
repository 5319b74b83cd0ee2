// sha256 over OpenSSL's EVP interface.
#include <openssl/evp.h>

#include "tools/sha256.hpp"
#include "tools/tool_error.hpp"

namespace {

struct context_free {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

struct sha256::state {
  std::unique_ptr<EVP_MD_CTX, context_free> context{EVP_MD_CTX_new()};
};

sha256::sha256() : m_state(std::make_unique<state>()) {
  if (!m_state->context || EVP_DigestInit_ex(m_state->context.get(), EVP_sha256(), nullptr) != 1) {
    throw tool_error("OpenSSL offers no SHA-256");
  }
}

sha256::~sha256() = default;

void sha256::update(const void* data, std::size_t size) {
  if (EVP_DigestUpdate(m_state->context.get(), data, size) != 1) {
    throw tool_error("computing SHA-256 failed");
  }
}

sha256::digest sha256::finish() {
  digest result{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(m_state->context.get(), result.data(), &size) != 1 || size != result.size()) {
    throw tool_error("computing SHA-256 failed");
  }
  return result;
}
