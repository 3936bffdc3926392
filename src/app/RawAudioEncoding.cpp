/*
 * Turns audio facts into a libsndfile raw format: the size of a sample picks the subtype for its
 * kind, and the byte order is added. Missing facts, or a size without a matching subtype, give
 * nothing.
 */
#include "app/RawAudioEncoding.h"

#include <sndfile.h>

namespace auscult {
namespace {

std::optional<int> integerSubtype(int bytes, bool unsignedEight)
{
  switch (bytes) {
  case 1: return unsignedEight ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
  case 2: return SF_FORMAT_PCM_16;
  case 3: return SF_FORMAT_PCM_24;
  case 4: return SF_FORMAT_PCM_32;
  default: return std::nullopt;
  }
}

std::optional<int> floatSubtype(int bytes)
{
  if (bytes == 4)
    return SF_FORMAT_FLOAT;
  if (bytes == 8)
    return SF_FORMAT_DOUBLE;
  return std::nullopt;
}

std::optional<int> subtypeOf(SampleKind kind, int bytes)
{
  switch (kind) {
  case SampleKind::signedInteger: return integerSubtype(bytes, false);
  case SampleKind::unsignedInteger:
  case SampleKind::integerUnsignedInOneByte: return integerSubtype(bytes, true);
  case SampleKind::floatingPoint: return floatSubtype(bytes);
  case SampleKind::aLaw: return SF_FORMAT_ALAW;
  case SampleKind::muLaw: return SF_FORMAT_ULAW;
  case SampleKind::other: break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<RawAudioEncoding> RawAudioEncoding::of(const AudioFacts& facts)
{
  if (!facts.encoding || !facts.channels || *facts.channels == 0 || !facts.sampleKind)
    return std::nullopt;
  // The bytes of one sample: the frame's share where the frame size is known,
  // so that 12 bits in 2 bytes read as 16.
  int bytes = facts.bitsPerSample ? static_cast<int>((*facts.bitsPerSample + 7) / 8) : 0;
  // The block alignment overrides the bit depth when it divides evenly among the channels: 20 bits
  // alone round up to 3 bytes, but a block of 8 bytes over 2 channels makes it 4.
  if (facts.blockAlignment && *facts.blockAlignment % *facts.channels == 0)
    bytes = static_cast<int>(*facts.blockAlignment / *facts.channels);
  const std::optional<int> subtype = subtypeOf(*facts.sampleKind, bytes);
  if (!subtype)
    return std::nullopt;
  // subtypeOf() ignores the size for these two, so whatever was worked out above gives way to
  // their one byte per sample.
  if (*subtype == SF_FORMAT_ALAW || *subtype == SF_FORMAT_ULAW)
    bytes = 1;
  // Any order other than little is taken as big-endian.
  const int endian = facts.byteOrder == ByteOrder::little ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG;
  return RawAudioEncoding{SF_FORMAT_RAW | *subtype | endian, bytes};
}

}  // namespace auscult
