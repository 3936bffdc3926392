/*
 * Lays out a WAVE, Wave64, AIFF, AIFC or CAF file as a list of chunks, then streams it to an
 * output file. prepare() has to come first: it turns the metadata into chunks made of pieces
 * (ranges of the source, bytes held in memory, or zeros), adds the format and audio chunks the
 * metadata lacks, and sums fileLength_. write() then walks that list from front to back, encoding
 * sizes that are already known, so no header is patched afterwards. Both passes rely on
 * fileHeader(), chunkHeader() and paddingAfter(), which keeps the planned length equal to the
 * bytes written.
 */
#include "platform/QORAudioContainerWriter.h"

#include "platform/FourCharCode.h"
#include "platform/QORByteOrder.h"
#include "platform/QORChunkKinds.h"
#include "platform/QORLocalizedString.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unistd.h>

namespace auscult {
namespace {

using namespace QORByteOrder;

constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
// RIFF and IFF sizes are 32-bit.
constexpr uint64_t kMaximum32BitSize = std::numeric_limits<uint32_t>::max();

constexpr std::array<uint8_t, 16> kWave64RIFFGUID = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                                     0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
// Follows the file length in fileHeader() and lends its last twelve bytes to the GUIDs made by
// defaultIdentifier(). Those twelve must equal the tail that QORChunkKinds::codeOfWave64GUID()
// compares, or that function gives 0 for such a chunk.
constexpr std::array<uint8_t, 16> kWave64WAVEGUID = {'w', 'a', 'v', 'e', 0xF3, 0xAC, 0xD3, 0x11,
                                                     0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool isIFF(QORAudioContainer container)
{
  return container == QORAudioContainer::AIFF || container == QORAudioContainer::AIFC;
}

// The name of a chunk the writer makes where the source had none.
QORChunkIdentifier defaultIdentifier(QORAudioContainer container, QORMetadataItem::Role role)
{
  QORChunkIdentifier identifier;
  switch (container) {
  case QORAudioContainer::WAVE:
  case QORAudioContainer::Wave64:
    // With these two containers any role but format gets the audio name; prepare() places no
    // layout chunk in them, so labels are not asked for here.
    identifier.code = role == QORMetadataItem::Role::format ? fourCharCode("fmt ") : fourCharCode("data");
    break;
  case QORAudioContainer::AIFF:
  case QORAudioContainer::AIFC:
    identifier.code = role == QORMetadataItem::Role::format ? fourCharCode("COMM")
                      : role == QORMetadataItem::Role::labels ? fourCharCode("CHAN")
                                                              : fourCharCode("SSND");
    break;
  case QORAudioContainer::CAF:
    identifier.code = role == QORMetadataItem::Role::format ? fourCharCode("desc")
                      : role == QORMetadataItem::Role::labels ? fourCharCode("chan")
                                                              : fourCharCode("data");
    break;
  }
  if (container == QORAudioContainer::Wave64) {
    // The code's characters, then the twelve bytes of the standard GUIDs.
    identifier.hasGUID = true;
    identifier.guid = kWave64WAVEGUID;
    // Takes the code from its top byte down: "data" is 0x64617461, so i = 0 shifts by 24 and
    // stores 0x64, and i = 3 shifts by 0 and stores 0x61.
    for (int i = 0; i < 4; ++i)
      identifier.guid[static_cast<size_t>(i)] = static_cast<uint8_t>(identifier.code >> (24 - 8 * i));
  }
  return identifier;
}

// Memory from posix_memalign() has to go back through free(); unique_ptr's default would use
// delete.
struct FreeMemory {
  void operator()(uint8_t* memory) const { std::free(memory); }
};

}  // namespace

// Collects the file's bytes in one page-aligned buffer and writes it out
// whenever it is full, reporting the share written after each write.
class QORAudioContainerWriter::Output {
public:
  // Keeps references to the file, the source and the reporter, so all three must outlive this
  // object; write() holds it as a local for one call.
  Output(QORFileWriter& file, const SourceReader& source, const ProgressReporter& progress, uint64_t total)
      : file_(file), source_(source), progress_(progress), total_(total)
  {
  }

  // Must succeed before anything is appended, since the append methods write into buffer_ without
  // checking it.
  bool allocate(QORError* error)
  {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    void* memory = nullptr;
    // sysconf() gives -1 when it cannot tell the page size; 4096 then stands in, as the alignment
    // must be a power of two.
    if (::posix_memalign(&memory, pageSize > 0 ? static_cast<size_t>(pageSize) : 4096, kBufferSize) != 0) {
      report(error, QORError(QORLocalizedString("QORAudioStream_error_noMemory"), ENOMEM));
      return false;
    }
    buffer_.reset(static_cast<uint8_t*>(memory));
    return true;
  }

  // Each append method leaves the buffer less than full when it succeeds, so the next one has room
  // and its loop moves on. With 100 bytes of room and 250 to append, the first turn takes 100 and
  // flushes, and the rest follows in the emptied buffer.
  bool append(const uint8_t* bytes, uint64_t count, QORError* error)
  {
    while (count > 0) {
      const uint64_t part = std::min(count, kBufferSize - used_);
      std::memcpy(buffer_.get() + used_, bytes, part);
      used_ += part;
      bytes += part;
      count -= part;
      if (used_ == kBufferSize && !flush(error))
        return false;
    }
    return true;
  }

  bool appendSource(uint64_t offset, uint64_t count, QORError* error)
  {
    while (count > 0) {
      const uint64_t part = std::min(count, kBufferSize - used_);
      // The source reads straight into the free part of the buffer, which saves a copy. A failure
      // here leaves failedOnOutput_ false, so it can be told from a failed write.
      if (!source_(offset, buffer_.get() + used_, part, error))
        return false;
      used_ += part;
      offset += part;
      count -= part;
      if (used_ == kBufferSize && !flush(error))
        return false;
    }
    return true;
  }

  bool appendZeros(uint64_t count, QORError* error)
  {
    while (count > 0) {
      const uint64_t part = std::min(count, kBufferSize - used_);
      std::memset(buffer_.get() + used_, 0, part);
      used_ += part;
      count -= part;
      if (used_ == kBufferSize && !flush(error))
        return false;
    }
    return true;
  }

  // Also called once at the end of write() for the part-filled buffer. With nothing pending it
  // succeeds without a write or a progress report.
  bool flush(QORError* error)
  {
    if (used_ == 0)
      return true;
    if (!file_.writeBuffer(buffer_.get(), used_, error)) {
      // Set only here, which is what separates an output failure from a failed source read or
      // allocation.
      failedOnOutput_ = true;
      return false;
    }
    written_ += used_;
    used_ = 0;
    // total_ is the planned file length, so the share reaches 1 with the last flush; the test for
    // 0 guards the division.
    if (progress_ && total_ != 0)
      progress_(static_cast<float>(written_) / static_cast<float>(total_));
    return true;
  }

  bool failedOnOutput() const { return failedOnOutput_; }

private:
  QORFileWriter& file_;
  const SourceReader& source_;
  const ProgressReporter& progress_;
  const uint64_t total_;
  std::unique_ptr<uint8_t, FreeMemory> buffer_;
  uint64_t used_ = 0;
  uint64_t written_ = 0;
  bool failedOnOutput_ = false;
};

// Replaces any earlier plan. Returns false only when the container's 32-bit sizes cannot hold the
// result, and write() should follow only a true result, because the headers cut sizes to 32 bits
// without a further check.
bool QORAudioContainerWriter::prepare(Input input, QORError* error)
{
  input_ = std::move(input);
  chunks_.clear();
  const QORAudioContainer container = input_.format.container;
  bool placedFormat = false;
  bool placedLabels = false;
  bool placedAudio = false;
  const auto placeFormat = [&](const QORChunkIdentifier& identifier) {
    addChunk(identifier, {Piece{Piece::Kind::bytes, 0, 0, formatChunkData()}});
    placedFormat = true;
  };
  // Labels that make no layout add no chunk, yet still count as placed, so the fallback further
  // down does not try again.
  const auto placeLabels = [&](const QORChunkIdentifier& identifier) {
    std::vector<uint8_t> layout = layoutChunkData();
    if (!layout.empty())
      addChunk(identifier, {Piece{Piece::Kind::bytes, 0, 0, std::move(layout)}});
    placedLabels = true;
  };
  const auto placeAudio = [&](const QORChunkIdentifier& identifier, uint64_t prefixOffset, uint64_t prefixLength,
                              uint64_t zeroFill) {
    // The order is the order in the file: the source's own bytes ahead of the samples, zeros
    // making those up to length, then the samples. addChunk() drops whichever of these is empty.
    addChunk(identifier, {Piece{Piece::Kind::source, prefixOffset, prefixLength, {}},
                          Piece{Piece::Kind::zeros, 0, zeroFill, {}},
                          Piece{Piece::Kind::source, input_.audioOffset, input_.audioLength, {}}});
    placedAudio = true;
  };

  // Chunks keep the order in which the metadata yields them. For format, labels and audio the
  // first item decides the place and later ones of the same role are skipped; plain chunks are all
  // kept.
  for (const auto& [key, item] : input_.metadata) {
    switch (item.role) {
    case QORMetadataItem::Role::format:
      if (!placedFormat)
        placeFormat(item.identifier);
      break;
    case QORMetadataItem::Role::labels:
      // WAVE and Wave64 carry speaker labels in the mask of the format chunk instead, which
      // formatChunkData() fills in.
      if (!placedLabels && container != QORAudioContainer::WAVE && container != QORAudioContainer::Wave64)
        placeLabels(item.identifier);
      break;
    case QORMetadataItem::Role::audio:
      if (!placedAudio) {
        // The format has to stand before the audio. If its own item comes later, a default-named
        // format chunk goes in now and placedFormat makes the loop skip that item.
        if (!placedFormat)
          placeFormat(defaultIdentifier(container, QORMetadataItem::Role::format));
        placeAudio(item.identifier, item.sourceOffset, item.sourceLength, item.zeroFill);
      }
      break;
    case QORMetadataItem::Role::chunk:
      // Copies the item's range of the source and lengthens it with zeros where zeroFill asks for
      // them.
      addChunk(item.identifier, {Piece{Piece::Kind::source, item.sourceOffset, item.sourceLength, {}},
                                 Piece{Piece::Kind::zeros, 0, item.zeroFill, {}}});
      break;
    }
  }
  // Chunks the metadata gave no place: the format first, the layout after
  // it, the audio last.
  if (!placedFormat) {
    placeFormat(defaultIdentifier(container, QORMetadataItem::Role::format));
    // placeFormat() appends, so this turns the last chunk round to the front and moves the others
    // back by one, their order unchanged.
    std::rotate(chunks_.begin(), chunks_.end() - 1, chunks_.end());
  }
  if (!placedLabels && (container == QORAudioContainer::CAF || isIFF(container))) {
    // placeLabels() may add nothing, and rotating then would move some other chunk; the count
    // before and after tells. The format chunk is already in the list, so begin() + 1 is valid.
    const size_t before = chunks_.size();
    placeLabels(defaultIdentifier(container, QORMetadataItem::Role::labels));
    if (chunks_.size() > before)
      std::rotate(chunks_.begin() + 1, chunks_.end() - 1, chunks_.end());
  }
  if (!placedAudio) {
    // Audio data in CAF start with a 4-byte edit count, in AIFF and AIFC with 8 bytes of offset
    // and block size. Without an item to copy them from, they are written as zeros.
    const uint64_t prefix = container == QORAudioContainer::CAF ? 4 : isIFF(container) ? 8 : 0;
    placeAudio(defaultIdentifier(container, QORMetadataItem::Role::audio), 0, 0, prefix);
  }

  // Only the header's size matters here. The length field inside it is still meaningless, as
  // fileLength_ is being worked out; write() builds the header again with the final value. A WAVE
  // file with 16 bytes of format and 1001 of audio comes to 12 + (8 + 16) + (8 + 1001 + 1) = 1046.
  fileLength_ = fileHeader().size();
  for (const Chunk& chunk : chunks_)
    fileLength_ += chunkHeader(chunk).size() + chunk.dataLength + paddingAfter(chunk);
  return fits(error);
}

// Sets the length of in-memory pieces from their bytes, so callers pass 0 for it, and drops empty
// pieces. A chunk left with no pieces is still added, as a header with data length 0.
void QORAudioContainerWriter::addChunk(const QORChunkIdentifier& identifier, std::vector<Piece> pieces)
{
  Chunk chunk;
  chunk.identifier = identifier;
  for (Piece& piece : pieces) {
    if (piece.kind == Piece::Kind::bytes)
      piece.length = piece.bytes.size();
    if (piece.length == 0)
      continue;
    chunk.dataLength += piece.length;
    chunk.pieces.push_back(std::move(piece));
  }
  chunks_.push_back(std::move(chunk));
}

// The format chunk: the source's, with the fields that follow from what is
// written brought up to date.
std::vector<uint8_t> QORAudioContainerWriter::formatChunkData() const
{
  const QORAudioFormat& format = input_.format;
  std::vector<uint8_t> data = format.description;
  switch (format.container) {
  case QORAudioContainer::WAVE:
  case QORAudioContainer::Wave64:
    // WAVE_FORMAT_EXTENSIBLE: the channel mask at 20 holds the speaker labels.
    if (u16le(data, 0) == kWaveFormatExtensible && data.size() >= 24) {
      // The mask is built afresh from the labels and replaces the source's; with no speaker label
      // it becomes 0. The size test above keeps storeBytes() from lengthening the chunk.
      uint32_t mask = 0;
      for (const QORChannelLabel& label : input_.labels) {
        if (label.kind == QORChannelLabel::Kind::speakerPosition)
          mask |= label.value;
      }
      storeBytes(data, 20, mask, 4, false);
    }
    break;
  case QORAudioContainer::AIFF:
  case QORAudioContainer::AIFC:
    // COMM frames at 2: never more than the sound data hold.
    if (format.bytesPerPacket != 0 && format.framesPerPacket != 0 && data.size() >= 6) {
      // Whole packets only, as the division drops a remainder: 1002 bytes at 4 bytes and 1 frame a
      // packet give 250 frames. The stored count is lowered to this when it is larger and never
      // raised, so the value fits its 32 bits.
      const uint64_t frames = input_.audioLength / format.bytesPerPacket * format.framesPerPacket;
      if (u32be(data, 2) > frames)
        storeBytes(data, 2, frames, 4, true);
    }
    break;
  case QORAudioContainer::CAF: break;
  }
  return data;
}

// The channel layout of AIFF and CAF files, from the labels: tag, bitmap,
// description count, descriptions; made up with zeros to its kind's minimum.
std::vector<uint8_t> QORAudioContainerWriter::layoutChunkData() const
{
  bool hasLayout = false;
  uint32_t tag = 0;
  uint32_t bitmap = 0;
  std::vector<const QORChannelLabel*> descriptions;
  for (const QORChannelLabel& label : input_.labels) {
    switch (label.kind) {
    case QORChannelLabel::Kind::layoutTag:
      tag = label.value;
      hasLayout = true;
      break;
    case QORChannelLabel::Kind::layoutBitmap: bitmap = label.value; break;
    case QORChannelLabel::Kind::channelDescription: descriptions.push_back(&label); break;
    case QORChannelLabel::Kind::speakerPosition: break;
    }
  }
  // A bitmap alone makes no layout; it takes a tag or at least one description. The empty result
  // tells prepare() to leave the chunk out.
  if (!hasLayout && descriptions.empty())
    return {};
  std::vector<uint8_t> data;
  appendBytes(data, tag, 4, true);
  appendBytes(data, bitmap, 4, true);
  // These three fields take 12 bytes, and the count must equal the number of descriptions appended
  // after them, since a reader steps through the list by it.
  appendBytes(data, descriptions.size(), 4, true);
  for (const QORChannelLabel* label : descriptions) {
    appendBytes(data, label->value, 4, true);
    appendBytes(data, label->flags, 4, true);
    for (uint32_t coordinate : label->coordinates)
      appendBytes(data, coordinate, 4, true);
  }
  const QORChunkIdentifier identifier = defaultIdentifier(input_.format.container, QORMetadataItem::Role::labels);
  const uint64_t minimum = QORChunkKinds::sizeLimits(input_.format.container, identifier).minimum;
  if (data.size() < minimum)
    data.resize(static_cast<size_t>(minimum), 0);
  return data;
}

// Its size depends on the container alone (12 bytes for WAVE, AIFF and AIFC, 40 for Wave64, 8 for
// CAF), which lets prepare() measure it before fileLength_ is known.
std::vector<uint8_t> QORAudioContainerWriter::fileHeader() const
{
  std::vector<uint8_t> header;
  switch (input_.format.container) {
  case QORAudioContainer::WAVE:
    appendBytes(header, fourCharCode("RIFF"), 4, true);
    appendBytes(header, (fileLength_ - 8) & kMaximum32BitSize, 4, false);  // the bytes after this field
    appendBytes(header, fourCharCode("WAVE"), 4, true);
    break;
  case QORAudioContainer::AIFF:
  case QORAudioContainer::AIFC:
    appendBytes(header, fourCharCode("FORM"), 4, true);
    appendBytes(header, (fileLength_ - 8) & kMaximum32BitSize, 4, true);
    appendBytes(header, input_.format.container == QORAudioContainer::AIFC ? fourCharCode("AIFC") : fourCharCode("AIFF"),
                4, true);
    break;
  case QORAudioContainer::Wave64:
    header.insert(header.end(), kWave64RIFFGUID.begin(), kWave64RIFFGUID.end());
    appendBytes(header, fileLength_, 8, false);  // the whole file, header included
    header.insert(header.end(), kWave64WAVEGUID.begin(), kWave64WAVEGUID.end());
    break;
  case QORAudioContainer::CAF:
    appendBytes(header, fourCharCode("caff"), 4, true);
    appendBytes(header, 1, 2, true);  // file version
    appendBytes(header, 0, 2, true);  // file flags
    break;
  }
  return header;
}

// The size field leaves out the padding after the chunk. In Wave64 it takes in the 16-byte GUID
// and its own 8 bytes: 1000 bytes of data are stored as 1024.
std::vector<uint8_t> QORAudioContainerWriter::chunkHeader(const Chunk& chunk) const
{
  std::vector<uint8_t> header;
  switch (input_.format.container) {
  case QORAudioContainer::WAVE:
    appendBytes(header, chunk.identifier.code, 4, true);
    appendBytes(header, chunk.dataLength & kMaximum32BitSize, 4, false);
    break;
  case QORAudioContainer::AIFF:
  case QORAudioContainer::AIFC:
    appendBytes(header, chunk.identifier.code, 4, true);
    appendBytes(header, chunk.dataLength & kMaximum32BitSize, 4, true);
    break;
  case QORAudioContainer::Wave64:
    header.insert(header.end(), chunk.identifier.guid.begin(), chunk.identifier.guid.end());
    appendBytes(header, chunk.dataLength + 24, 8, false);  // the size counts the header
    break;
  case QORAudioContainer::CAF:
    appendBytes(header, chunk.identifier.code, 4, true);
    appendBytes(header, chunk.dataLength, 8, true);
    break;
  }
  return header;
}

// Padding counts towards fileLength_ but not towards the chunk's own size. In Wave64, 1021 bytes
// of data leave a remainder of 5 and get 3 zeros; the 40-byte file header and 24-byte chunk
// headers are multiples of 8 themselves, so alignment holds throughout.
uint64_t QORAudioContainerWriter::paddingAfter(const Chunk& chunk) const
{
  switch (input_.format.container) {
  case QORAudioContainer::WAVE:
  case QORAudioContainer::AIFF:
  case QORAudioContainer::AIFC: return chunk.dataLength & 1;              // one zero pad byte after odd data
  case QORAudioContainer::Wave64: return (8 - chunk.dataLength % 8) % 8;  // the next chunk on a multiple of 8
  case QORAudioContainer::CAF: return 0;
  }
  return 0;
}

bool QORAudioContainerWriter::fits(QORError* error) const
{
  const QORAudioContainer container = input_.format.container;
  if (container != QORAudioContainer::WAVE && !isIFF(container))
    return true;
  // The outer size field leaves out the first 8 bytes, so the largest file allowed is 4294967303
  // bytes. fileLength_ includes a 12-byte header, so the subtraction cannot wrap.
  bool fits = fileLength_ - 8 <= kMaximum32BitSize;
  for (const Chunk& chunk : chunks_)
    fits = fits && chunk.dataLength <= kMaximum32BitSize;
  if (!fits)
    report(error, QORError(QORLocalizedFormat("QORAudioStream_error_tooLarge", nameOfContainer(container), fileLength_)));
  return fits;
}

// Stops at the first failure, with the error set by the step that failed; what was flushed by then
// stays in the output.
bool QORAudioContainerWriter::write(QORFileWriter& output, const SourceReader& source,
                                    const ProgressReporter& progress, QORError* error)
{
  Output out(output, source, progress, fileLength_);
  failedOnOutput_ = false;
  bool written = out.allocate(error);
  const std::vector<uint8_t> header = fileHeader();
  written = written && out.append(header.data(), header.size(), error);
  for (size_t i = 0; written && i < chunks_.size(); ++i) {
    const Chunk& chunk = chunks_[i];
    const std::vector<uint8_t> head = chunkHeader(chunk);
    written = out.append(head.data(), head.size(), error);
    for (size_t j = 0; written && j < chunk.pieces.size(); ++j) {
      const Piece& piece = chunk.pieces[j];
      switch (piece.kind) {
      case Piece::Kind::source: written = out.appendSource(piece.offset, piece.length, error); break;
      case Piece::Kind::bytes: written = out.append(piece.bytes.data(), piece.bytes.size(), error); break;
      case Piece::Kind::zeros: written = out.appendZeros(piece.length, error); break;
      }
    }
    written = written && out.appendZeros(paddingAfter(chunk), error);
  }
  // Sends what is left in the buffer; without it the end of the file would be lost whenever the
  // length is not a multiple of the buffer size.
  written = written && out.flush(error);
  failedOnOutput_ = out.failedOnOutput();
  return written;
}

}  // namespace auscult
