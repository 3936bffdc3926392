#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace auscult {

// The MD5 digest of bytes fed in pieces, through OpenSSL's EVP interface.
class MD5Digest {
public:
  using Value = std::array<uint8_t, 16>;

  MD5Digest();
  ~MD5Digest();
  MD5Digest(const MD5Digest&) = delete;
  MD5Digest& operator=(const MD5Digest&) = delete;

  void update(std::span<const uint8_t> bytes);
  // The digest of everything fed; the digest starts afresh after it.
  Value finish();

  // VALUE as 32 lower-case hex digits, in the digest's own byte order.
  static std::string hexOf(const Value& value);
  // The digest of BYTES in one call.
  static Value of(std::span<const uint8_t> bytes);

private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace auscult
