/*
 * Turns raw sample bytes into doubles and finds encodings by name or by sample properties. Both
 * lookups scan kRawEncodings, while decodeRawSample fetches its table row through traitsOf and
 * branches on that row's kind. Buffer lengths are not checked, so the caller must supply
 * bytesPerSample readable bytes.
 */
#include "salvage/RawEncoding.h"

#include <bit>
#include <cstring>

namespace auscult {
namespace {

// G.711 µ-law: the byte inverted, then sign, 3-bit segment and 4-bit step.
double muLawValue(uint8_t byte)
{
  const uint8_t u = static_cast<uint8_t>(~byte);
  const int segment = (u >> 4) & 0x07;
  // The bias 0x84 goes in before the shift and out after it, so segments join without gaps: byte
  // 0x00 inverts to 0xFF, giving (252 << 7) - 132 = 32124, returned negative.
  const int magnitude = ((((u & 0x0F) << 3) + 0x84) << segment) - 0x84;
  return (u & 0x80) != 0 ? -magnitude : magnitude;
}

// G.711 A-law: the even bits inverted, then sign, segment and step.
double aLawValue(uint8_t byte)
{
  const uint8_t a = byte ^ 0x55;
  const int segment = (a >> 4) & 0x07;
  int magnitude = (a & 0x0F) << 4;
  // Segment 0 has the same step as segment 1, hence no shift. No byte decodes to 0; the quietest
  // are 8 and -8.
  magnitude = segment == 0 ? magnitude + 8 : (magnitude + 0x108) << (segment - 1);
  return (a & 0x80) != 0 ? magnitude : -magnitude;
}

uint64_t loadBytes(const uint8_t* bytes, uint32_t width, ByteOrder order)
{
  uint64_t value = 0;
  for (uint32_t i = 0; i < width; ++i) {
    const uint32_t index = order == ByteOrder::big ? i : width - 1 - i;
    value = (value << 8) | bytes[index];
  }
  return value;
}

int64_t signExtended(uint64_t value, uint32_t width)
{
  // WIDTH must be 1 to 8, as 0 would shift by 64, which is undefined. Three bytes 0xFFFFFE shift
  // by 40 and come back as -2.
  const uint32_t shift = 64 - width * 8;
  return static_cast<int64_t>(value << shift) >> shift;
}

}  // namespace

std::optional<RawEncoding> rawEncodingNamed(std::string_view name)
{
  for (const RawEncodingTraits& traits : kRawEncodings)
    if (traits.name == name)
      return traits.encoding;
  return std::nullopt;
}

std::optional<RawEncoding> rawEncodingOf(SampleKind kind, uint32_t bits, ByteOrder order)
{
  for (const RawEncodingTraits& traits : kRawEncodings) {
    const bool oneByte = traits.bytesPerSample == 1;
    if (traits.kind == kind && traits.bytesPerSample * 8 == bits && (oneByte || traits.byteOrder == order))
      return traits.encoding;
  }
  // Reached when BITS is not 8: the width is ignored for µ-law and A-law.
  if (kind == SampleKind::muLaw)
    return RawEncoding::mulaw;
  if (kind == SampleKind::aLaw)
    return RawEncoding::alaw;
  // The table lists u8 under integerUnsignedInOneByte, so this kind matches no row.
  if (kind == SampleKind::unsignedInteger && bits == 8)
    return RawEncoding::u8;
  return std::nullopt;
}

double decodeRawSample(RawEncoding encoding, const uint8_t* bytes)
{
  const RawEncodingTraits& traits = traitsOf(encoding);
  switch (traits.kind) {
  case SampleKind::muLaw: return muLawValue(bytes[0]);
  case SampleKind::aLaw: return aLawValue(bytes[0]);
  case SampleKind::integerUnsignedInOneByte:
  // Moves the midpoint 128 to 0, giving -128 to 127.
  case SampleKind::unsignedInteger: return static_cast<double>(bytes[0]) - 128.0;
  case SampleKind::floatingPoint: {
    const uint64_t bits = loadBytes(bytes, traits.bytesPerSample, traits.byteOrder);
    if (traits.bytesPerSample == 4)
      return std::bit_cast<float>(static_cast<uint32_t>(bits));
    return std::bit_cast<double>(bits);
  }
  default:
    return static_cast<double>(signExtended(loadBytes(bytes, traits.bytesPerSample, traits.byteOrder),
                                            traits.bytesPerSample));
  }
}

}  // namespace auscult
