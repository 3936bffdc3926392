#pragma once

#include "platform/ByteOrder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace auscult {

// The format chunks, decoded once into plain structs. Each decoder takes the
// chunk's data as far as it was read; a field the bytes do not hold whole
// reads as 0 (and an optional one as empty). The doctors read the same
// fields one by one at these offsets, so that each row knows its bytes.

namespace wave {
// "fmt " (RIFF WAVE, RF64, BW64, Wave64; every number big-endian in RIFX):
//
//   offset  size  field
//      0      2   format tag
//      2      2   channels
//      4      4   sample rate
//      8      4   average bytes per second
//     12      2   block alignment
//     14      2   bits per sample
//     16      2   extension size (absent from the 16-byte PCM form)
//     18      2   valid bits per sample (EXTENSIBLE), samples per block (ADPCM)
//     20      4   channel mask (EXTENSIBLE)
//     24     16   subformat GUID (EXTENSIBLE), the format tag in its first two bytes
inline constexpr uint64_t kFormatTagOffset = 0;
inline constexpr uint64_t kChannelsOffset = 2;
inline constexpr uint64_t kSampleRateOffset = 4;
inline constexpr uint64_t kAverageBytesPerSecondOffset = 8;
inline constexpr uint64_t kBlockAlignOffset = 12;
inline constexpr uint64_t kBitsPerSampleOffset = 14;
inline constexpr uint64_t kExtensionSizeOffset = 16;
inline constexpr uint64_t kSamplesPerBlockOffset = 18;
inline constexpr uint64_t kValidBitsOffset = 18;
inline constexpr uint64_t kChannelMaskOffset = 20;
inline constexpr uint64_t kSubformatOffset = 24;
inline constexpr uint64_t kPlainFormatSize = 16;
inline constexpr uint64_t kExtendedFormatSize = 18;
inline constexpr uint64_t kExtensibleFormatSize = 40;
inline constexpr uint16_t kExtensibleExtensionSize = 22;
inline constexpr uint64_t kSubformatSize = 16;

struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t averageBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  // Bytes 18 and 19: valid bits (EXTENSIBLE) or samples per block (ADPCM).
  uint16_t samplesPerBlock = 0;
  uint32_t channelMask = 0;
  // The encoding: the format tag, or for EXTENSIBLE the subformat's.
  uint16_t encoding = 0;

  static WaveFormat decode(std::span<const uint8_t> bytes, ByteOrder order);
  // Sets the channel mask of the fmt data BYTES of WAVE_FORMAT_EXTENSIBLE
  // that hold it; other data stay as they are.
  static void encodeChannelMask(std::vector<uint8_t>& bytes, uint32_t mask, ByteOrder order);
};
}  // namespace wave

namespace iff {
// "COMM" (AIFF and AIFF-C, big-endian):
//
//   offset  size  field
//      0      2   channels (signed)
//      2      4   sample frames
//      6      2   sample size in bits (signed)
//      8     10   sample rate, an 80-bit extended float
//     18      4   compression type (AIFF-C only)
//     22      1+  compression name, a Pascal string (AIFF-C only)
inline constexpr uint64_t kChannelsOffset = 0;
inline constexpr uint64_t kFramesOffset = 2;
inline constexpr uint64_t kSampleSizeOffset = 6;
inline constexpr uint64_t kSampleRateOffset = 8;
inline constexpr uint64_t kSampleRateSize = 10;
inline constexpr uint64_t kCompressionTypeOffset = 18;
inline constexpr uint64_t kCompressionNameOffset = 22;
inline constexpr uint64_t kPlainCommonSize = 18;
inline constexpr uint64_t kCompressedCommonSize = 22;

struct AIFFCommon {
  int16_t channels = 0;
  uint32_t frames = 0;
  int16_t sampleSize = 0;
  double sampleRate = 0.0;
  // AIFF-C's compression type; 'NONE' for plain AIFF.
  uint32_t compressionType = 0;

  // COMPRESSED: an AIFF-C COMM, whose type is read; a plain one's is 'NONE'.
  static AIFFCommon decode(std::span<const uint8_t> bytes, bool compressed);
  // Lowers the frame count of the COMM data BYTES to FRAMES where it claims more.
  static void encodeFramesAtMost(std::vector<uint8_t>& bytes, uint64_t frames);
};
}  // namespace iff

namespace caf {
// "desc" (big-endian), 32 bytes:
//
//   offset  size  field
//      0      8   sample rate, a 64-bit float
//      8      4   format ID
//     12      4   format flags
//     16      4   bytes per packet (0: packets vary)
//     20      4   frames per packet (0: they vary)
//     24      4   channels per frame
//     28      4   bits per channel
inline constexpr uint64_t kSampleRateOffset = 0;
inline constexpr uint64_t kFormatIDOffset = 8;
inline constexpr uint64_t kFormatFlagsOffset = 12;
inline constexpr uint64_t kBytesPerPacketOffset = 16;
inline constexpr uint64_t kFramesPerPacketOffset = 20;
inline constexpr uint64_t kChannelsPerFrameOffset = 24;
inline constexpr uint64_t kBitsPerChannelOffset = 28;
inline constexpr uint64_t kDescriptionSize = 32;
// The desc bytes up to and with the bytes per packet.
inline constexpr uint64_t kDescriptionBytesPerPacketEnd = kBytesPerPacketOffset + 4;
// A data chunk's 4-byte edit count, ahead of the packets.
inline constexpr uint64_t kEditCountSize = 4;
}  // namespace caf

// The contents of a CAF "desc" chunk, in host order.
struct CAFAudioDescription {
  double mSampleRate = 0;          // frames per second
  uint32_t mFormatID = 0;          // four-character format code, such as "lpcm"
  uint32_t mFormatFlags = 0;       // flags of the format
  uint32_t mBytesPerPacket = 0;    // 0 for packets of variable size
  uint32_t mFramesPerPacket = 0;   // 0 for a variable count of frames
  uint32_t mChannelsPerFrame = 0;  // channels
  uint32_t mBitsPerChannel = 0;    // bits per channel

  static CAFAudioDescription decode(std::span<const uint8_t> bytes);
  std::vector<uint8_t> encode() const;

  bool operator==(const CAFAudioDescription&) const = default;
};

namespace au {
// The AU header's five numbers after ".snd" (big-endian; little-endian in a
// "dns." file): data offset 4, data size 8, encoding 12, sample rate 16,
// channels 20 (see ContainerHeaders.h).
struct AUHeader {
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  uint32_t encoding = 0;
  uint32_t sampleRate = 0;
  uint32_t channels = 0;

  // BYTES from the start of the file.
  static AUHeader decode(std::span<const uint8_t> bytes, ByteOrder order);
};
}  // namespace au

}  // namespace auscult
