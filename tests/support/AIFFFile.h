#pragma once

// AIFF and AIFF-C files built in code: "FORM", the size of what follows it
// (big-endian), the form type "AIFF" or "AIFC", then chunks: ID, big-endian
// size, data and a pad byte after data of odd length.

#include "containers/ContainerHeaders.h"
#include "support/Bytes.h"
#include "support/ChunkBytes.h"

#include <optional>
#include <string_view>

namespace auscult::test {

// One chunk of an IFF file, with PADDING after data of odd length.
inline ByteList aiffChunk(std::string_view id, const ByteList& data, Padding padding = kZeroPadding)
{
  return chunkBytes(kIFFLayout, textBytes(id), data, std::nullopt, padding);
}

// A chunk whose size field says SIZE, whatever DATA holds; no pad byte.
inline ByteList aiffChunkWithSize(std::string_view id, uint32_t size, const ByteList& data)
{
  return chunkBytes(kIFFLayout, textBytes(id), data, size, kNoPadding);
}

// 44100 Hz as an 80-bit extended float: exponent 16383 + 15, then the
// mantissa with its integer bit, most significant byte first.
inline const ByteList kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

// The 18 bytes of a COMM chunk's fields at 44100 Hz.
inline ByteList commFields(uint16_t channels, uint32_t frames, uint16_t bits)
{
  return Bytes()
      .u16be(channels)    // 0: channels
      .u32be(frames)      // 2: sample frames
      .u16be(bits)        // 6: sample size
      .bytes(kRate44100)  // 8: sample rate
      .data();
}

// An SSND chunk's data: offset 0, block size 0, then SOUND.
inline ByteList ssndFields(const ByteList& sound)
{
  return Bytes().u32be(0).u32be(0).bytes(sound).data();
}

// The data of the FVER chunk every AIFF-C file has: version 1.
inline ByteList fverData()
{
  return Bytes().u32be(iff::kAIFCVersion1).data();
}

// An AIFF or AIFF-C file, its chunks added in file order. The FORM size
// counts the bytes after it unless set.
class AIFFFile {
public:
  explicit AIFFFile(uint32_t formType = iff::kAIFFType) : formType_(Bytes().u32be(formType).data()) {}
  // Any four characters, for a form type that is not AIFF's.
  explicit AIFFFile(std::string_view formType) : formType_(textBytes(formType)) {}

  AIFFFile& chunk(std::string_view id, const ByteList& data, Padding padding = kZeroPadding)
  {
    return raw(aiffChunk(id, data, padding));
  }
  AIFFFile& raw(const ByteList& bytes)
  {
    chunks_.insert(chunks_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  AIFFFile& formSize(uint32_t size)
  {
    formSize_ = size;
    return *this;
  }

  ByteList bytes() const
  {
    const uint64_t following = formType_.size() + chunks_.size();
    return Bytes()
        .u32be(iff::kMagic)                                          // 0: "FORM"
        .u32be(formSize_.value_or(static_cast<uint32_t>(following)))  // 4: FORM size
        .bytes(formType_)                                            // 8: form type
        .bytes(chunks_)                                              // 12: chunks
        .data();
  }
  operator ByteList() const { return bytes(); }

private:
  ByteList formType_;
  std::optional<uint32_t> formSize_;
  ByteList chunks_;
};

}  // namespace auscult::test
