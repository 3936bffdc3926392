// The reader of the MD5 chunk (AudioChecksumChunk): the checksum is shown
// in both byte orders here; which one matches, the deep check's reading of
// the audio tells.
#include "doctors/WAVEDoctor.h"

#include "containers/WAVEChunkKinds.h"
#include "metadata/AudioChecksumChunk.h"

namespace auscult {

std::shared_ptr<ChartEntry> WAVEDoctor::entryForMD5_ChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kMD5 = chunkKindWithID(kWAVEChunkKinds, "MD5 ");
  if (auto finding = chunkFinding(kMD5, length))
    return finding;
  auto entry = chunkEntry(kMD5, length);
  const std::vector<uint8_t> data = fieldsOf(length).upTo(0, AudioChecksumChunk::kLength);  // 16 bytes
  const std::optional<AudioChecksumChunk> checksum = AudioChecksumChunk::decode(data);
  if (!checksum)
    return entry;
  const std::string bytes = ChartEntry::hexStringForData(data);
  entry->addContentItem(localized("WAVEDoctor_MD5Chunk_contentItem_littleEndian"), bytes,
                        checksum->asLittleEndianNumber(), false);
  entry->addContentItem(localized("WAVEDoctor_MD5Chunk_contentItem_byteOrder"), bytes, checksum->inByteOrder(),
                        false);
  facts().storedAudioMD5 = checksum->bytes;
  return entry;
}

}  // namespace auscult
