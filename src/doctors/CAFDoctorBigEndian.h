#pragma once

// Big-endian numbers taken from bytes read out of a CAF file, at offsets
// from the start of those bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace auscult::caf {

// The WIDTH bytes at OFFSET, most significant first; 0 when they are not all
// there, as for any value that cannot be read.
inline uint64_t bigEndian(std::span<const uint8_t> bytes, size_t offset, size_t width)
{
  if (offset > bytes.size() || width > bytes.size() - offset)
    return 0;
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i)
    value = value << 8 | bytes[offset + i];
  return value;
}

inline uint32_t bigEndian32(std::span<const uint8_t> bytes, size_t offset)
{
  return static_cast<uint32_t>(bigEndian(bytes, offset, 4));
}

inline uint64_t bigEndian64(std::span<const uint8_t> bytes, size_t offset)
{
  return bigEndian(bytes, offset, 8);
}

inline float bigEndianFloat(std::span<const uint8_t> bytes, size_t offset)
{
  return std::bit_cast<float>(bigEndian32(bytes, offset));
}

inline double bigEndianDouble(std::span<const uint8_t> bytes, size_t offset)
{
  return std::bit_cast<double>(bigEndian64(bytes, offset));
}

inline int8_t signedByte(std::span<const uint8_t> bytes, size_t offset)
{
  return static_cast<int8_t>(bigEndian(bytes, offset, 1));
}

}  // namespace auscult::caf
