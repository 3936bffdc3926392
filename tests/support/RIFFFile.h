#pragma once

// RIFF WAVE files built in code: "RIFF", the size S of what follows it
// (little-endian), the form type "WAVE", then chunks: ID, little-endian size,
// data and a pad byte after data of odd length.

#include "containers/ContainerHeaders.h"
#include "support/Bytes.h"
#include "support/ChunkBytes.h"

#include <optional>
#include <string_view>

namespace auscult::test {

// One chunk of a RIFF file, with PADDING after data of odd length.
inline ByteList riffChunk(std::string_view id, const ByteList& data, Padding padding = kZeroPadding)
{
  return chunkBytes(kRIFFLayout, textBytes(id), data, std::nullopt, padding);
}

// A chunk whose size field says SIZE, whatever DATA holds; no pad byte.
inline ByteList riffChunkWithSize(std::string_view id, uint32_t size, const ByteList& data)
{
  return chunkBytes(kRIFFLayout, textBytes(id), data, size, kNoPadding);
}

// The 16 bytes of a fmt chunk's PCM fields (TAG 0xFFFE begins an extensible one).
inline ByteList fmtPCM(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1)
{
  const auto blockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  return Bytes()
      .u16le(tag)                // 0: compression code, 1 for PCM
      .u16le(channels)           // 2: channels
      .u32le(rate)               // 4: sample rate
      .u32le(rate * blockAlign)  // 8: bytes per second
      .u16le(blockAlign)         // 12: block alignment
      .u16le(bits)               // 14: bits per sample
      .data();
}

// A RIFF WAVE file, its chunks added in file order. The RIFF size counts the
// bytes after it unless set.
class RIFFFile {
public:
  RIFFFile& chunk(std::string_view id, const ByteList& data, Padding padding = kZeroPadding)
  {
    return raw(riffChunk(id, data, padding));
  }
  // Bytes as they are: chunks built elsewhere, or bytes that are no chunk.
  RIFFFile& raw(const ByteList& bytes)
  {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  RIFFFile& formType(std::string_view type)
  {
    formType_ = textBytes(type);
    return *this;
  }
  RIFFFile& riffSize(uint32_t size)
  {
    riffSize_ = size;
    return *this;
  }

  ByteList bytes() const
  {
    const uint64_t following = formType_.size() + body_.size();
    return Bytes()
        .u32be(riff::kMagic)                                         // 0: "RIFF"
        .u32le(riffSize_.value_or(static_cast<uint32_t>(following)))  // 4: RIFF size S = L − 8
        .bytes(formType_)                                            // 8: form type
        .bytes(body_)                                                // 12: chunks
        .data();
  }
  operator ByteList() const { return bytes(); }

private:
  ByteList formType_ = Bytes().u32be(riff::kFormType).data();
  std::optional<uint32_t> riffSize_;
  ByteList body_;
};

}  // namespace auscult::test
