#pragma once

#include "containers/SampleKind.h"
#include "platform/ByteOrder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace auscult {

// The encodings raw audio bytes are read as when no header says what they
// are: plain samples of one size, every frame the same number of bytes.
enum class RawEncoding : uint8_t {
  u8, s8, s16le, s16be, s24le, s24be, s32le, s32be, f32le, f32be, f64le, f64be, mulaw, alaw
};

struct RawEncodingTraits {
  RawEncoding encoding;
  std::string_view name;  // as FFmpeg names its raw PCM formats
  uint32_t bytesPerSample;
  SampleKind kind;
  ByteOrder byteOrder;
};

//   encoding      name          bytes  kind                       order
inline constexpr std::array<RawEncodingTraits, 14> kRawEncodings = {{
    {RawEncoding::u8,    "pcm_u8",    1, SampleKind::integerUnsignedInOneByte, ByteOrder::little},
    {RawEncoding::s8,    "pcm_s8",    1, SampleKind::signedInteger,            ByteOrder::big},
    {RawEncoding::s16le, "pcm_s16le", 2, SampleKind::signedInteger,            ByteOrder::little},
    {RawEncoding::s16be, "pcm_s16be", 2, SampleKind::signedInteger,            ByteOrder::big},
    {RawEncoding::s24le, "pcm_s24le", 3, SampleKind::signedInteger,            ByteOrder::little},
    {RawEncoding::s24be, "pcm_s24be", 3, SampleKind::signedInteger,            ByteOrder::big},
    {RawEncoding::s32le, "pcm_s32le", 4, SampleKind::signedInteger,            ByteOrder::little},
    {RawEncoding::s32be, "pcm_s32be", 4, SampleKind::signedInteger,            ByteOrder::big},
    {RawEncoding::f32le, "pcm_f32le", 4, SampleKind::floatingPoint,            ByteOrder::little},
    {RawEncoding::f32be, "pcm_f32be", 4, SampleKind::floatingPoint,            ByteOrder::big},
    {RawEncoding::f64le, "pcm_f64le", 8, SampleKind::floatingPoint,            ByteOrder::little},
    {RawEncoding::f64be, "pcm_f64be", 8, SampleKind::floatingPoint,            ByteOrder::big},
    {RawEncoding::mulaw, "pcm_mulaw", 1, SampleKind::muLaw,                    ByteOrder::little},
    {RawEncoding::alaw,  "pcm_alaw",  1, SampleKind::aLaw,                     ByteOrder::little},
}};

inline const RawEncodingTraits& traitsOf(RawEncoding encoding) { return kRawEncodings[static_cast<size_t>(encoding)]; }
inline std::string_view nameOf(RawEncoding encoding) { return traitsOf(encoding).name; }
inline uint32_t bytesPerSample(RawEncoding encoding) { return traitsOf(encoding).bytesPerSample; }
std::optional<RawEncoding> rawEncodingNamed(std::string_view name);
// The encoding of samples of KIND, BITS wide, in ORDER; nothing when none
// of the list stores them.
std::optional<RawEncoding> rawEncodingOf(SampleKind kind, uint32_t bits, ByteOrder order);

// One sample at BYTES as a number on the encoding's own scale: integers as
// they are, µ-law and A-law as their 16-bit linear values, floats as they
// are (which may be infinite or NaN).
double decodeRawSample(RawEncoding encoding, const uint8_t* bytes);

}  // namespace auscult
