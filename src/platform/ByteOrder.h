#pragma once

#include <cstdint>
#include <vector>

namespace auscult {

// The reader hands out every integer as its file bytes taken little-endian;
// big-endian formats turn the value round with these.
constexpr uint32_t byteReversed(uint32_t value)
{
  return (value >> 24) | ((value >> 8) & 0x0000FF00) | ((value << 8) & 0x00FF0000) | (value << 24);
}

constexpr uint64_t byteReversed(uint64_t value)
{
  return static_cast<uint64_t>(byteReversed(static_cast<uint32_t>(value))) << 32 |
         byteReversed(static_cast<uint32_t>(value >> 32));
}

// VALUE as the four bytes of a big-endian field, for patches.
inline std::vector<uint8_t> bigEndianBytes(uint32_t value)
{
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value)};
}

}  // namespace auscult
