#pragma once

#include <cstdint>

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

// PCM, IEEE float, A-law and µ-law: the encodings whose samples have a bit
// depth and whose every frame takes the block alignment's bytes.
constexpr bool storesFramedSamples(uint32_t tag)
{
  return tag == kFormatPCM || tag == kFormatIEEEFloat || tag == kFormatALaw || tag == kFormatMuLaw;
}

}  // namespace auscult::wave
