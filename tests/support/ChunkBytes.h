#pragma once

// One chunk as a container's layout (src/containers/ChunkLayout.h) frames
// it: the ID, the size field in the layout's width and byte order, the data
// and the bytes that bring the next chunk to the layout's alignment. The
// per-container builders (RIFFFile.h, Wave64File.h, AIFFFile.h, CAFFile.h)
// write their chunks with it.

#include "containers/ChunkLayout.h"
#include "platform/ByteOrder.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace auscult::test {

using ByteList = std::vector<uint8_t>;

// What follows data that ends off the alignment: zero bytes by default, bytes
// of another value as a careless writer leaves them, or none at all.
using Padding = std::optional<uint8_t>;
inline constexpr Padding kZeroPadding = uint8_t{0};
inline constexpr Padding kNoPadding = std::nullopt;

inline ByteList textBytes(std::string_view text)
{
  return ByteList(text.begin(), text.end());
}

// A chunk of LAYOUT: ID, the size field declaring DATA (or saying SIZE when
// given), DATA, then PADDING up to the alignment.
inline ByteList chunkBytes(const ChunkLayout& layout, const ByteList& id, const ByteList& data,
                           std::optional<uint64_t> size = std::nullopt, Padding padding = kZeroPadding)
{
  ByteList chunk = id;                                                                              // 0: ID
  appendUnsigned(chunk, size.value_or(layout.sizeField(data.size())), layout.sizeWidth, layout.byteOrder);  // idWidth: size
  chunk.insert(chunk.end(), data.begin(), data.end());                                              // header: data
  if (padding)
    chunk.insert(chunk.end(), layout.paddingAfter(data.size()), *padding);
  return chunk;
}

// The bytes of PARTS one after the other.
inline ByteList joined(std::initializer_list<ByteList> parts)
{
  ByteList all;
  for (const ByteList& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Stereo 16-bit sound of FRAMES frames whose bytes step through 15 values,
// none of them zero, so that a frame moved or lost shows.
inline ByteList steppedSound(uint32_t frames)
{
  ByteList bytes;
  for (uint32_t i = 0; i < frames * 4; ++i)
    bytes.push_back(static_cast<uint8_t>(0x11 * (i % 15 + 1)));
  return bytes;
}

}  // namespace auscult::test
