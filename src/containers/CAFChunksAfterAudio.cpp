#include "containers/CAFChunksAfterAudio.h"

#include "containers/CAFChunkKinds.h"
#include "containers/ChunkLayout.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <vector>

namespace auscult::caf {
namespace {

constexpr uint64_t kHeaderSize = kCAFLayout.headerSize();  // 4-byte ID, 8-byte size

// The kind of the chunk whose header is CODE, when it may follow the audio.
const ChunkKind* kindAfterAudio(uint32_t code)
{
  if (code == fourCharCode("desc") || code == fourCharCode("data"))
    return nullptr;
  return findChunkKind(kCAFChunkKinds, code);
}

}  // namespace

std::optional<uint64_t> chunksAfterAudio(std::span<const uint8_t> tail, uint64_t tailStart, uint64_t audioStart,
                                         uint64_t bytesPerPacket)
{
  if (bytesPerPacket == 0 || tail.size() < kHeaderSize)
    return std::nullopt;
  // From the end backwards, so that each chunk learns whether the chunks
  // after it reach the end: reachesEnd[i] for the chunk at TAIL_START + i.
  std::vector<bool> reachesEnd(tail.size() + 1, false);
  reachesEnd[tail.size()] = true;
  std::optional<uint64_t> earliest;
  for (size_t i = tail.size() - kHeaderSize + 1; i-- > 0;) {
    const ChunkKind* kind = kindAfterAudio(u32be(tail, i));  // 0, 4: ID
    const uint64_t size = u64be(tail, i + 4);                                         // 4, 8: size
    const uint64_t room = tail.size() - i - kHeaderSize;
    if (kind == nullptr || size > room || !kind->sizes.allows(size) || !reachesEnd[i + kHeaderSize + size])
      continue;
    reachesEnd[i] = true;
    const uint64_t position = tailStart + i;
    if (position >= audioStart && (position - audioStart) % bytesPerPacket == 0)
      earliest = position;
  }
  return earliest;
}

std::optional<uint64_t> chunksAfterAudio(QORFileReader& file, uint64_t audioStart, uint64_t bytesPerPacket)
{
  const uint64_t fileLength = file.length();
  if (bytesPerPacket == 0 || audioStart >= fileLength)
    return std::nullopt;
  const uint64_t tailStart = std::max(audioStart, fileLength - std::min(fileLength, kMostBytesSearchedAfterAudio));
  uint64_t position = 0;
  file.getPosition(position);
  std::vector<uint8_t> tail;
  const bool read = file.setPosition(tailStart) && file.getData(tail, fileLength - tailStart);
  file.setPosition(position);
  if (!read)
    return std::nullopt;
  return chunksAfterAudio(tail, tailStart, audioStart, bytesPerPacket);
}

}  // namespace auscult::caf
