#pragma once

// Sony Wave64 files built in code: the riff GUID, the 64-bit file size F
// (little-endian, the whole file), the wave GUID, then chunks: a 16-byte
// GUID, a 64-bit size that counts the 24-byte header, data, and zeros up to
// the next multiple of 8. The GUIDs come from src/containers/Wave64GUID.h.

#include "containers/Wave64GUID.h"
#include "support/Bytes.h"
#include "support/ChunkBytes.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace auscult::test {

// The bytes of a GUID or of a GUID's tail.
template <size_t N>
ByteList bytesOf(const std::array<uint8_t, N>& bytes)
{
  return ByteList(bytes.begin(), bytes.end());
}

// The GUID whose first four bytes are FIRST, in file order, and whose tail is TAIL.
inline ByteList wave64GUID(std::string_view first, const Wave64GUIDTail& tail = wave64::kStandardTail)
{
  if (first.size() != 4)
    throw std::invalid_argument("a GUID opens with four bytes");
  uint32_t code = 0;
  for (const char character : first)
    code = code << 8 | static_cast<uint8_t>(character);
  return bytesOf(wave64::guid(code, tail));
}

// The marker chunk's GUID, 56 62 F7 AB and its own tail.
inline ByteList wave64MarkerGUID()
{
  return bytesOf(wave64::guid(wave64::kMarkerCode, wave64::kMarkerTail));
}

// A GUID of this system's private chunks: FIRST, then "QorvexSystem".
inline ByteList wave64PrivateGUID(std::string_view first)
{
  return wave64GUID(first, wave64::kPrivateTail);
}

// One chunk: GUID, size (24 + the data unless SIZE is given), data, then
// PADDING up to the next multiple of 8.
inline ByteList wave64Chunk(const ByteList& guid, const ByteList& data, std::optional<uint64_t> size = std::nullopt,
                            Padding padding = kZeroPadding)
{
  return chunkBytes(kWave64Layout, guid, data, size, padding);
}

// A chunk named by a standard GUID whose first four bytes are ID.
inline ByteList wave64Chunk(std::string_view id, const ByteList& data, Padding padding = kZeroPadding)
{
  return wave64Chunk(wave64GUID(id), data, std::nullopt, padding);
}

// A Wave64 file, its chunks added in file order. The file size is the
// file's length unless set.
class Wave64File {
public:
  Wave64File& chunk(std::string_view id, const ByteList& data, Padding padding = kZeroPadding)
  {
    return raw(wave64Chunk(id, data, padding));
  }
  Wave64File& raw(const ByteList& bytes)
  {
    chunks_.insert(chunks_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Wave64File& fileSize(uint64_t size)
  {
    fileSize_ = size;
    return *this;
  }

  ByteList bytes() const
  {
    return Bytes()
        .bytes(bytesOf(wave64::kRIFFGUID))                        // 0: riff GUID
        .u64le(fileSize_.value_or(wave64::kHeaderLength + chunks_.size()))  // 16: file size F
        .bytes(bytesOf(wave64::kWAVEGUID))                        // 24: wave GUID
        .bytes(chunks_)                                               // 40: chunks
        .data();
  }
  operator ByteList() const { return bytes(); }

private:
  std::optional<uint64_t> fileSize_;
  ByteList chunks_;
};

}  // namespace auscult::test
