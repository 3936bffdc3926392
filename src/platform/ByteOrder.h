#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace auscult {

// The order of a number's bytes in a file.
enum class ByteOrder : uint8_t { little, big };

// VALUE with its bytes the other way round: the file reader hands out every
// integer as its bytes taken little-endian, and big-endian formats turn it.
constexpr uint32_t byteReversed(uint32_t value)
{
  return (value >> 24) | ((value >> 8) & 0x0000FF00) | ((value << 8) & 0x00FF0000) | (value << 24);
}

constexpr uint64_t byteReversed(uint64_t value)
{
  return static_cast<uint64_t>(byteReversed(static_cast<uint32_t>(value))) << 32 |
         byteReversed(static_cast<uint32_t>(value >> 32));
}

// -- Reading numbers out of bytes already read. A number whose bytes are not
// all there reads as 0, like any value that cannot be read, so a short chunk
// never reads past its end.

inline uint64_t loadUnsigned(std::span<const uint8_t> bytes, size_t offset, size_t width, ByteOrder order)
{
  if (offset > bytes.size() || width > bytes.size() - offset)
    return 0;
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    const size_t index = offset + (order == ByteOrder::big ? i : width - 1 - i);
    value = value << 8 | bytes[index];
  }
  return value;
}

inline uint16_t u16le(std::span<const uint8_t> b, size_t o) { return static_cast<uint16_t>(loadUnsigned(b, o, 2, ByteOrder::little)); }
inline uint32_t u32le(std::span<const uint8_t> b, size_t o) { return static_cast<uint32_t>(loadUnsigned(b, o, 4, ByteOrder::little)); }
inline uint64_t u64le(std::span<const uint8_t> b, size_t o) { return loadUnsigned(b, o, 8, ByteOrder::little); }
inline uint16_t u16be(std::span<const uint8_t> b, size_t o) { return static_cast<uint16_t>(loadUnsigned(b, o, 2, ByteOrder::big)); }
inline uint32_t u32be(std::span<const uint8_t> b, size_t o) { return static_cast<uint32_t>(loadUnsigned(b, o, 4, ByteOrder::big)); }
inline uint64_t u64be(std::span<const uint8_t> b, size_t o) { return loadUnsigned(b, o, 8, ByteOrder::big); }
inline int8_t s8(std::span<const uint8_t> b, size_t o) { return static_cast<int8_t>(loadUnsigned(b, o, 1, ByteOrder::big)); }
inline float f32be(std::span<const uint8_t> b, size_t o) { return std::bit_cast<float>(u32be(b, o)); }
inline double f64be(std::span<const uint8_t> b, size_t o) { return std::bit_cast<double>(u64be(b, o)); }

// -- Writing numbers as bytes, for patches and new headers.

// VALUE's low WIDTH bytes written at OFFSET, the buffer grown with zeros as needed.
inline void storeUnsigned(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t width, ByteOrder order)
{
  if (bytes.size() < offset + width)
    bytes.resize(offset + width, 0);
  for (size_t i = 0; i < width; ++i) {
    const size_t shift = 8 * (order == ByteOrder::big ? width - 1 - i : i);
    bytes[offset + i] = static_cast<uint8_t>(value >> shift);
  }
}

inline void appendUnsigned(std::vector<uint8_t>& bytes, uint64_t value, size_t width, ByteOrder order)
{
  storeUnsigned(bytes, bytes.size(), value, width, order);
}

// VALUE as a field of WIDTH bytes.
inline std::vector<uint8_t> bytesOfUnsigned(uint64_t value, size_t width, ByteOrder order)
{
  std::vector<uint8_t> bytes;
  storeUnsigned(bytes, 0, value, width, order);
  return bytes;
}

inline std::vector<uint8_t> bigEndianBytes(uint32_t value) { return bytesOfUnsigned(value, 4, ByteOrder::big); }
inline std::vector<uint8_t> littleEndianBytes(uint32_t value) { return bytesOfUnsigned(value, 4, ByteOrder::little); }

}  // namespace auscult
