/*
 * Decodes samples of a fixed width to doubles and sums their squares for level measurement. The
 * factory `of` checks the facts and is the gate that keeps odd widths out; the decoder it returns
 * holds no changing state. sample() decodes one value through load(), while squares() has faster
 * loops for common encodings and falls back on sample() for the rest. Both ways must agree on
 * sign, byte order and scale, so a change to one needs the same in the other.
 */
#include "clinic/AudioSampleDecoder.h"

#include "platform/ByteOrder.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace auscult {
namespace {

using Kind = AudioSampleDecoder::Kind;

// The decoder's kind for what the facts say the samples are.
std::optional<Kind> kindOf(SampleKind kind, uint64_t bytesPerSample)
{
  switch (kind) {
  case SampleKind::signedInteger: return Kind::signedInteger;
  case SampleKind::unsignedInteger: return Kind::unsignedInteger;
  // Here the width decides: one byte is unsigned, with silence at 128, and anything wider is
  // signed.
  case SampleKind::integerUnsignedInOneByte:
    return bytesPerSample == 1 ? Kind::unsignedInteger : Kind::signedInteger;
  case SampleKind::floatingPoint: return Kind::floatingPoint;
  case SampleKind::aLaw: return Kind::aLaw;
  case SampleKind::muLaw: return Kind::muLaw;
  case SampleKind::other: return std::nullopt;
  }
  return std::nullopt;
}

// µ-law and A-law as ITU-T G.711 expands them, scaled to -1..1.
double muLawSample(uint8_t byte)
{
  // The byte is stored with its bits inverted. 0xFF becomes 0 and gives 0.0; 0x80 becomes 0x7F,
  // exponent 7 and mantissa 15, so (120 + 132) * 128 - 132 = 32124, which is 1.0.
  const uint8_t value = static_cast<uint8_t>(~byte);
  const int exponent = (value >> 4) & 0x07;
  const int mantissa = value & 0x0F;
  const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
  return ((value & 0x80) ? -magnitude : magnitude) / 32124.0;
}

double aLawSample(uint8_t byte)
{
  // A set top bit means positive here, the reverse of µ-law. 0xAA becomes 0xFF: (248 + 256)
  // shifted left by 6 is 32256, or 1.0. There is no exact zero: the smallest magnitude is 8.
  const uint8_t value = byte ^ 0x55;
  const int exponent = (value >> 4) & 0x07;
  const int mantissa = value & 0x0F;
  int magnitude = (mantissa << 4) + 8;
  if (exponent != 0)
    magnitude = (magnitude + 0x100) << (exponent - 1);
  return ((value & 0x80) ? magnitude : -magnitude) / 32256.0;
}

}  // namespace

std::optional<AudioSampleDecoder> AudioSampleDecoder::of(const AudioFacts& facts)
{
  if (!facts.sampleKind || !facts.channels || *facts.channels == 0 || !facts.blockAlignment)
    return std::nullopt;
  const uint32_t channels = *facts.channels;
  // A frame must divide evenly among its channels: 6 bytes for 2 channels give 3 a sample, while 5
  // bytes are refused.
  if (*facts.blockAlignment % channels != 0)
    return std::nullopt;
  const uint64_t bytesPerSample = *facts.blockAlignment / channels;
  const std::optional<Kind> kind = kindOf(*facts.sampleKind, bytesPerSample);
  // load() gathers a sample in 64 bits, so 8 bytes is the widest it can hold; zero would also make
  // the sign shift in sample() invalid.
  if (!kind || bytesPerSample == 0 || bytesPerSample > 8)
    return std::nullopt;
  const bool companded = *kind == Kind::muLaw || *kind == Kind::aLaw;
  if ((companded && bytesPerSample != 1) ||
      (*kind == Kind::floatingPoint && bytesPerSample != 4 && bytesPerSample != 8))
    return std::nullopt;
  // Any order other than big is read as little-endian.
  const bool bigEndian = facts.byteOrder == ByteOrder::big;
  return AudioSampleDecoder(*kind, static_cast<uint32_t>(bytesPerSample), bigEndian, channels);
}

// For 16 bits the scale is 1/32768, so the lowest value maps to exactly -1 and the highest stays
// just below 1. The float and companded kinds do not use it.
AudioSampleDecoder::AudioSampleDecoder(Kind kind, uint32_t bytesPerSample, bool bigEndian, uint32_t channels)
    : kind_(kind),
      bytesPerSample_(bytesPerSample),
      bigEndian_(bigEndian),
      channels_(channels),
      scale_(1.0 / std::ldexp(1.0, static_cast<int>(bytesPerSample * 8 - 1)))
{
}

namespace {

// Integers: every sample is finite. LOAD reads one sample at a pointer.
template <typename Load>
AudioSampleDecoder::Squares integerSquares(const uint8_t* bytes, uint64_t count, uint32_t width, double scale,
                                           Load load)
{
  double sum = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const auto value = static_cast<double>(load(bytes + i * width));
    sum += value * value;
  }
  // Scaling once at the end gives the same as scaling each sample, and keeps the loop short. A
  // single 16-bit sample of -16384 sums to 268435456, which scaled twice is 0.25.
  return {sum * scale * scale, count, std::nullopt};
}

template <typename Float>
AudioSampleDecoder::Squares floatSquares(const uint8_t* bytes, uint64_t count, bool bigEndian)
{
  using Bits = std::conditional_t<sizeof(Float) == 4, uint32_t, uint64_t>;
  AudioSampleDecoder::Squares squares;
  for (uint64_t i = 0; i < count; ++i) {
    Bits bits;
    // Copied rather than read through a pointer, as a sample may lie at any address. Only
    // big-endian audio is reversed, so this counts on a little-endian machine.
    std::memcpy(&bits, bytes + i * sizeof(Float), sizeof bits);
    if (bigEndian)
      bits = byteReversed(bits);
    squares.add(static_cast<double>(std::bit_cast<Float>(bits)), i);
  }
  return squares;
}

}  // namespace

// BYTES must hold COUNT whole samples. COUNT is in samples, not frames, so channels are not told
// apart.
AudioSampleDecoder::Squares AudioSampleDecoder::squares(const uint8_t* bytes, uint64_t count) const
{
  if (kind_ == Kind::signedInteger && !bigEndian_ && bytesPerSample_ == 2)
    return integerSquares(bytes, count, 2, scale_, [](const uint8_t* p) {
      return static_cast<int16_t>(p[0] | p[1] << 8);
    });
  if (kind_ == Kind::signedInteger && !bigEndian_ && bytesPerSample_ == 3)
    return integerSquares(bytes, count, 3, scale_, [](const uint8_t* p) {
      // The three bytes go to the top of 32 bits and are shifted back down, which spreads the
      // sign: FF FF FF becomes 0xFFFFFF00 and then -1.
      return static_cast<int32_t>(static_cast<uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 8;
    });
  if (kind_ == Kind::signedInteger && !bigEndian_ && bytesPerSample_ == 4)
    return integerSquares(bytes, count, 4, scale_, [](const uint8_t* p) {
      return static_cast<int32_t>(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24);
    });
  if (kind_ == Kind::signedInteger && bigEndian_ && bytesPerSample_ == 2)
    return integerSquares(bytes, count, 2, scale_, [](const uint8_t* p) {
      return static_cast<int16_t>(p[0] << 8 | p[1]);
    });
  if (kind_ == Kind::floatingPoint && bytesPerSample_ == 4)
    return floatSquares<float>(bytes, count, bigEndian_);
  if (kind_ == Kind::floatingPoint && bytesPerSample_ == 8)
    return floatSquares<double>(bytes, count, bigEndian_);
  // The slower way for what is left: unsigned, companded, big-endian beyond 16 bits and unusual
  // widths.
  Squares squares;
  for (uint64_t i = 0; i < count; ++i)
    squares.add(sample(bytes + i * bytesPerSample_), i);
  return squares;
}

// The bytes as an unsigned number, without sign extension. 01 02 03 gives 0x030201 in
// little-endian order and 0x010203 in big-endian.
uint64_t AudioSampleDecoder::load(const uint8_t* bytes) const
{
  uint64_t value = 0;
  if (bigEndian_) {
    for (uint32_t i = 0; i < bytesPerSample_; ++i)
      value = (value << 8) | bytes[i];
  } else {
    for (uint32_t i = bytesPerSample_; i-- > 0;)
      value = (value << 8) | bytes[i];
  }
  return value;
}

double AudioSampleDecoder::sample(const uint8_t* bytes) const
{
  switch (kind_) {
  case Kind::muLaw:
    return muLawSample(bytes[0]);
  case Kind::aLaw:
    return aLawSample(bytes[0]);
  case Kind::floatingPoint:
    if (bytesPerSample_ == 4)
      return std::bit_cast<float>(static_cast<uint32_t>(load(bytes)));
    return std::bit_cast<double>(load(bytes));
  case Kind::unsignedInteger:
    // Unsigned samples have their zero in the middle: with 8 bits, 128 gives 0, 0 gives -1 and 255
    // gives 127/128.
    return (static_cast<double>(load(bytes)) - std::ldexp(1.0, static_cast<int>(bytesPerSample_ * 8 - 1))) * scale_;
  case Kind::signedInteger: {
    // The sample's top bit is its sign: shift it to the top of 64 bits.
    const int unused = static_cast<int>(64 - bytesPerSample_ * 8);
    // For 24 bits the shift is 40: 0xFFFFFF moves to the top and comes back as -1. The left shift
    // is done unsigned, the right one signed so that it copies the sign.
    const auto value = static_cast<int64_t>(load(bytes) << unused) >> unused;
    return static_cast<double>(value) * scale_;
  }
  }
  return 0.0;
}

}  // namespace auscult
