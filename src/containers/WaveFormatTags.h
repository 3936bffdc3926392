#pragma once

#include "platform/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace auscult::wave {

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

// Offsets in the "fmt " data: the extension size, the channel mask and the
// subformat GUID of WAVE_FORMAT_EXTENSIBLE, whose extension holds 22 bytes.
inline constexpr uint64_t kExtensionSizeOffset = 16;
inline constexpr uint64_t kChannelMaskOffset = 20;
inline constexpr uint64_t kSubformatOffset = 24;
inline constexpr uint16_t kExtensibleExtensionSize = 22;
inline constexpr uint64_t kSubformatSize = 16;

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

}  // namespace auscult::wave
