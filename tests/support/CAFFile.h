#pragma once

// Core Audio Format files built in code: "caff", the file version and flags
// (16 bits each, big-endian), then chunks: ID, a 64-bit big-endian size and
// the data, with no pad bytes.

#include "containers/ContainerHeaders.h"
#include "support/Bytes.h"
#include "support/ChunkBytes.h"

#include <bit>
#include <optional>
#include <string_view>

namespace auscult::test {

// One chunk; its size field declares DATA unless SIZE is given.
inline ByteList cafChunk(std::string_view id, const ByteList& data, std::optional<uint64_t> size = std::nullopt)
{
  return chunkBytes(kCAFLayout, textBytes(id), data, size);
}

// The 32 bytes of a desc chunk, big-endian; by default 16-bit stereo PCM at 44100 Hz.
struct Desc {
  double sampleRate = 44100;
  const char* formatID = "lpcm";
  uint32_t formatFlags = 0;
  uint32_t bytesPerPacket = 4;
  uint32_t framesPerPacket = 1;
  uint32_t channels = 2;
  uint32_t bits = 16;

  operator ByteList() const
  {
    return Bytes()
        .u64be(std::bit_cast<uint64_t>(sampleRate))  // 0: sample rate, 64-bit float
        .text(formatID)                              // 8: format ID
        .u32be(formatFlags)                          // 12: format flags
        .u32be(bytesPerPacket)                       // 16: bytes per packet
        .u32be(framesPerPacket)                      // 20: frames per packet
        .u32be(channels)                             // 24: channels per frame
        .u32be(bits);                                // 28: bits per channel
  }
};

// A data chunk's data: the edit count 0, then PACKETS.
inline ByteList cafData(const ByteList& packets)
{
  return Bytes().u32be(0).bytes(packets).data();  // 0: edit count; 4: the packets
}

// The data of a data chunk holding FRAMES silent stereo 16-bit frames.
inline ByteList soundData(uint32_t frames = 4)
{
  return cafData(ByteList(4 * frames, 0));
}

// A CAF file: the file header, then chunks added in file order.
class CAFFile {
public:
  // A chunk whose size field gives the length of DATA.
  CAFFile& chunk(std::string_view id, const ByteList& data) { return raw(cafChunk(id, data)); }
  // A chunk whose size field says SIZE, whatever follows it.
  CAFFile& chunk(std::string_view id, uint64_t size, const ByteList& data) { return raw(cafChunk(id, data, size)); }
  CAFFile& raw(const ByteList& data)
  {
    bytes_.bytes(data);
    return *this;
  }

  operator const ByteList&() const { return bytes_.data(); }
  const ByteList& data() const { return bytes_.data(); }

private:
  Bytes bytes_ = Bytes()
                     .u32be(caf::kMagic)    // 0: file type "caff"
                     .u16be(caf::kVersion)  // 4: file version
                     .u16be(0);             // 6: file flags
};

}  // namespace auscult::test
