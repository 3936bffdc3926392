#pragma once

#include "containers/AudioContainer.h"
#include "platform/ByteOrder.h"

#include <cstdint>
#include <limits>

namespace auscult {

// How one container frames its chunks, as a table:
//
//   container  first chunk  ID  size field       size counts  data padded to
//   RIFF WAVE       12       4  4, little-endian  data only    2 (a zero pad byte)
//   RIFX WAVE       12       4  4, big-endian     data only    2 (a zero pad byte)
//   AIFF/AIFF-C     12       4  4, big-endian     data only    2 (a zero pad byte)
//   Wave64          40      16  8, little-endian  header+data  8
//   CAF              8       4  8, big-endian     data only    1 (none)
struct ChunkLayout {
  uint64_t firstChunkOffset;
  uint64_t idWidth;
  uint64_t sizeWidth;
  ByteOrder byteOrder;
  bool sizeCountsHeader;
  uint64_t alignment;

  constexpr uint64_t headerSize() const { return idWidth + sizeWidth; }
  // The data length a size field gives; a Wave64 size below its own header
  // gives the wrapped difference, which no file holds.
  constexpr uint64_t dataLength(uint64_t size) const { return sizeCountsHeader ? size - headerSize() : size; }
  // The size field that declares DATA_LENGTH bytes of data.
  constexpr uint64_t sizeField(uint64_t dataLength) const
  {
    return sizeCountsHeader ? dataLength + headerSize() : dataLength;
  }
  // The bytes after data of DATA_LENGTH that bring the next chunk to the alignment.
  constexpr uint64_t paddingAfter(uint64_t dataLength) const
  {
    return (alignment - dataLength % alignment) % alignment;
  }
};

constexpr ChunkLayout kRIFFLayout = {12, 4, 4, ByteOrder::little, false, 2};
constexpr ChunkLayout kRIFXLayout = {12, 4, 4, ByteOrder::big, false, 2};
constexpr ChunkLayout kIFFLayout = {12, 4, 4, ByteOrder::big, false, 2};
constexpr ChunkLayout kWave64Layout = {40, 16, 8, ByteOrder::little, true, 8};
constexpr ChunkLayout kCAFLayout = {8, 4, 8, ByteOrder::big, false, 1};

constexpr const ChunkLayout& chunkLayout(AudioContainer container)
{
  switch (container) {
  case AudioContainer::WAVE: return kRIFFLayout;
  case AudioContainer::RIFX: return kRIFXLayout;
  case AudioContainer::Wave64: return kWave64Layout;
  case AudioContainer::AIFF:
  case AudioContainer::AIFC: return kIFFLayout;
  case AudioContainer::CAF: return kCAFLayout;
  }
  return kRIFFLayout;
}

// Where the chunk after the one at POSITION with the size field SIZE starts:
// past its header (unless the size counts it), its data and its padding.
// A sum past 2^64 − 1 gives 2^64 − 1, which lies past the end of any file.
constexpr uint64_t nextChunkPosition(const ChunkLayout& layout, uint64_t position, uint64_t size)
{
  constexpr uint64_t kPastAnyFile = std::numeric_limits<uint64_t>::max();
  uint64_t next = position;
  const uint64_t header = layout.sizeCountsHeader ? 0 : layout.headerSize();
  if (next > kPastAnyFile - header)
    return kPastAnyFile;
  next += header;
  if (next > kPastAnyFile - size)
    return kPastAnyFile;
  next += size;
  const uint64_t padding = (layout.alignment - next % layout.alignment) % layout.alignment;
  if (layout.sizeCountsHeader) {
    // Wave64 aligns the chunk's end in the file to 8 bytes.
    return next > kPastAnyFile - padding ? kPastAnyFile : next + padding;
  }
  const uint64_t pad = size % layout.alignment == 0 ? 0 : layout.alignment - size % layout.alignment;
  return next > kPastAnyFile - pad ? kPastAnyFile : next + pad;
}

// A chunk ID of four printable ASCII characters, the blank included; CODE
// holds the first character in its most significant byte.
constexpr bool isChunkIDValid(uint32_t code)
{
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t byte = (code >> shift) & 0xFF;
    if (byte < 0x20 || byte > 0x7E)
      return false;
  }
  return true;
}

// An odd chunk whose writer left out its pad byte: the next chunk's ID
// stands right after the data (CODE_AT_PAD), and none a byte later
// (CODE_AFTER_PAD). The doctors and the rebuild read files by this one rule.
constexpr bool padByteIsMissing(uint32_t codeAtPad, uint32_t codeAfterPad)
{
  return isChunkIDValid(codeAtPad) && !isChunkIDValid(codeAfterPad);
}

}  // namespace auscult
