/*
 * Holds the 16 checksum bytes exactly as stored and leaves the byte order open: one accessor
 * prints them reversed, the other as they lie.
 */
#include "metadata/AudioChecksumChunk.h"

#include <algorithm>
#include <fmt/format.h>

namespace auscult {
namespace {

std::string hexOf(const std::array<uint8_t, 16>& bytes)
{
  std::string text;
  for (const uint8_t byte : bytes)
    text += fmt::format("{:02x}", byte);
  return text;
}

}  // namespace

std::optional<AudioChecksumChunk> AudioChecksumChunk::decode(std::span<const uint8_t> data)
{
  if (data.size() < kLength)
    return std::nullopt;
  AudioChecksumChunk chunk;
  std::copy_n(data.begin(), kLength, chunk.bytes.begin());
  return chunk;
}

std::array<uint8_t, 16> AudioChecksumChunk::bytesFor(const std::array<uint8_t, 16>& digest)
{
  std::array<uint8_t, 16> bytes = digest;
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

// Undoes the reversal bytesFor makes, working on a copy so that the stored bytes stay unchanged:
// bytes ending in 1d d4 give text starting with d41d.
std::string AudioChecksumChunk::asLittleEndianNumber() const
{
  std::array<uint8_t, 16> digest = bytes;
  std::reverse(digest.begin(), digest.end());
  return hexOf(digest);
}

std::string AudioChecksumChunk::inByteOrder() const
{
  return hexOf(bytes);
}

}  // namespace auscult
