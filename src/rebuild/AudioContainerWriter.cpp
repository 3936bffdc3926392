/*
 * Builds a new audio file as a copy plan in three stages: prepare collects the chunks as lists of
 * pieces, measures the file they make, and then has makePlan write headers and pieces out in
 * order. The headers are computed from fileLength_, ds64_ and the chunks' data lengths, so these
 * must be final before makePlan runs. Measuring and planning use the same header and padding
 * methods, which keeps the plan as long as fileLength_ says.
 */
#include "rebuild/AudioContainerWriter.h"

#include "platform/FourCharCode.h"
#include "containers/ChunkKinds.h"
#include "containers/ChunkLayout.h"
#include "containers/ContainerHeaders.h"
#include "containers/Wave64GUID.h"
#include "containers/Encodings.h"
#include "containers/FormatChunks.h"
#include "platform/ByteOrder.h"
#include "platform/QORLocalizedString.h"

#include <algorithm>
#include <limits>

namespace auscult {
namespace {

// RIFF and IFF sizes are 32-bit.
constexpr uint64_t kMaximum32BitSize = std::numeric_limits<uint32_t>::max();

bool isIFF(AudioContainer container)
{
  return container == AudioContainer::AIFF || container == AudioContainer::AIFC;
}

// RIFF WAVE in either byte order: one "fmt " chunk, channel labels in its mask.
bool isRIFFWAVE(AudioContainer container)
{
  return container == AudioContainer::WAVE || container == AudioContainer::RIFX;
}

// The name of a chunk the writer makes where the source had none.
ChunkIdentifier defaultIdentifier(AudioContainer container, MetadataItem::Role role)
{
  // The labels role has a name of its own only in the AIFF and CAF branches; prepare asks for it
  // for no other container.
  ChunkIdentifier identifier;
  switch (container) {
  case AudioContainer::WAVE:
  case AudioContainer::RIFX:
  case AudioContainer::Wave64:
    identifier.code = role == MetadataItem::Role::format ? fourCharCode("fmt ") : fourCharCode("data");
    break;
  case AudioContainer::AIFF:
  case AudioContainer::AIFC:
    identifier.code = role == MetadataItem::Role::format ? fourCharCode("COMM")
                      : role == MetadataItem::Role::labels ? fourCharCode("CHAN")
                                                              : fourCharCode("SSND");
    break;
  case AudioContainer::CAF:
    identifier.code = role == MetadataItem::Role::format ? fourCharCode("desc")
                      : role == MetadataItem::Role::labels ? fourCharCode("chan")
                                                              : fourCharCode("data");
    break;
  }
  // Wave64 writes the GUID instead of the code. The code stays set as well, because chunks are
  // still compared by it.
  if (container == AudioContainer::Wave64) {
    identifier.hasGUID = true;
    identifier.guid = wave64::guid(identifier.code, wave64::kStandardTail);
  }
  return identifier;
}

}  // namespace

// A false return leaves plan_ as it was before the call, while fileLength_ and chunks_ already
// describe the rejected file.
bool AudioContainerWriter::prepare(Input input, QORError* error)
{
  input_ = std::move(input);
  chunks_.clear();
  const AudioContainer container = input_.format.container;
  bool placedFormat = false;
  bool placedLabels = false;
  bool placedAudio = false;
  // Sets placedFormat, so that the first format chunk placed is the only one written.
  const auto placeFormat = [&](const ChunkIdentifier& identifier) {
    addChunk(identifier, {Piece{Piece::Kind::bytes, 0, 0, formatChunkData()}});
    placedFormat = true;
  };
  // Labels that give no layout add no chunk, yet count as placed.
  const auto placeLabels = [&](const ChunkIdentifier& identifier) {
    std::vector<uint8_t> layout = layoutChunkData();
    if (!layout.empty())
      addChunk(identifier, {Piece{Piece::Kind::bytes, 0, 0, std::move(layout)}});
    placedLabels = true;
  };
  // The source's bytes, then item.zeroFill zeros, form one chunk whose size covers both. A part of
  // length 0 is dropped by addChunk.
  const auto carry = [&](const MetadataItem& item) {
    addChunk(item.identifier, {Piece{Piece::Kind::source, item.sourceOffset, item.sourceLength, {}},
                               Piece{Piece::Kind::zeros, 0, item.zeroFill, {}}});
  };
  // The bytes ahead of the audio, the zeros that fill them up and the audio itself share one
  // chunk, so its data length is the sum of the three.
  const auto placeAudio = [&](const ChunkIdentifier& identifier, uint64_t prefixOffset, uint64_t prefixLength,
                              uint64_t zeroFill) {
    addChunk(identifier, {Piece{Piece::Kind::source, prefixOffset, prefixLength, {}},
                          Piece{Piece::Kind::zeros, 0, zeroFill, {}},
                          Piece{Piece::Kind::source, input_.audioOffset, input_.audioLength, {}}});
    placedAudio = true;
  };

  // The keys begin with a padded index (metadataKey), and the chunks are placed in the order the
  // metadata gives them.
  for (const auto& [key, item] : input_.metadata) {
    switch (item.role) {
    case MetadataItem::Role::format:
      if (!placedFormat)
        placeFormat(item.identifier);
      break;
    // In WAVE, RIFX and Wave64 a labels item is left out: there the labels go into the format
    // chunk's channel mask instead.
    case MetadataItem::Role::labels:
      // The source's layout, byte for byte: counts and bytes that are no
      // description stay what the source had.
      if (!placedLabels && !isRIFFWAVE(container) && container != AudioContainer::Wave64) {
        carry(item);
        placedLabels = true;
      }
      break;
    case MetadataItem::Role::audio:
      if (!placedAudio) {
        // The format has to come ahead of the audio. For a source with SSND before COMM, COMM is
        // made here, and the source's COMM item is then skipped when the loop reaches it; its
        // contents come from input_.format in either case.
        if (!placedFormat)
          placeFormat(defaultIdentifier(container, MetadataItem::Role::format));
        placeAudio(item.identifier, item.sourceOffset, item.sourceLength, item.zeroFill);
      }
      break;
    case MetadataItem::Role::chunk:
      // The writer makes the ds64 chunk an RF64 file needs; a source's own
      // sizes would disagree with the new file.
      if (container != AudioContainer::WAVE || item.identifier.code != rf64::kDS64)
        carry(item);
      break;
    }
  }
  // Chunks the metadata gave no place: the format first, the layout after
  // it, the audio last.
  if (!placedFormat) {
    placeFormat(defaultIdentifier(container, MetadataItem::Role::format));
    // Moves the chunk just added from the end to the front: A, B, format becomes format, A, B.
    std::rotate(chunks_.begin(), chunks_.end() - 1, chunks_.end());
  }
  if (!placedLabels && (container == AudioContainer::CAF || isIFF(container))) {
    const size_t before = chunks_.size();
    placeLabels(defaultIdentifier(container, MetadataItem::Role::labels));
    // Moves the new layout to second place, so that format, A, layout becomes format, layout, A.
    // Had placeLabels added nothing, the rotation would move some other chunk, perhaps the audio,
    // out of its place.
    if (chunks_.size() > before)
      std::rotate(chunks_.begin() + 1, chunks_.end() - 1, chunks_.end());
  }
  if (!placedAudio) {
    // The fields that open the audio chunk, written as zeros: the edit count in CAF, the offset
    // and block size in AIFF. RIFF and Wave64 data start with the audio itself.
    const uint64_t prefix = container == AudioContainer::CAF ? 4 : isIFF(container) ? 8 : 0;
    placeAudio(defaultIdentifier(container, MetadataItem::Role::audio), 0, 0, prefix);
  }
  // AIFF-C asks for its version chunk ahead of the others; a file that lacks
  // one gets the standard one.
  if (container == AudioContainer::AIFC &&
      std::none_of(chunks_.begin(), chunks_.end(),
                   [](const Chunk& chunk) { return chunk.identifier.code == fourCharCode("FVER"); })) {
    ChunkIdentifier version;
    version.code = fourCharCode("FVER");
    addChunk(version, {Piece{Piece::Kind::bytes, 0, 0, bytesOfUnsigned(iff::kAIFCVersion1, 4, ByteOrder::big)}});
    // Comes after the other rotations, so that the version chunk ends up ahead of the format chunk
    // too.
    std::rotate(chunks_.begin(), chunks_.end() - 1, chunks_.end());
  }

  // Needs only the lengths of the headers, which do not depend on the sizes written in them, so an
  // outdated fileLength_ does no harm here. A WAVE file with 16 format bytes and 5 audio bytes
  // takes 12 + (8 + 16) + (8 + 5 + 1 pad) = 50 bytes.
  const auto layOut = [this] {
    fileLength_ = fileHeader().size();
    for (const Chunk& chunk : chunks_)
      fileLength_ += chunkHeader(chunk).size() + chunk.dataLength + paddingAfter(chunk);
  };
  // Cleared before measuring, as an earlier prepare may have left it set; the first pass measures
  // the file without a ds64 chunk.
  ds64_ = false;
  layOut();
  // The order matters: the ds64 chunk is added at its full size, the file is measured again with
  // it, and only then are its fields filled in, since they include the final file length. Filling
  // leaves the chunk's dataLength alone, so the payload must be as long as the space reserved.
  if (writesDS64()) {
    addDS64Chunk();
    layOut();
    fillDS64Chunk();
  }
  if (!fits(error))
    return false;
  makePlan();
  return true;
}

// Must follow the same order as layOut: file header, then for each chunk its header, pieces and
// padding. Anything added to one belongs in the other, or the sizes in the headers stop matching
// the file.
void AudioContainerWriter::makePlan()
{
  plan_ = CopyPlan();
  plan_.addBytes(fileHeader());
  for (const Chunk& chunk : chunks_) {
    plan_.addBytes(chunkHeader(chunk));
    for (const Piece& piece : chunk.pieces) {
      switch (piece.kind) {
      case Piece::Kind::source: plan_.addSource(piece.offset, piece.length); break;
      case Piece::Kind::bytes: plan_.addBytes(piece.bytes); break;
      case Piece::Kind::zeros: plan_.addZeros(piece.length); break;
      }
    }
    plan_.addZeros(paddingAfter(chunk));
  }
}

void AudioContainerWriter::addChunk(const ChunkIdentifier& identifier, std::vector<Piece> pieces)
{
  Chunk chunk;
  chunk.identifier = identifier;
  for (Piece& piece : pieces) {
    // Callers give byte pieces a length of 0; the real length has to be set before the test below,
    // which would otherwise drop them.
    if (piece.kind == Piece::Kind::bytes)
      piece.length = piece.bytes.size();
    if (piece.length == 0)
      continue;
    chunk.dataLength += piece.length;
    chunk.pieces.push_back(std::move(piece));
  }
  // A chunk left without pieces is still added and is written as a header with no data.
  chunks_.push_back(std::move(chunk));
}

// The format chunk: the source's, with the fields that follow from what is
// written brought up to date.
std::vector<uint8_t> AudioContainerWriter::formatChunkData() const
{
  const AudioFormat& format = input_.format;
  std::vector<uint8_t> data = format.description;
  switch (format.container) {
  case AudioContainer::WAVE:
  case AudioContainer::RIFX:
  case AudioContainer::Wave64: {
    // WAVE_FORMAT_EXTENSIBLE: the channel mask holds the speaker labels.
    uint32_t mask = 0;
    // Each speaker position is a bit of the mask: labels 0x1 and 0x2 give 0x3. Without such labels
    // the mask is 0.
    for (const ChannelLabel& label : input_.labels) {
      if (label.kind == ChannelLabel::Kind::speakerPosition)
        mask |= label.value;
    }
    wave::WaveFormat::encodeChannelMask(data, mask, chunkLayout(format.container).byteOrder);
    break;
  }
  // The division drops a partial last packet: 1003 audio bytes in packets of 4 bytes and 1 frame
  // give a limit of 250 frames. A packet size or frame count of 0 leaves the field as the source
  // had it and avoids dividing by zero.
  case AudioContainer::AIFF:
  case AudioContainer::AIFC:
    // The COMM frames: never more than the sound data hold.
    if (format.bytesPerPacket != 0 && format.framesPerPacket != 0)
      iff::AIFFCommon::encodeFramesAtMost(data, input_.audioLength / format.bytesPerPacket * format.framesPerPacket);
    break;
  case AudioContainer::CAF: break;
  }
  return data;
}

// The channel layout of AIFF and CAF files, from the labels: tag, bitmap,
// description count, descriptions; made up with zeros to its kind's minimum.
std::vector<uint8_t> AudioContainerWriter::layoutChunkData() const
{
  bool hasLayout = false;
  uint32_t tag = 0;
  uint32_t bitmap = 0;
  std::vector<const ChannelLabel*> descriptions;
  // Where several labels hold a tag or a bitmap, the last one wins; the descriptions keep their
  // order.
  for (const ChannelLabel& label : input_.labels) {
    switch (label.kind) {
    case ChannelLabel::Kind::layoutTag:
      tag = label.value;
      hasLayout = true;
      break;
    case ChannelLabel::Kind::layoutBitmap: bitmap = label.value; break;
    case ChannelLabel::Kind::channelDescription: descriptions.push_back(&label); break;
    case ChannelLabel::Kind::speakerPosition: break;
    }
  }
  // A bitmap alone makes no layout. Descriptions without a tag do, and the tag then stays 0, which
  // in Core Audio means that the descriptions define the channels.
  if (!hasLayout && descriptions.empty())
    return {};
  std::vector<uint8_t> data;
  appendUnsigned(data, tag, 4, ByteOrder::big);
  appendUnsigned(data, bitmap, 4, ByteOrder::big);
  appendUnsigned(data, descriptions.size(), 4, ByteOrder::big);
  // A description with three coordinates takes 20 bytes, so two of them after the 12 bytes above
  // make 52.
  for (const ChannelLabel* label : descriptions) {
    appendUnsigned(data, label->value, 4, ByteOrder::big);
    appendUnsigned(data, label->flags, 4, ByteOrder::big);
    for (uint32_t coordinate : label->coordinates)
      appendUnsigned(data, coordinate, 4, ByteOrder::big);
  }
  const ChunkIdentifier identifier = defaultIdentifier(input_.format.container, MetadataItem::Role::labels);
  const uint64_t minimum = chunkSizes(input_.format.container, identifier).minimum;
  // Only ever grows the data; resizing a longer layout to the minimum would cut off descriptions.
  if (data.size() < minimum)
    data.resize(static_cast<size_t>(minimum), 0);
  return data;
}

std::vector<uint8_t> AudioContainerWriter::fileHeader() const
{
  std::vector<uint8_t> header;
  switch (input_.format.container) {
  case AudioContainer::WAVE:
    if (ds64_)
      return rf64FileHeader();
    appendUnsigned(header, riff::kMagic, 4, ByteOrder::big);
    // The size leaves out the preamble. While the file is being measured, fileLength_ may still be
    // 0 or too large, and the mask keeps the number within 4 bytes; by the time of makePlan, fits
    // has made sure that nothing is cut off.
    appendUnsigned(header, (fileLength_ - riff::kPreamble) & kMaximum32BitSize, 4, ByteOrder::little);
    appendUnsigned(header, riff::kFormType, 4, ByteOrder::big);
    break;
  case AudioContainer::RIFX:
    appendUnsigned(header, rifx::kMagic, 4, ByteOrder::big);
    appendUnsigned(header, (fileLength_ - riff::kPreamble) & kMaximum32BitSize, 4, ByteOrder::big);
    appendUnsigned(header, riff::kFormType, 4, ByteOrder::big);
    break;
  case AudioContainer::AIFF:
  case AudioContainer::AIFC:
    appendUnsigned(header, iff::kMagic, 4, ByteOrder::big);
    appendUnsigned(header, (fileLength_ - iff::kPreamble) & kMaximum32BitSize, 4, ByteOrder::big);
    appendUnsigned(header, input_.format.container == AudioContainer::AIFC ? iff::kAIFCType : iff::kAIFFType, 4,
                   ByteOrder::big);
    break;
  case AudioContainer::Wave64:
    header.insert(header.end(), wave64::kRIFFGUID.begin(), wave64::kRIFFGUID.end());
    appendUnsigned(header, fileLength_, 8, ByteOrder::little);  // the whole file, header included
    header.insert(header.end(), wave64::kWAVEGUID.begin(), wave64::kWAVEGUID.end());
    break;
  // A CAF header holds no file length, so it is the same 8 bytes for any file.
  case AudioContainer::CAF:
    appendUnsigned(header, caf::kMagic, 4, ByteOrder::big);
    appendUnsigned(header, caf::kVersion, 2, ByteOrder::big);
    appendUnsigned(header, 0, 2, ByteOrder::big);  // file flags
    break;
  }
  return header;
}

// The chunk's ID (a code, or a Wave64 GUID) and its size field, as the
// container's chunk layout has them; a 32-bit field keeps the low bits.
std::vector<uint8_t> AudioContainerWriter::chunkHeader(const Chunk& chunk) const
{
  const ChunkLayout& layout = chunkLayout(input_.format.container);
  std::vector<uint8_t> header;
  if (layout.idWidth == chunk.identifier.guid.size())
    header.insert(header.end(), chunk.identifier.guid.begin(), chunk.identifier.guid.end());
  else
    appendUnsigned(header, chunk.identifier.code, 4, ByteOrder::big);
  // The stored size need not equal the data length: Wave64, for one, counts the chunk's 24-byte
  // header as well.
  uint64_t size = layout.sizeField(chunk.dataLength);
  // A deferring chunk gets the marker that sends readers to the ds64 chunk for its size. Fields of
  // 8 bytes are written in full.
  if (layout.sizeWidth == 4)
    size = defersToDS64(chunk) ? rf64::kSizeInDS64 : size & kMaximum32BitSize;
  appendUnsigned(header, size, layout.sizeWidth, layout.byteOrder);
  return header;
}

uint64_t AudioContainerWriter::paddingAfter(const Chunk& chunk) const
{
  return chunkLayout(input_.format.container).paddingAfter(chunk.dataLength);
}

bool AudioContainerWriter::fits(QORError* error) const
{
  const AudioContainer container = input_.format.container;
  // Wave64 and CAF have 64-bit sizes, and a file with a ds64 chunk keeps its large sizes there.
  if ((!isRIFFWAVE(container) && !isIFF(container)) || ds64_)
    return true;
  // The ID and size field that open the file, 8 bytes, are not counted in the size, so the longest
  // file is 4294967295 + 8 = 4294967303 bytes.
  bool fits = fileLength_ - 8 <= kMaximum32BitSize;
  for (const Chunk& chunk : chunks_)
    fits = fits && chunk.dataLength <= kMaximum32BitSize;
  if (!fits)
    report(error, QORError(QORLocalizedFormat("QORAudioStream_error_tooLarge", nameOfContainer(container), fileLength_)));
  return fits;
}

}  // namespace auscult
