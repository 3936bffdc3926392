#pragma once

#include "platform/FourCharCode.h"

#include <cstdint>

namespace auscult {

// The file headers ahead of the first chunk, field by field. Offsets count
// from the start of the file.

// RIFF WAVE: "RIFF", the size S of everything after it (little-endian), "WAVE".
namespace riff {
inline constexpr uint32_t kMagic = fourCharCode("RIFF");
inline constexpr uint32_t kFormType = fourCharCode("WAVE");
inline constexpr uint64_t kSizePosition = 4;
inline constexpr uint64_t kFormTypePosition = 8;
// The bytes the RIFF size does not count: the magic and the size itself.
inline constexpr uint64_t kPreamble = 8;
}  // namespace riff

// RIFX WAVE: RIFF WAVE with "RIFX" in place of "RIFF" and every number,
// the size at 4 included, big-endian; the same positions.
namespace rifx {
inline constexpr uint32_t kMagic = fourCharCode("RIFX");
}  // namespace rifx

// RF64 and BW64: RIFF WAVE with "RF64" or "BW64" in place of "RIFF", a size of
// 0xFFFFFFFF at 4, and a "ds64" chunk at 12 whose 64-bit sizes override the
// header's, the data chunk's and, through its table, those of other chunks.
namespace rf64 {
inline constexpr uint32_t kMagic = fourCharCode("RF64");
inline constexpr uint32_t kBW64Magic = fourCharCode("BW64");
inline constexpr uint32_t kDS64 = fourCharCode("ds64");
inline constexpr uint64_t kDS64Position = 12;
// A 32-bit size that the ds64 chunk overrides.
inline constexpr uint32_t kSizeInDS64 = 0xFFFFFFFF;
// The ds64 payload, offsets from its first data byte (file offset 20).
inline constexpr uint64_t kRIFFSizeOffset = 0;      // u64: file length − 8
inline constexpr uint64_t kDataSizeOffset = 8;      // u64
inline constexpr uint64_t kSampleCountOffset = 16;  // u64: frames (RF64), a dummy (BW64)
inline constexpr uint64_t kTableLengthOffset = 24;  // u32, when the chunk holds more than 24 bytes
inline constexpr uint64_t kTableOffset = 28;        // entries of {chunk ID (4), size (u64)}
inline constexpr uint64_t kTableEntrySize = 12;
inline constexpr uint64_t kFixedSize = 24;
inline constexpr uint64_t kDataPosition = kDS64Position + 8;
}  // namespace rf64

// AIFF and AIFF-C: "FORM", the size of everything after it (big-endian), the form type.
namespace iff {
inline constexpr uint32_t kMagic = fourCharCode("FORM");
inline constexpr uint32_t kAIFFType = fourCharCode("AIFF");
inline constexpr uint32_t kAIFCType = fourCharCode("AIFC");
inline constexpr uint64_t kSizePosition = 4;
inline constexpr uint64_t kFormTypePosition = 8;
inline constexpr uint64_t kPreamble = 8;
// The FVER timestamp of AIFF-C version 1, the one version there is.
inline constexpr uint32_t kAIFCVersion1 = 0xA2805140;
}  // namespace iff

// CAF: "caff", the 16-bit file version (1) and 16-bit flags, big-endian; no file size.
namespace caf {
inline constexpr uint32_t kMagic = fourCharCode("caff");
inline constexpr uint64_t kVersionPosition = 4;
inline constexpr uint64_t kFlagsPosition = 6;
inline constexpr uint16_t kVersion = 1;
// A data chunk size of all bits set: the audio runs to the end of the file.
inline constexpr uint64_t kSizeToEndOfFile = ~uint64_t{0};
}  // namespace caf

// Sun/NeXT AU: ".snd", then five big-endian 32-bit fields, then an annotation
// up to the data offset, then the audio.
namespace au {
inline constexpr uint32_t kMagic = fourCharCode(".snd");
inline constexpr uint64_t kDataOffsetPosition = 4;
inline constexpr uint64_t kDataSizePosition = 8;
inline constexpr uint64_t kEncodingPosition = 12;
inline constexpr uint64_t kSampleRatePosition = 16;
inline constexpr uint64_t kChannelsPosition = 20;
inline constexpr uint32_t kFixedHeaderSize = 24;
// The data size of a file whose writer did not know it.
inline constexpr uint32_t kUnspecifiedDataSize = 0xFFFFFFFF;
}  // namespace au

}  // namespace auscult
