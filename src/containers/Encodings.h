#pragma once

#include "containers/FormatChunks.h"
#include "containers/SampleKind.h"
#include "platform/ByteOrder.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The encodings each container names, in one table per container: WAVE
// format tags, AIFF-C compression types, AU encoding numbers, CAF format IDs
// and flags. The doctors, the rebuild and the waveform all ask here.

namespace auscult {

namespace wave {

// The format tags of a "fmt " chunk (RIFF WAVE, Wave64) that the code tells
// apart. WAVE_FORMAT_EXTENSIBLE names the format by its subformat GUID,
// whose first two bytes are the tag.
inline constexpr uint16_t kFormatPCM = 0x0001;
inline constexpr uint16_t kFormatMSADPCM = 0x0002;
inline constexpr uint16_t kFormatIEEEFloat = 0x0003;
inline constexpr uint16_t kFormatALaw = 0x0006;
inline constexpr uint16_t kFormatMuLaw = 0x0007;
inline constexpr uint16_t kFormatIMAADPCM = 0x0011;
inline constexpr uint16_t kFormatExtensible = 0xFFFE;

// A standard subformat GUID {0000TTTT-0000-0010-8000-00AA00389B71}, as RIFF
// stores it: the bytes after the two that hold the tag TTTT, and the last
// eight, which no byte order changes.
inline constexpr std::array<uint8_t, 14> kSubformatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
inline constexpr std::array<uint8_t, 8> kSubformatLastBytes = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// PCM, IEEE float, A-law and µ-law: the encodings whose samples have a bit
// depth and whose every frame takes the block alignment's bytes.
constexpr bool storesFramedSamples(uint32_t tag)
{
  return tag == kFormatPCM || tag == kFormatIEEEFloat || tag == kFormatALaw || tag == kFormatMuLaw;
}

// The tag a subformat GUID names, the GUID stored by a container of byte
// order ORDER. RIFF holds the tag little-endian in the GUID's first two
// bytes. RIFX writers differ: some swap only those two bytes, others write
// the GUID as RIFF does; with the standard tail after them either order is
// taken, the container's unless only the other names an encoding this code
// knows. A GUID written with all its fields big-endian holds the tag in its
// bytes 2 and 3.
inline uint16_t subformatTag(std::span<const uint8_t> guid, ByteOrder order)
{
  const auto own = static_cast<uint16_t>(loadUnsigned(guid, 0, 2, order));
  if (order == ByteOrder::little || guid.size() < kSubformatSize)
    return own;
  if (std::equal(kSubformatTail.begin(), kSubformatTail.end(), guid.begin() + 2)) {
    const auto other = static_cast<uint16_t>(loadUnsigned(guid, 0, 2, ByteOrder::little));
    const auto known = [](uint16_t tag) {
      return storesFramedSamples(tag) || tag == kFormatMSADPCM || tag == kFormatIMAADPCM;
    };
    return !known(own) && known(other) ? other : own;
  }
  // {0000TTTT-0000-0010-...} with every field big-endian: 00 00 TT TT 00 00 00 10, then the last eight.
  const bool wholeBigEndian = loadUnsigned(guid, 0, 2, ByteOrder::big) == 0 &&
                              loadUnsigned(guid, 4, 4, ByteOrder::big) == 0x10 &&
                              std::equal(kSubformatLastBytes.begin(), kSubformatLastBytes.end(), guid.begin() + 8);
  return wholeBigEndian ? static_cast<uint16_t>(loadUnsigned(guid, 2, 2, ByteOrder::big)) : own;
}

// The kind of the samples of format tag TAG.
constexpr SampleKind sampleKindOfTag(uint32_t tag)
{
  switch (tag) {
  case kFormatPCM: return SampleKind::integerUnsignedInOneByte;
  case kFormatIEEEFloat: return SampleKind::floatingPoint;
  case kFormatALaw: return SampleKind::aLaw;
  case kFormatMuLaw: return SampleKind::muLaw;
  default: return SampleKind::other;
  }
}

}  // namespace wave

namespace aiff {

// AIFF-C compression types. Plain AIFF is 'NONE'.
inline constexpr uint32_t kNone = fourCharCode("NONE");

// One compression type: its samples, the bytes one takes (0: the sample
// size rounded up to whole bytes), the byte order of those wider than a
// byte, and for block codecs the bytes of one channel's block and the
// frames it holds.
struct Compression {
  uint32_t code;
  SampleKind kind;
  uint64_t sampleBytes;
  ByteOrder order;
  uint64_t blockBytes;
  uint64_t blockFrames;
};

inline constexpr Compression kCompressions[] = {
    {fourCharCode("NONE"), SampleKind::signedInteger, 0, ByteOrder::big, 0, 0},
    {fourCharCode("twos"), SampleKind::signedInteger, 0, ByteOrder::big, 0, 0},
    {fourCharCode("sowt"), SampleKind::signedInteger, 0, ByteOrder::little, 0, 0},
    {fourCharCode("raw "), SampleKind::unsignedInteger, 0, ByteOrder::big, 0, 0},
    {fourCharCode("in24"), SampleKind::signedInteger, 3, ByteOrder::big, 0, 0},
    {fourCharCode("in32"), SampleKind::signedInteger, 4, ByteOrder::big, 0, 0},
    {fourCharCode("fl32"), SampleKind::floatingPoint, 4, ByteOrder::big, 0, 0},
    {fourCharCode("FL32"), SampleKind::floatingPoint, 4, ByteOrder::big, 0, 0},
    {fourCharCode("fl64"), SampleKind::floatingPoint, 8, ByteOrder::big, 0, 0},
    {fourCharCode("FL64"), SampleKind::floatingPoint, 8, ByteOrder::big, 0, 0},
    {fourCharCode("ulaw"), SampleKind::muLaw, 1, ByteOrder::big, 0, 0},
    {fourCharCode("ULAW"), SampleKind::muLaw, 1, ByteOrder::big, 0, 0},
    {fourCharCode("alaw"), SampleKind::aLaw, 1, ByteOrder::big, 0, 0},
    {fourCharCode("ALAW"), SampleKind::aLaw, 1, ByteOrder::big, 0, 0},
    // IMA ADPCM: 34-byte blocks of 64 samples per channel.
    {fourCharCode("ima4"), SampleKind::other, 0, ByteOrder::big, 34, 64},
};

// The row of CODE; none for a type this table does not know.
constexpr const Compression* findCompression(uint32_t code)
{
  for (const Compression& compression : kCompressions) {
    if (compression.code == code)
      return &compression;
  }
  return nullptr;
}

}  // namespace aiff

namespace au {

// The magic number of AU files written little-endian (by some programs'
// block files): ".snd" read the other way round.
inline constexpr uint32_t kLittleEndianMagic = fourCharCode("dns.");

// One encoding number: the bits of one sample (0 where samples have none,
// as in the compressed ones) and their kind.
struct Encoding {
  uint32_t number;
  uint32_t bits;
  SampleKind kind;
};

// The encodings a reader of AU files decodes.
inline constexpr Encoding kEncodings[] = {
    {1, 8, SampleKind::muLaw},          {2, 8, SampleKind::signedInteger},  {3, 16, SampleKind::signedInteger},
    {4, 24, SampleKind::signedInteger}, {5, 32, SampleKind::signedInteger}, {6, 32, SampleKind::floatingPoint},
    {7, 64, SampleKind::floatingPoint}, {23, 0, SampleKind::other},         {25, 0, SampleKind::other},
    {27, 8, SampleKind::aLaw},
};

constexpr const Encoding* findEncoding(uint32_t number)
{
  for (const Encoding& encoding : kEncodings) {
    if (encoding.number == number)
      return &encoding;
  }
  return nullptr;
}

}  // namespace au

namespace caf {

// Format IDs of the desc chunk the code tells apart, and linear PCM's flags.
inline constexpr uint32_t kLinearPCM = fourCharCode("lpcm");
inline constexpr uint32_t kALaw = fourCharCode("alaw");
inline constexpr uint32_t kMuLaw = fourCharCode("ulaw");
inline constexpr uint32_t kFlagIsFloat = 0x1;
inline constexpr uint32_t kFlagIsLittleEndian = 0x2;

// The kind of the samples of format ID FORMAT with FLAGS, and their byte order.
constexpr SampleKind sampleKindOf(uint32_t format, uint32_t flags)
{
  if (format == kLinearPCM)
    return (flags & kFlagIsFloat) != 0 ? SampleKind::floatingPoint : SampleKind::signedInteger;
  if (format == kALaw)
    return SampleKind::aLaw;
  return format == kMuLaw ? SampleKind::muLaw : SampleKind::other;
}
constexpr ByteOrder byteOrderOf(uint32_t flags)
{
  return (flags & kFlagIsLittleEndian) != 0 ? ByteOrder::little : ByteOrder::big;
}

}  // namespace caf

}  // namespace auscult
