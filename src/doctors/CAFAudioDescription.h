#pragma once

#include <cstdint>

namespace auscult {

// The audio description of a Core Audio Format file, the contents of its
// "desc" chunk: 32 bytes, big-endian in the file, held here in host order.
struct CAFAudioDescription {
  double mSampleRate = 0;          // frames per second
  uint32_t mFormatID = 0;          // four-character format code, such as "lpcm"
  uint32_t mFormatFlags = 0;       // flags of the format
  uint32_t mBytesPerPacket = 0;    // 0 for packets of variable size
  uint32_t mFramesPerPacket = 0;   // 0 for a variable count of frames
  uint32_t mChannelsPerFrame = 0;  // channels
  uint32_t mBitsPerChannel = 0;    // bits per channel

  bool operator==(const CAFAudioDescription&) const = default;
};

}  // namespace auscult
