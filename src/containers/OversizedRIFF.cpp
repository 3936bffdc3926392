#include "containers/OversizedRIFF.h"

#include "containers/ChunkLayout.h"
#include "containers/ChunkWalk.h"
#include "containers/ContainerHeaders.h"
#include "platform/ByteOrder.h"

#include <atomic>
#include <vector>

namespace auscult::riff {
namespace {

constexpr uint64_t kFourGiB = uint64_t{1} << 32;
constexpr uint64_t kHeaderSize = kRIFFLayout.headerSize();
// Chunks after the audio are few (LIST, bext, iXML, cue …); a chain longer
// than this that is still going counts as reaching the end.
constexpr int kMostChunksFollowed = 64;
// How far from the end of the file chunks after the data are looked for.
constexpr uint64_t kMostBytesSearchedForChunks = uint64_t{1} << 20;

std::atomic<uint64_t> gReach{kFourGiB};

// Chunks of valid IDs follow one another from NEXT to the end of the file
// exactly: each leads on, and a last odd one may lack its pad byte.
bool chunksRunToTheEnd(QORFileReader& file, uint64_t next)
{
  const uint64_t fileLength = file.length();
  if (next == fileLength)
    return true;
  ChunkWalkPolicy policy;
  policy.lastPadMayBeMissing = true;
  ChunkWalk walk(file, kRIFFLayout, policy, next);
  for (int chunk = 0; chunk < kMostChunksFollowed; ++chunk) {
    const std::optional<WalkedChunk> walked = walk.next();
    if (!walked || !walked->hasValidID() || !walk.leadsOn(walked->position, walked->length))
      return false;
    if (walk.position() >= fileLength)
      return true;
  }
  return true;
}

}  // namespace

uint64_t sizeFieldReach()
{
  return gReach.load(std::memory_order_relaxed);
}

ScopedSizeFieldReach::ScopedSizeFieldReach(uint64_t reach) : previous_(gReach.exchange(reach)) {}

ScopedSizeFieldReach::~ScopedSizeFieldReach()
{
  gReach.store(previous_);
}

bool isPastSizeFieldReach(uint64_t fileLength)
{
  return fileLength >= kPreamble && fileLength - kPreamble >= sizeFieldReach();
}

OversizedField oversizedField(uint64_t field, uint64_t trueSize)
{
  const uint64_t reach = sizeFieldReach();
  if (field == 0)
    return OversizedField::zero;
  if (field < reach && field == trueSize % reach)
    return OversizedField::wrapped;
  if (field >= reach - 1)
    return OversizedField::stuck;
  return OversizedField::other;
}

std::optional<uint64_t> chunkLengthPastReach(QORFileReader& file, uint64_t position, uint32_t sizeField)
{
  const uint64_t reach = sizeFieldReach();
  const uint64_t fileLength = file.length();
  const uint64_t dataStart = position + kHeaderSize;
  if (dataStart > fileLength)
    return std::nullopt;
  const uint64_t held = fileLength - dataStart;
  uint64_t restore = 0;
  file.getPosition(restore);
  std::optional<uint64_t> found;
  for (uint64_t length = sizeField; length <= held; length += reach) {
    if (length == held || chunksRunToTheEnd(file, nextChunkPosition(kRIFFLayout, position, length))) {
      found = length;
      break;
    }
    if (held - length < reach)
      break;
  }
  // A field stuck or left at 0 tells nothing: chunks after the data are
  // looked for at the end of the file, where a writer appends them. Chunk
  // starts lie an even number of bytes after the data's start.
  const uint64_t searchStart = held > kMostBytesSearchedForChunks ? fileLength - kMostBytesSearchedForChunks : dataStart;
  std::vector<uint8_t> tail;
  if (!found && file.setPosition(searchStart) && file.getData(tail, fileLength - searchStart)) {
    for (uint64_t offset = (searchStart - dataStart) % 2; !found && offset + kHeaderSize <= tail.size(); offset += 2) {
      const uint32_t code = u32be(tail, static_cast<size_t>(offset));
      if (isChunkIDValid(code) && chunksRunToTheEnd(file, searchStart + offset))
        found = searchStart + offset - dataStart;
    }
  }
  file.setPosition(restore);
  return found;
}

}  // namespace auscult::riff
