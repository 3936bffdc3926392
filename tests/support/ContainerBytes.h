#pragma once

// The containers seen from the outside, through the layouts of
// src/containers: enough to find a chunk, rewrite a size field or cut a file,
// so that a test can damage a file the way recorders and copies do.
// Independent of the doctors.

#include "containers/ChunkLayout.h"
#include "containers/ContainerHeaders.h"
#include "platform/ByteOrder.h"
#include "support/AIFFFile.h"
#include "support/CAFFile.h"
#include "support/ChunkBytes.h"
#include "support/RIFFFile.h"
#include "support/Wave64File.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace auscult::test {

enum class Container { WAVE, RF64, Wave64, AIFF, AU, CAF, RIFX };

// The name of the doctor that diagnoses files of C.
inline const char* doctorOf(Container c)
{
  switch (c) {
  case Container::WAVE: return "WAVE";
  case Container::RF64: return "RF64";
  case Container::Wave64: return "Wave64";
  case Container::AIFF: return "AIFF";
  case Container::AU: return "AU";
  case Container::CAF: return "CAF";
  case Container::RIFX: return "RIFX";
  }
  return "";
}

inline ByteOrder byteOrderOf(Container c)
{
  return c == Container::WAVE || c == Container::RF64 || c == Container::Wave64 ? ByteOrder::little : ByteOrder::big;
}

// The chunk layout of C; AU has no chunks.
inline const ChunkLayout& layoutOf(Container c)
{
  switch (c) {
  case Container::WAVE:
  case Container::RF64: return kRIFFLayout;
  case Container::Wave64: return kWave64Layout;
  case Container::AIFF: return kIFFLayout;
  case Container::CAF: return kCAFLayout;
  case Container::RIFX: return kRIFXLayout;
  case Container::AU: break;
  }
  throw std::logic_error("AU files have no chunks");
}

inline uint64_t readNumber(const ByteList& file, size_t at, size_t width, ByteOrder order)
{
  if (at + width > file.size())
    throw std::out_of_range("a number past the end of the file");
  return loadUnsigned(file, at, width, order);
}

inline void writeNumber(ByteList& file, size_t at, size_t width, ByteOrder order, uint64_t value)
{
  if (at + width > file.size())
    throw std::out_of_range("a number past the end of the file");
  storeUnsigned(file, at, value, width, order);
}

// The size field of the chunk at AT.
inline uint64_t chunkSize(const ByteList& file, Container c, size_t at)
{
  const ChunkLayout& l = layoutOf(c);
  return readNumber(file, at + l.idWidth, l.sizeWidth, l.byteOrder);
}

inline void setChunkSize(ByteList& file, Container c, size_t at, uint64_t size)
{
  const ChunkLayout& l = layoutOf(c);
  writeNumber(file, at + l.idWidth, l.sizeWidth, l.byteOrder, size);
}

// Where the chunk after the one at AT starts, as its size field says.
inline uint64_t nextChunk(const ByteList& file, Container c, size_t at)
{
  return nextChunkPosition(layoutOf(c), at, chunkSize(file, c, at));
}

// What a walk by the size fields finds from the first chunk: the position of
// every chunk whose header the file holds, and where the walk stopped, the
// file's length when the last chunk ends the file.
struct ChunkWalk {
  std::vector<size_t> positions;
  uint64_t end = 0;
};

inline ChunkWalk walkChunks(const ByteList& file, Container c)
{
  const ChunkLayout& l = layoutOf(c);
  ChunkWalk walk;
  uint64_t at = l.firstChunkOffset;
  while (at + l.headerSize() <= file.size()) {
    walk.positions.push_back(static_cast<size_t>(at));
    at = nextChunk(file, c, static_cast<size_t>(at));
  }
  walk.end = at;
  return walk;
}

// The four characters that open the chunk at AT (for Wave64 the first four
// bytes of its GUID).
inline std::string chunkIDAt(const ByteList& file, size_t at)
{
  return std::string(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// The offset of the NTH chunk whose ID is ID, walking sound sizes from the
// first chunk; nothing when a size leads past the end first.
inline std::optional<size_t> findChunk(const ByteList& file, Container c, const std::string& id, int nth = 1)
{
  const ChunkLayout& l = layoutOf(c);
  for (uint64_t at = l.firstChunkOffset; at + l.headerSize() <= file.size();) {
    if (chunkIDAt(file, static_cast<size_t>(at)).starts_with(id) && --nth == 0)
      return static_cast<size_t>(at);
    const uint64_t next = nextChunk(file, c, static_cast<size_t>(at));
    if (next <= at || next > file.size())
      return std::nullopt;
    at = next;
  }
  return std::nullopt;
}

// The whole chunk at AT: header, data and padding.
inline ByteList chunkAt(const ByteList& file, Container c, size_t at)
{
  const auto end = static_cast<std::ptrdiff_t>(std::min<uint64_t>(nextChunk(file, c, at), file.size()));
  return ByteList(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + end);
}

// Where the chunks of FILE end: the bytes after that belong to no chunk. A
// last chunk whose padding is missing ends with its data; a chunk that runs
// past the end of the file is not one.
inline size_t endOfChunks(const ByteList& file, Container c)
{
  if (c == Container::AU)
    throw std::logic_error("AU files have no chunks");
  const ChunkLayout& l = layoutOf(c);
  uint64_t at = l.firstChunkOffset;
  while (at + l.headerSize() <= file.size()) {
    const uint64_t dataEnd = at + l.headerSize() + l.dataLength(chunkSize(file, c, static_cast<size_t>(at)));
    if (dataEnd > file.size())
      return static_cast<size_t>(at);
    const uint64_t next = nextChunk(file, c, static_cast<size_t>(at));
    if (next > file.size())
      return static_cast<size_t>(dataEnd);
    at = next;
  }
  return static_cast<size_t>(at);
}

// Where the audio starts: after the data chunk's header and, for AIFF and
// CAF, after the fields that precede the samples.
inline size_t audioStart(const ByteList& file, Container c)
{
  switch (c) {
  case Container::WAVE:
  case Container::RF64:
  case Container::RIFX:
  case Container::Wave64: return *findChunk(file, c, "data") + layoutOf(c).headerSize();
  case Container::AIFF: return *findChunk(file, c, "SSND") + layoutOf(c).headerSize() + 8;  // offset and block size
  case Container::CAF: return *findChunk(file, c, "data") + layoutOf(c).headerSize() + 4;   // edit count
  case Container::AU: return static_cast<size_t>(readNumber(file, au::kDataOffsetPosition, 4, ByteOrder::big));
  }
  return 0;
}

// The header's size field (RIFF, FORM, Wave64 file size) set to VALUE.
inline void setFormSize(ByteList& file, Container c, uint64_t value)
{
  switch (c) {
  case Container::WAVE: writeNumber(file, riff::kSizePosition, 4, ByteOrder::little, value); break;
  case Container::RF64:
    writeNumber(file, rf64::kDataPosition + rf64::kRIFFSizeOffset, 8, ByteOrder::little, value);
    break;
  case Container::RIFX: writeNumber(file, riff::kSizePosition, 4, ByteOrder::big, value); break;
  case Container::AIFF: writeNumber(file, iff::kSizePosition, 4, ByteOrder::big, value); break;
  case Container::Wave64: writeNumber(file, wave64::kFileSizePosition, 8, ByteOrder::little, value); break;
  case Container::AU:
  case Container::CAF: throw std::logic_error("AU and CAF files have no size of the whole file");
  }
}

// The header's size field (RIFF, FORM, Wave64 file size) of a file of LENGTH bytes.
inline uint64_t formSizeOf(Container c, uint64_t length)
{
  switch (c) {
  case Container::WAVE:
  case Container::RF64:
  case Container::RIFX: return length - riff::kPreamble;
  case Container::AIFF: return length - iff::kPreamble;
  case Container::Wave64: return length;
  case Container::AU:
  case Container::CAF: break;
  }
  throw std::logic_error("AU and CAF files have no size of the whole file");
}

// The header's size field brought up to the file's length; CAF and AU have none.
inline void fixFormSize(ByteList& file, Container c)
{
  if (c != Container::AU && c != Container::CAF)
    setFormSize(file, c, formSizeOf(c, file.size()));
}

// A chunk of C's layout holding DATA, with its pad or alignment bytes (zero)
// unless WITHOUT_PAD.
inline ByteList makeChunk(Container c, const std::string& id, const ByteList& data, bool withoutPad = false)
{
  const Padding padding = withoutPad ? kNoPadding : kZeroPadding;
  switch (c) {
  case Container::WAVE:
  case Container::RF64: return riffChunk(id, data, padding);
  case Container::RIFX: return chunkBytes(kRIFXLayout, textBytes(id), data, std::nullopt, padding);
  case Container::AIFF: return aiffChunk(id, data, padding);
  case Container::CAF: return cafChunk(id, data);
  case Container::Wave64: return wave64Chunk(id, data, padding);
  case Container::AU: break;
  }
  throw std::logic_error("AU files have no chunks");
}

// FILE with MORE inserted at AT and its header size brought up to date.
inline ByteList insertedAt(ByteList file, Container c, size_t at, const ByteList& more)
{
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
  fixFormSize(file, c);
  return file;
}

// FILE with MORE after its last chunk (on the alignment of the layout), and
// PAD after that when given; the bytes after the chunks are dropped.
inline ByteList appendedAfterChunks(ByteList file, Container c, const ByteList& more,
                                    std::optional<uint8_t> pad = std::nullopt)
{
  file.resize(endOfChunks(file, c));
  if (c == Container::Wave64) {
    const uint64_t alignment = layoutOf(c).alignment;  // a Wave64 chunk starts on a multiple of 8, whatever came before
    file.resize((file.size() + alignment - 1) / alignment * alignment, 0);
  }
  file.insert(file.end(), more.begin(), more.end());
  if (pad)
    file.push_back(*pad);
  fixFormSize(file, c);
  return file;
}

// FILE with the chunk ID grown to hold LENGTH bytes of data, zeros after
// what it held.
inline ByteList grownChunk(ByteList file, Container c, const std::string& id, uint64_t length)
{
  const size_t at = *findChunk(file, c, id);
  const ChunkLayout& l = layoutOf(c);
  const uint64_t held = l.dataLength(chunkSize(file, c, at));
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at + l.headerSize() + held), length - held, 0);
  setChunkSize(file, c, at, l.sizeField(length));
  fixFormSize(file, c);
  return file;
}

// Text of COUNT letters, for metadata chunks.
inline ByteList letters(size_t count)
{
  ByteList bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>('a' + i % 26);
  return bytes;
}

}  // namespace auscult::test
