#pragma once

#include "platform/FourCharCode.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace auscult {

// Wave64 names every chunk by a 16-byte GUID. The doctor and the rebuild
// know a chunk by its first four bytes, read as a four-character code, and
// the twelve that follow, the GUID's tail.
using Wave64GUID = std::array<uint8_t, 16>;
using Wave64GUIDTail = std::array<uint8_t, 12>;

namespace wave64 {

// The tail of the riff GUID, which opens the file.
inline constexpr Wave64GUIDTail kRIFFTail = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
// The tail of the wave GUID and of the standard chunk GUIDs (fmt, data, fact, bext, junk, ...).
inline constexpr Wave64GUIDTail kStandardTail = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                                 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// The tail of the marker chunk's GUID.
inline constexpr Wave64GUIDTail kMarkerTail = {0x2D, 0x39, 0xD2, 0x11, 0x86, 0xC7, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// The tail of this system's private chunks: the ASCII bytes "QorvexSystem".
inline constexpr Wave64GUIDTail kPrivateTail = {'Q', 'o', 'r', 'v', 'e', 'x', 'S', 'y', 's', 't', 'e', 'm'};

// A Wave64 file's first four bytes: the start of the riff GUID.
inline constexpr uint32_t kMagic = fourCharCode("riff");

// The marker GUID's first four bytes 56 62 F7 AB, as a code.
inline constexpr uint32_t kMarkerCode = 0x5662F7AB;

// The header: the riff GUID, the 64-bit file size, the wave GUID.
inline constexpr uint64_t kFileSizePosition = 16;
inline constexpr uint64_t kWaveGUIDPosition = 24;
inline constexpr uint64_t kHeaderLength = 40;

// The GUID whose first four bytes are CODE (first character first) and whose tail is TAIL.
constexpr Wave64GUID guid(uint32_t code, const Wave64GUIDTail& tail)
{
  Wave64GUID bytes{};
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(code >> (24 - 8 * i));
  std::copy(tail.begin(), tail.end(), bytes.begin() + 4);
  return bytes;
}

inline constexpr Wave64GUID kRIFFGUID = guid(kMagic, kRIFFTail);
inline constexpr Wave64GUID kWAVEGUID = guid(fourCharCode("wave"), kStandardTail);

// The code of a GUID: its first four bytes when its tail is the standard one
// or this system's private one, else 0.
constexpr uint32_t codeOfGUID(const Wave64GUID& guid)
{
  const bool standard = std::equal(kStandardTail.begin(), kStandardTail.end(), guid.begin() + 4);
  const bool private_ = std::equal(kPrivateTail.begin(), kPrivateTail.end(), guid.begin() + 4);
  if (!standard && !private_)
    return 0;
  return static_cast<uint32_t>(guid[0]) << 24 | static_cast<uint32_t>(guid[1]) << 16 |
         static_cast<uint32_t>(guid[2]) << 8 | guid[3];
}

}  // namespace wave64
}  // namespace auscult
