/*
 * Computes MD5 through OpenSSL's EVP interface. The constructor starts a digest, update() feeds it
 * and finish() returns the value and starts afresh, so one object can digest several messages in
 * turn.
 */
#include "platform/MD5Digest.h"

#include <openssl/evp.h>

#include <new>

namespace auscult {

struct MD5Digest::Context {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Freeing null does nothing, so this also holds when the constructor throws after a failed
  // allocation.
  ~Context() { EVP_MD_CTX_free(context); }
};

MD5Digest::MD5Digest() : context_(std::make_unique<Context>())
{
  // Only a failed allocation stops MD5 from starting.
  if (context_->context == nullptr || EVP_DigestInit_ex(context_->context, EVP_md5(), nullptr) != 1)
    throw std::bad_alloc();
}

MD5Digest::~MD5Digest() = default;

void MD5Digest::update(std::span<const uint8_t> bytes)
{
  if (!bytes.empty())
    EVP_DigestUpdate(context_->context, bytes.data(), bytes.size());
}

MD5Digest::Value MD5Digest::finish()
{
  Value value{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->context, value.data(), &length);
  // A finalized context must be initialized again before it takes more data.
  EVP_DigestInit_ex(context_->context, EVP_md5(), nullptr);
  return value;
}

std::string MD5Digest::hexOf(const Value& value)
{
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(value.size() * 2);
  for (const uint8_t byte : value) {
    // High half first: 0x3A gives "3a".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

MD5Digest::Value MD5Digest::of(std::span<const uint8_t> bytes)
{
  MD5Digest digest;
  digest.update(bytes);
  return digest.finish();
}

}  // namespace auscult
