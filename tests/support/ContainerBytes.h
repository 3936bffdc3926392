#pragma once

// The chunk layouts of the five containers, seen from the outside: enough to
// find a chunk, rewrite a size field or cut a file, so that a test can damage
// a file the way recorders and copies do. Independent of the doctors.

#include "support/Bytes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace auscult::test {

using ByteList = std::vector<uint8_t>;

enum class Container { WAVE, Wave64, AIFF, AU, CAF };

inline bool bigEndian(Container c)
{
  return c == Container::AIFF || c == Container::AU || c == Container::CAF;
}

inline uint64_t readNumber(const ByteList& file, size_t at, int width, bool big)
{
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    const size_t index = at + static_cast<size_t>(big ? i : width - 1 - i);
    value = value << 8 | file.at(index);
  }
  return value;
}

inline void writeNumber(ByteList& file, size_t at, int width, bool big, uint64_t value)
{
  for (int i = 0; i < width; ++i) {
    const int shift = 8 * (big ? width - 1 - i : i);
    file.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> shift);
  }
}

// Where the first chunk starts, how long a chunk header is, and where and how
// wide its size field is.
struct ChunkLayout {
  size_t firstChunk;
  size_t header;
  size_t sizeOffset;
  int sizeWidth;
  bool sizeCountsHeader;  // Wave64 sizes count the 24-byte header
  size_t alignment;       // 2: odd sizes get a pad byte; 8: Wave64
};

inline ChunkLayout layoutOf(Container c)
{
  switch (c) {
  case Container::WAVE:
  case Container::AIFF: return {12, 8, 4, 4, false, 2};
  case Container::CAF: return {8, 12, 4, 8, false, 1};
  case Container::Wave64: return {40, 24, 16, 8, true, 8};
  case Container::AU: break;
  }
  return {0, 0, 0, 0, false, 1};
}

inline uint64_t chunkSize(const ByteList& file, Container c, size_t at)
{
  const ChunkLayout l = layoutOf(c);
  return readNumber(file, at + l.sizeOffset, l.sizeWidth, bigEndian(c));
}

inline void setChunkSize(ByteList& file, Container c, size_t at, uint64_t size)
{
  const ChunkLayout l = layoutOf(c);
  writeNumber(file, at + l.sizeOffset, l.sizeWidth, bigEndian(c), size);
}

// The offset of the NTH chunk whose ID (for Wave64 the first four bytes of
// its GUID) is ID, walking sound sizes from the first chunk.
inline std::optional<size_t> findChunk(const ByteList& file, Container c, const std::string& id, int nth = 1)
{
  const ChunkLayout l = layoutOf(c);
  for (size_t at = l.firstChunk; at + l.header <= file.size();) {
    if (std::equal(id.begin(), id.end(), file.begin() + static_cast<std::ptrdiff_t>(at)) && --nth == 0)
      return at;
    uint64_t end = at + chunkSize(file, c, at) + (l.sizeCountsHeader ? 0 : l.header);
    end = (end + l.alignment - 1) / l.alignment * l.alignment;
    if (end <= at || end > file.size())
      return std::nullopt;
    at = static_cast<size_t>(end);
  }
  return std::nullopt;
}

// Where the audio starts: after the data chunk's header and, for AIFF and
// CAF, after the fields that precede the samples.
inline size_t audioStart(const ByteList& file, Container c)
{
  switch (c) {
  case Container::WAVE: return *findChunk(file, c, "data") + 8;
  case Container::Wave64: return *findChunk(file, c, "data") + 24;
  case Container::AIFF: return *findChunk(file, c, "SSND") + 16;  // offset and block size
  case Container::CAF: return *findChunk(file, c, "data") + 16;   // edit count
  case Container::AU: return static_cast<size_t>(readNumber(file, 4, 4, true));
  }
  return 0;
}

// The header's size field (RIFF, FORM, Wave64 file size) set to VALUE.
inline void setFormSize(ByteList& file, Container c, uint64_t value)
{
  if (c == Container::Wave64)
    writeNumber(file, 16, 8, false, value);
  else
    writeNumber(file, 4, 4, bigEndian(c), value);
}

// The header's size field brought up to the file's length.
inline void fixFormSize(ByteList& file, Container c)
{
  if (c == Container::WAVE || c == Container::AIFF || c == Container::Wave64)
    setFormSize(file, c, c == Container::Wave64 ? file.size() : file.size() - 8);
}

// A chunk of C's layout holding DATA, with its pad or alignment bytes (zero)
// unless WITHOUT_PAD.
inline ByteList makeChunk(Container c, const std::string& id, const ByteList& data, bool withoutPad = false)
{
  Bytes bytes;
  switch (c) {
  case Container::WAVE: bytes.text(id).u32le(static_cast<uint32_t>(data.size())); break;
  case Container::AIFF: bytes.text(id).u32be(static_cast<uint32_t>(data.size())); break;
  case Container::CAF: bytes.text(id).u64be(data.size()); break;
  case Container::Wave64:
    // The tail that the standard Wave64 chunk GUIDs share after their ID.
    bytes.text(id).bytes({0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}).u64le(24 + data.size());
    break;
  case Container::AU: break;
  }
  bytes.bytes(data);
  const size_t alignment = layoutOf(c).alignment;
  if (!withoutPad)
    bytes.zeros((alignment - bytes.size() % alignment) % alignment);
  return bytes.data();
}

// FILE with MORE inserted at AT and its header size brought up to date.
inline ByteList insertedAt(ByteList file, Container c, size_t at, const ByteList& more)
{
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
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
