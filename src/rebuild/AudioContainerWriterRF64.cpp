// The RF64 and BW64 layout of a WAVE file: "RF64" (or "BW64"), a size of
// 0xFFFFFFFF, "WAVE", then a ds64 chunk first, whose 64-bit sizes the
// header's and the data chunk's 32-bit fields defer to (rf64::DS64); its
// table lists the chunks other than data past a 32-bit size. The table
// length is always written: readers take bytes 24 to 27 as one.
#include "rebuild/AudioContainerWriter.h"

#include "containers/ContainerHeaders.h"
#include "containers/DS64.h"
#include "containers/OversizedRIFF.h"
#include "platform/ByteOrder.h"

#include <algorithm>

namespace auscult {
namespace {

constexpr uint32_t kData = fourCharCode("data");

}  // namespace

// An RF64 or BW64 source stays what it was; a RIFF file whose sizes would
// not fit their 32-bit fields becomes RF64.
bool AudioContainerWriter::writesDS64() const
{
  if (input_.format.container != AudioContainer::WAVE)
    return false;
  if (input_.format.waveID == rf64::kMagic || input_.format.waveID == rf64::kBW64Magic)
    return true;
  const uint64_t reach = riff::sizeFieldReach();
  return riff::isPastSizeFieldReach(fileLength_) ||
         std::any_of(chunks_.begin(), chunks_.end(), [reach](const Chunk& chunk) { return chunk.dataLength >= reach; });
}

// The ds64 chunk, its size fixed by the table it needs; its fields are
// filled once the file's length is known.
void AudioContainerWriter::addDS64Chunk()
{
  ds64_ = true;
  uint64_t tableEntries = 0;
  bool dataSeen = false;
  for (const Chunk& chunk : chunks_) {
    const bool isData = chunk.identifier.code == kData && !dataSeen;
    dataSeen = dataSeen || isData;
    if (!isData && defersToDS64(chunk))
      ++tableEntries;
  }
  ChunkIdentifier identifier;
  identifier.code = rf64::kDS64;
  const uint64_t length = rf64::kTableOffset + tableEntries * rf64::kTableEntrySize;
  addChunk(identifier, {Piece{Piece::Kind::bytes, 0, 0, std::vector<uint8_t>(length, 0)}});
  std::rotate(chunks_.begin(), chunks_.end() - 1, chunks_.end());
}

void AudioContainerWriter::fillDS64Chunk()
{
  const AudioFormat& format = input_.format;
  rf64::DS64 fields;
  bool dataSeen = false;
  for (const Chunk& chunk : chunks_) {
    if (chunk.identifier.code == rf64::kDS64)
      continue;
    if (chunk.identifier.code == kData && !dataSeen) {
      dataSeen = true;
      fields.dataSize = chunk.dataLength;
    } else if (defersToDS64(chunk)) {
      fields.table.push_back({chunk.identifier.code, chunk.dataLength});
    }
  }
  fields.riffSize = fileLength_ - riff::kPreamble;
  fields.sampleCount = format.bytesPerPacket != 0 && format.framesPerPacket != 0
                           ? input_.audioLength / format.bytesPerPacket * format.framesPerPacket
                           : 0;
  std::vector<uint8_t> payload = fields.encode();
  Chunk& ds64 = chunks_.front();
  ds64.pieces = {Piece{Piece::Kind::bytes, 0, payload.size(), std::move(payload)}};
}

std::vector<uint8_t> AudioContainerWriter::rf64FileHeader() const
{
  const uint32_t id = input_.format.waveID == rf64::kBW64Magic ? rf64::kBW64Magic : rf64::kMagic;
  std::vector<uint8_t> header;
  appendUnsigned(header, id, 4, ByteOrder::big);
  appendUnsigned(header, rf64::kSizeInDS64, 4, ByteOrder::little);
  appendUnsigned(header, riff::kFormType, 4, ByteOrder::big);
  return header;
}

// In an RF64 file the data chunk's size, and that of any chunk past a
// 32-bit size, lives in the ds64.
bool AudioContainerWriter::defersToDS64(const Chunk& chunk) const
{
  return ds64_ && chunk.identifier.code != rf64::kDS64 &&
         (chunk.identifier.code == kData || chunk.dataLength >= riff::sizeFieldReach());
}

}  // namespace auscult
