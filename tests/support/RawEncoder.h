#pragma once

// Samples (-1 to 1) written as raw bytes of each encoding a salvage reads,
// by the tests' own encoder: the truth the guesser is judged against.
#include "salvage/RawEncoding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace auscult::test {

// G.711 µ-law of a 16-bit sample.
inline uint8_t muLawByte(int sample)
{
  constexpr int kBias = 0x84;
  constexpr int kClip = 32635;
  const int sign = sample < 0 ? 0x80 : 0;
  int magnitude = std::min(sample < 0 ? -sample : sample, kClip) + kBias;
  int exponent = 7;
  for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1)
    --exponent;
  const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
  return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// G.711 A-law of a 16-bit sample.
inline uint8_t aLawByte(int sample)
{
  const int sign = sample >= 0 ? 0x80 : 0;
  int magnitude = std::min(sample < 0 ? -sample : sample, 32767) >> 3;  // 13 bits
  int exponent = 0;
  if (magnitude >= 32) {
    exponent = 1;
    while (magnitude >= 64 && exponent < 7) {
      magnitude >>= 1;
      ++exponent;
    }
  }
  const int mantissa = exponent == 0 ? magnitude >> 1 : (magnitude >> 1) & 0x0F;
  return static_cast<uint8_t>((sign | (exponent << 4) | mantissa) ^ 0x55);
}

inline void appendInteger(std::vector<uint8_t>& bytes, uint64_t value, int width, ByteOrder order)
{
  for (int i = 0; i < width; ++i) {
    const int shift = order == ByteOrder::big ? 8 * (width - 1 - i) : 8 * i;
    bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
}

inline std::vector<uint8_t> encodeRaw(const std::vector<double>& samples, RawEncoding encoding)
{
  const RawEncodingTraits& traits = traitsOf(encoding);
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * traits.bytesPerSample);
  for (double sample : samples) {
    const double x = std::clamp(sample, -1.0, 1.0);
    // Full scale is 2^(bits-1), as converters scale: 8-bit sound in 16
    // bits has a zero low byte.
    const auto scaled = [x](int bits) {
      const double full = std::ldexp(1.0, bits - 1);
      return static_cast<int64_t>(std::clamp(std::round(x * full), -full, full - 1.0));
    };
    switch (traits.kind) {
    case SampleKind::muLaw: bytes.push_back(muLawByte(static_cast<int>(scaled(16)))); break;
    case SampleKind::aLaw: bytes.push_back(aLawByte(static_cast<int>(scaled(16)))); break;
    case SampleKind::integerUnsignedInOneByte: bytes.push_back(static_cast<uint8_t>(scaled(8) + 128)); break;
    case SampleKind::floatingPoint:
      if (traits.bytesPerSample == 4)
        appendInteger(bytes, std::bit_cast<uint32_t>(static_cast<float>(x)), 4, traits.byteOrder);
      else
        appendInteger(bytes, std::bit_cast<uint64_t>(x), 8, traits.byteOrder);
      break;
    default:
      appendInteger(bytes, static_cast<uint64_t>(scaled(static_cast<int>(traits.bytesPerSample) * 8)),
                    static_cast<int>(traits.bytesPerSample), traits.byteOrder);
      break;
    }
  }
  return bytes;
}

}  // namespace auscult::test
