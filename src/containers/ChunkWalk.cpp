#include "containers/ChunkWalk.h"

#include "containers/CAFChunksAfterAudio.h"
#include "containers/FormatChunks.h"
#include "containers/OversizedRIFF.h"
#include "containers/Wave64GUID.h"
#include "platform/ByteOrder.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace auscult {
namespace {

constexpr uint64_t kPastAnyFile = std::numeric_limits<uint64_t>::max();
// A ds64 is read into memory up to this many bytes: its sizes and a table of
// more entries than any file has chunks.
constexpr uint64_t kMostDS64Bytes = 1 << 16;

}  // namespace

ChunkWalk::ChunkWalk(QORFileReader& file, const ChunkLayout& layout, ChunkWalkPolicy policy)
    : ChunkWalk(file, layout, policy, layout.firstChunkOffset)
{
}

ChunkWalk::ChunkWalk(QORFileReader& file, const ChunkLayout& layout, ChunkWalkPolicy policy, uint64_t start)
    : file_(file), layout_(layout), policy_(policy), position_(start)
{
  if (policy_.appliesSizeRules)
    readDS64();
}

std::optional<WalkedChunk> ChunkWalk::next()
{
  const bool starts = chunkStartsAt(position_);
  first_ = false;
  if (!starts)
    return std::nullopt;
  WalkedChunk chunk = readHeader(position_);
  position_ = positionAfter(chunk);
  if (policy_.appliesSizeRules)
    applySizeRules(chunk);
  last_ = chunk;
  return chunk;
}

void ChunkWalk::useLength(uint64_t length)
{
  if (!last_)
    return;
  last_->length = length;
  position_ = positionAfter(*last_);
}

// -- Where a chunk starts

bool ChunkWalk::chunkStartsAt(uint64_t position) const
{
  const uint64_t fileLength = file_.length();
  if (first_ && policy_.firstChunk == ChunkWalkPolicy::FirstChunk::always)
    return true;
  if (position >= fileLength)
    return false;
  if (first_ && policy_.firstChunk == ChunkWalkPolicy::FirstChunk::whereAByteIs)
    return true;
  const uint64_t rest = fileLength - position;
  const uint64_t header = layout_.headerSize();
  if (rest > header)
    return true;
  if (rest == header) {
    switch (policy_.bareHeaderAtEnd) {
    case ChunkWalkPolicy::BareHeader::withValidID: return isChunkIDValid(codeAt(position));
    case ChunkWalkPolicy::BareHeader::always: return true;
    case ChunkWalkPolicy::BareHeader::never: return false;
    }
  }
  if (!policy_.readsCutHeaderUnlessZeros)
    return false;
  std::vector<uint8_t> bytes;
  if (!file_.setPosition(position) || !file_.getData(bytes, rest))
    return true;
  return !std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte == 0; });
}

// The ID and the size field, each read as 0 where the file does not hold it whole.
WalkedChunk ChunkWalk::readHeader(uint64_t position) const
{
  const uint64_t fileLength = file_.length();
  std::vector<uint8_t> header;
  if (position < fileLength && file_.setPosition(position))
    file_.getData(header, std::min(layout_.headerSize(), fileLength - position));
  WalkedChunk chunk;
  chunk.position = position;
  if (layout_.idWidth == chunk.identifier.guid.size()) {
    // Wave64: a GUID, as far as the file holds it; its code as the rebuild names it.
    std::copy_n(header.begin(), std::min(header.size(), chunk.identifier.guid.size()),
                chunk.identifier.guid.begin());
    chunk.identifier.hasGUID = true;
    chunk.identifier.code = wave64::codeOfGUID(chunk.identifier.guid);
  } else {
    chunk.identifier.code = u32be(header, 0);
  }
  chunk.sizeField = loadUnsigned(header, layout_.idWidth, layout_.sizeWidth, layout_.byteOrder);
  chunk.dataOffset = position > kPastAnyFile - layout_.headerSize() ? kPastAnyFile : position + layout_.headerSize();
  chunk.length = layout_.dataLength(chunk.sizeField);
  chunk.available = chunk.dataOffset <= fileLength ? std::min(chunk.length, fileLength - chunk.dataOffset) : 0;
  return chunk;
}

// Past the data and the padding; a chunk that would lead back to itself or
// before it ends the walk.
uint64_t ChunkWalk::positionAfter(const WalkedChunk& chunk) const
{
  const uint64_t next = nextChunkPosition(layout_, chunk.position, layout_.sizeField(chunk.length));
  return next <= chunk.position ? kPastAnyFile : next;
}

bool ChunkWalk::leadsOn(uint64_t position, uint64_t length) const
{
  const uint64_t fileLength = file_.length();
  const uint64_t next = nextChunkPosition(layout_, position, layout_.sizeField(length));
  if (next >= fileLength) {
    const bool padLeftOut = policy_.lastPadMayBeMissing && position <= fileLength &&
                            fileLength - position >= layout_.headerSize() &&
                            length == fileLength - position - layout_.headerSize();
    return next == fileLength || padLeftOut;
  }
  return fileLength - next >= layout_.headerSize() && isChunkIDValid(codeAt(next));
}

bool ChunkWalk::padByteIsMissingAt(uint64_t padPosition) const
{
  const uint64_t fileLength = file_.length();
  if (padPosition > fileLength || fileLength - padPosition < policy_.bytesAfterMissingPad)
    return false;
  return padByteIsMissing(codeAt(padPosition), codeAt(padPosition + 1));
}

uint32_t ChunkWalk::codeAt(uint64_t position) const
{
  uint32_t value = 0;  // unreadable: 0, which is no ID
  if (file_.setPosition(position) && file_.getIntValue(value))
    value = byteReversed(value);  // read little-endian, the code is big-endian
  else
    value = 0;
  return value;
}

// -- The lenient reader's size rules

void ChunkWalk::applySizeRules(WalkedChunk& chunk)
{
  const uint64_t fileLength = file_.length();
  if (layout_.idWidth != 4)
    return;  // Wave64 sizes are 64-bit and say what they hold
  if (layout_.sizeWidth == 8) {
    // CAF. Audio that claims the rest of the file may be followed by chunks
    // all the same: it ends where they start.
    const uint64_t rest = fileLength - chunk.dataOffset;
    const bool toTheEnd = chunk.sizeField == caf::kSizeToEndOfFile;
    // 0: no chunks follow (they would start after the data's header).
    const uint64_t after = toTheEnd ? chunksAfterCAFAudio(chunk).value_or(0) : 0;
    if (chunk.identifier.code == fourCharCode("desc") && !cafBytesPerPacket_) {
      std::vector<uint8_t> fields;
      const uint64_t count = std::min<uint64_t>(chunk.available, caf::kDescriptionSize);
      if (count >= caf::kDescriptionBytesPerPacketEnd && file_.setPosition(chunk.dataOffset) &&
          file_.getData(fields, count))
        cafBytesPerPacket_ = CAFAudioDescription::decode(fields).mBytesPerPacket;
      else
        cafBytesPerPacket_ = 0;  // the first desc tells no packet size: no end is found
    }
    if (chunk.identifier.code == fourCharCode("data"))
      audioMet_ = true;
    if (after != 0) {
      chunk.length = after - chunk.dataOffset;
      chunk.source = ChunkSizeSource::beforeChunksAfterAudio;
      position_ = after;
    } else if (toTheEnd) {
      chunk.length = rest;
      chunk.source = ChunkSizeSource::toTheEnd;
    }
    chunk.available = std::min(chunk.length, rest);
    return;
  }
  const bool riff = layout_.byteOrder == ByteOrder::little;
  if (riff) {
    chunk.length = riffLength(chunk.identifier.code, chunk.sizeField, chunk.position, chunk.source);
    chunk.available = std::min(chunk.length, fileLength - std::min(fileLength, chunk.dataOffset));
  }
  if (sizeNeverWritten(chunk)) {
    // A recording cut off before its sizes were written: its audio runs to
    // the end, or to the chunks a writer appended after it (bext, LIST, cue)
    // where they run to the end of the file.
    const std::optional<uint64_t> beforeChunks =
        riff ? riff::chunkLengthPastReach(file_, chunk.position, 0) : std::nullopt;
    chunk.length = chunk.available = beforeChunks.value_or(fileLength - chunk.dataOffset);
    chunk.source = beforeChunks ? ChunkSizeSource::beforeChunksAfterAudio : ChunkSizeSource::toTheEnd;
    position_ = beforeChunks ? chunk.dataOffset + *beforeChunks : kPastAnyFile;
    return;
  }
  position_ = positionAfter(chunk);
  if (chunk.length % 2 != 0 && padByteIsMissingAt(chunk.dataOffset + chunk.length))
    position_ = chunk.dataOffset + chunk.length;
}

// The length of the RIFF chunk at POSITION with CODE and the 32-bit size
// FIELD: in RF64 the ds64's where it leads on; in a file past 4 GiB the
// data's with the 2^32 multiples its field lost. Data whose length nothing
// tells run to the end of the file.
uint64_t ChunkWalk::riffLength(uint32_t code, uint64_t field, uint64_t position, ChunkSizeSource& source)
{
  const uint64_t fileLength = file_.length();
  const bool pastReach = riff::isPastSizeFieldReach(fileLength);
  if (code == fourCharCode("data") && !dataSized_ && (ds64_ || pastReach)) {
    dataSized_ = true;
    const uint64_t held = fileLength - std::min(fileLength, position + layout_.headerSize());
    if (ds64_ && leadsOn(position, ds64_->dataSize)) {
      source = ChunkSizeSource::ds64;
      return ds64_->dataSize;
    }
    if (pastReach) {
      const std::optional<uint64_t> length = riff::chunkLengthPastReach(file_, position, static_cast<uint32_t>(field));
      source = length ? ChunkSizeSource::pastReach : ChunkSizeSource::toTheEnd;
      return length.value_or(held);
    }
    if (field != rf64::kSizeInDS64 && leadsOn(position, field))
      return field;
    source = ChunkSizeSource::toTheEnd;
    return held;
  }
  if (field == rf64::kSizeInDS64) {
    const auto entry =
        std::find_if(tableLeft_.begin(), tableLeft_.end(), [code](const rf64::DS64Entry& e) { return e.code == code; });
    if (entry != tableLeft_.end()) {
      const uint64_t size = entry->size;
      tableLeft_.erase(entry);
      source = ChunkSizeSource::ds64Table;
      return size;
    }
  }
  return field;
}

// An audio chunk of size 0 followed by bytes that are no chunk.
bool ChunkWalk::sizeNeverWritten(const WalkedChunk& chunk) const
{
  const uint32_t code = chunk.identifier.code;
  if (chunk.length != 0 || (code != fourCharCode("data") && code != fourCharCode("SSND")))
    return false;
  const uint64_t fileLength = file_.length();
  return chunk.dataOffset <= fileLength && fileLength - chunk.dataOffset >= layout_.headerSize() &&
         !isChunkIDValid(codeAt(chunk.dataOffset));
}

// Where chunks follow the audio of the first data chunk CHUNK, whose size is
// -1; the packet size comes from the first desc chunk.
std::optional<uint64_t> ChunkWalk::chunksAfterCAFAudio(const WalkedChunk& chunk)
{
  const uint64_t fileLength = file_.length();
  if (chunk.identifier.code != fourCharCode("data") || audioMet_ || !cafBytesPerPacket_ ||
      fileLength - chunk.dataOffset < caf::kEditCountSize)
    return std::nullopt;
  return caf::chunksAfterAudio(file_, chunk.dataOffset + caf::kEditCountSize, *cafBytesPerPacket_);
}

// RF64 and BW64 only: a RIFF file whose ds64 at 12 holds its sizes.
void ChunkWalk::readDS64()
{
  const uint64_t fileLength = file_.length();
  if (layout_.idWidth != 4 || layout_.sizeWidth != 4 || layout_.byteOrder != ByteOrder::little)
    return;
  const uint32_t magic = codeAt(0);
  if ((magic != rf64::kMagic && magic != rf64::kBW64Magic) || codeAt(rf64::kDS64Position) != rf64::kDS64)
    return;
  uint32_t size = 0;
  if (!file_.setPosition(rf64::kDS64Position + 4) || !file_.getIntValue(size))
    size = 0;
  const uint64_t held = fileLength > rf64::kDataPosition ? fileLength - rf64::kDataPosition : 0;
  const uint64_t chunkLength = std::min<uint64_t>(size, held);
  std::vector<uint8_t> payload;
  if (!file_.setPosition(rf64::kDataPosition) ||
      !file_.getData(payload, std::min<uint64_t>(chunkLength, kMostDS64Bytes)))
    return;
  ds64_ = rf64::DS64::decode(payload, chunkLength);
  if (ds64_)
    tableLeft_ = ds64_->table;
}

}  // namespace auscult
