#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace auscult {

// Integers stored in a byte buffer in a given byte order. The readers take
// the buffer and an offset and give 0 for bytes the buffer does not hold, so
// that a short chunk reads as zeros and never past its end.
namespace QORByteOrder {

inline uint64_t loadBytes(const std::vector<uint8_t>& bytes, size_t offset, int width, bool bigEndian)
{
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    const size_t index = offset + static_cast<size_t>(bigEndian ? i : width - 1 - i);
    const uint8_t byte = index < bytes.size() ? bytes[index] : 0;
    value = value << 8 | byte;
  }
  return value;
}

inline uint16_t u16le(const std::vector<uint8_t>& b, size_t o) { return static_cast<uint16_t>(loadBytes(b, o, 2, false)); }
inline uint32_t u32le(const std::vector<uint8_t>& b, size_t o) { return static_cast<uint32_t>(loadBytes(b, o, 4, false)); }
inline uint64_t u64le(const std::vector<uint8_t>& b, size_t o) { return loadBytes(b, o, 8, false); }
inline uint16_t u16be(const std::vector<uint8_t>& b, size_t o) { return static_cast<uint16_t>(loadBytes(b, o, 2, true)); }
inline uint32_t u32be(const std::vector<uint8_t>& b, size_t o) { return static_cast<uint32_t>(loadBytes(b, o, 4, true)); }
inline uint64_t u64be(const std::vector<uint8_t>& b, size_t o) { return loadBytes(b, o, 8, true); }

inline void storeBytes(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, int width, bool bigEndian)
{
  if (bytes.size() < offset + static_cast<size_t>(width))
    bytes.resize(offset + static_cast<size_t>(width), 0);
  for (int i = 0; i < width; ++i) {
    const int shift = 8 * (bigEndian ? width - 1 - i : i);
    bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> shift);
  }
}

// Appends VALUE to BYTES.
inline void appendBytes(std::vector<uint8_t>& bytes, uint64_t value, int width, bool bigEndian)
{
  storeBytes(bytes, bytes.size(), value, width, bigEndian);
}

}  // namespace QORByteOrder
}  // namespace auscult
