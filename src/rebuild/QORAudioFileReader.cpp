#include "rebuild/QORAudioFileReader.h"

#include "platform/ByteOrder.h"
#include "platform/FourCharCode.h"
#include "containers/ChunkKinds.h"
#include "containers/ChunkLayout.h"
#include "containers/ChunkWalk.h"
#include "containers/ContainerHeaders.h"
#include "containers/Wave64GUID.h"
#include "containers/Encodings.h"
#include "containers/FormatChunks.h"
#include "platform/QORLocalizedString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace auscult {
namespace {

// A walk stops after this many chunks: far more than any audio file holds,
// and it bounds the work on a file made of millions of empty chunks.
constexpr size_t kMaximumChunks = 100000;
// "fmt " holds 18 bytes and then at most 65535 bytes of extra format data
// (its size field is 16 bits); a longer chunk carries nothing more.
constexpr uint64_t kMaximumWAVEFormatLength = 18 + 65535;
// A channel layout is read into memory; no real one comes near this size
// (a description takes 20 bytes).
constexpr uint64_t kMaximumLayoutLength = 1 << 20;



// One AudioChannelDescription: label, flags, three coordinates.
constexpr uint64_t kChannelDescriptionLength = 20;

// One chunk as the walk found it: where its data start, and how many of the
// bytes its size gives the file holds.
struct RawChunk {
  ChunkIdentifier identifier;
  uint64_t dataOffset = 0;
  uint64_t availableLength = 0;
};

template <typename... Args>
QORError cannotRebuild(const std::filesystem::path& path, std::string_view reasonKey, const Args&... args)
{
  return QORError(QORLocalizedFormat("QORAudioFileReader_error_cannotRebuild", path.string(),
                                     QORLocalizedFormat(reasonKey, args...)));
}

// Bytes of one AIFF-C packet for the compression types whose packets have a
// fixed size; 0 for the others.
void aiffPacketSize(uint32_t compression, uint32_t channels, uint32_t sampleSize, AudioFormat& format)
{
  uint64_t bytes = 0;
  uint64_t frames = 0;
  if (const aiff::Compression* known = aiff::findCompression(compression)) {
    bytes = known->blockBytes != 0    ? known->blockBytes
            : known->sampleBytes != 0 ? known->sampleBytes
                                      : (static_cast<uint64_t>(sampleSize) + 7) / 8;
    frames = known->blockBytes != 0 ? known->blockFrames : 1;
  }
  format.bytesPerPacket = bytes * channels;
  format.framesPerPacket = bytes != 0 ? frames : 0;
}

// The fixed fields of the audio chunk before its sound data: AIFF's SSND
// offset and block size, CAF's edit count.
uint64_t audioPrefixLength(AudioContainer container)
{
  switch (container) {
  case AudioContainer::AIFF:
  case AudioContainer::AIFC: return 8;
  case AudioContainer::CAF: return 4;
  default: return 0;
  }
}

}  // namespace

// Walks the chunks of one file and fills a QORAudioFileReader.
class QORAudioFileReader::Parser {
public:
  Parser(QORAudioFileReader& reader) : reader_(reader), file_(*reader.file_), length_(file_.length()) {}

  bool parse(QORError* error)
  {
    uint32_t magic = 0;
    file_.setPositionToBeginning();
    if (!file_.getIntValue(magic))
      return fail(error, "QORAudioFileReader_reason_notChunkBased");
    magic = byteReversed(magic);  // the first character in the most significant byte
    if (magic == riff::kMagic)
      return parseWAVE(error);
    if (magic == rf64::kMagic || magic == rf64::kBW64Magic)
      return parseRF64(magic, error);
    if (magic == rifx::kMagic)
      return parseRIFX(error);
    if (magic == wave64::kMagic)
      return parseWave64(error);
    if (magic == iff::kMagic)
      return parseAIFF(error);
    if (magic == caf::kMagic)
      return parseCAF(error);
    return fail(error, "QORAudioFileReader_reason_notChunkBased");
  }

private:
  // ---- the walk ----

  // Every chunk the walk meets, with the lenient reader's size rules (the
  // ds64's sizes, audio past 4 GiB or whose size was never written, a CAF
  // data chunk of size -1 followed by chunks, a missing pad byte), up to one
  // that is no chunk: an invalid ID, or a Wave64 size below its header.
  void walk(const ChunkLayout& layout)
  {
    const bool wave64 = &layout == &kWave64Layout;
    ChunkWalkPolicy policy;
    policy.appliesSizeRules = true;
    policy.lastPadMayBeMissing = true;
    policy.bytesAfterMissingPad = layout.headerSize() + 1;
    if (wave64)
      policy.bareHeaderAtEnd = ChunkWalkPolicy::BareHeader::always;
    ChunkWalk walk(file_, layout, policy);
    while (chunks_.size() < kMaximumChunks) {
      const std::optional<WalkedChunk> walked = walk.next();
      if (!walked || (wave64 ? walked->sizeField < layout.headerSize() : !walked->hasValidID()))
        break;
      chunks_.push_back({walked->identifier, walked->dataOffset, walked->available});
    }
  }

  uint32_t codeAt(uint64_t position)
  {
    uint32_t value = 0;
    file_.setPosition(position);
    file_.getIntValue(value);
    return byteReversed(value);
  }

  // ---- containers ----

  bool parseWAVE(QORError* error)
  {
    if (codeAt(riff::kFormTypePosition) != riff::kFormType)
      return fail(error, "QORAudioFileReader_reason_notChunkBased");
    walk(kRIFFLayout);
    return readWaveFormat(AudioContainer::WAVE, error);
  }

  // RF64 and BW64: RIFF WAVE whose sizes the ds64 chunk at 12 holds. The
  // walk takes them from it; the ds64 itself is no chunk to carry, as the
  // writer makes its own.
  bool parseRF64(uint32_t magic, QORError* error)
  {
    if (codeAt(riff::kFormTypePosition) != riff::kFormType)
      return fail(error, "QORAudioFileReader_reason_notChunkBased");
    walk(kRIFFLayout);
    std::erase_if(chunks_, [](const RawChunk& chunk) { return chunk.identifier.code == rf64::kDS64; });
    reader_.format_.waveID = magic;
    return readWaveFormat(AudioContainer::WAVE, error);
  }

  // RIFF WAVE with every number big-endian.
  bool parseRIFX(QORError* error)
  {
    if (codeAt(riff::kFormTypePosition) != riff::kFormType)
      return fail(error, "QORAudioFileReader_reason_notChunkBased");
    walk(kRIFXLayout);
    return readWaveFormat(AudioContainer::RIFX, error);
  }

  bool parseWave64(QORError* error)
  {
    std::array<uint8_t, 16> guid{};
    uint64_t got = guid.size();
    file_.setPositionToBeginning();
    if (!file_.getBuffer(guid.data(), got) || got != guid.size() || guid != wave64::kRIFFGUID)
      return fail(error, "QORAudioFileReader_reason_notChunkBased");
    walk(kWave64Layout);
    return readWaveFormat(AudioContainer::Wave64, error);
  }

  bool parseAIFF(QORError* error)
  {
    const uint32_t formType = codeAt(iff::kFormTypePosition);
    if (formType != iff::kAIFFType && formType != iff::kAIFCType)
      return fail(error, "QORAudioFileReader_reason_notChunkBased");
    const AudioContainer container = formType == iff::kAIFCType ? AudioContainer::AIFC : AudioContainer::AIFF;
    walk(kIFFLayout);
    return readAIFFFormat(container, error);
  }

  bool parseCAF(QORError* error)
  {
    walk(kCAFLayout);
    return readCAFFormat(error);
  }

  // ---- formats ----

  // "fmt " (little-endian, big-endian in RIFX), decoded by wave::WaveFormat.
  bool readWaveFormat(AudioContainer container, QORError* error)
  {
    const RawChunk* fmt = firstChunk(fourCharCode("fmt "));
    if (fmt == nullptr)
      return fail(error, "QORAudioFileReader_reason_noFormatChunk", "fmt");
    AudioFormat& format = reader_.format_;
    format.container = container;
    if (!load(*fmt, std::min(fmt->availableLength, kMaximumWAVEFormatLength), format.description, error))
      return false;
    const std::vector<uint8_t>& d = format.description;
    if (d.size() < wave::kPlainFormatSize)
      return fail(error, "QORAudioFileReader_reason_formatChunkTooShort", "fmt", d.size(), wave::kPlainFormatSize);
    const wave::WaveFormat fields = wave::WaveFormat::decode(d, chunkLayout(container).byteOrder);
    if (fields.formatTag == wave::kFormatExtensible) {
      if (d.size() < wave::kExtensibleFormatSize)
        return fail(error, "QORAudioFileReader_reason_formatChunkTooShort", "fmt", d.size(),
                    wave::kExtensibleFormatSize);
      addSpeakerLabels(fields.channelMask);
    }
    const uint16_t tag = fields.encoding;
    format.encoding = tag;
    const uint32_t channels = fields.channels;
    if (channels == 0)
      return fail(error, "QORAudioFileReader_reason_noChannels", "fmt");
    const uint32_t bits = fields.bitsPerSample;
    const bool framed = wave::storesFramedSamples(tag);
    format.bytesPerPacket = fields.blockAlign;
    if (format.bytesPerPacket == 0 && framed)
      format.bytesPerPacket = static_cast<uint64_t>(channels) * ((bits + 7) / 8);
    if (framed)
      format.framesPerPacket = 1;
    else if ((tag == wave::kFormatMSADPCM || tag == wave::kFormatIMAADPCM) &&
             d.size() >= wave::kSamplesPerBlockOffset + 2)
      format.framesPerPacket = fields.samplesPerBlock;

    const RawChunk* data = firstChunk(fourCharCode("data"));
    if (data == nullptr)
      return fail(error, "QORAudioFileReader_reason_noAudioChunk", "data");
    setAudio(data->dataOffset, data->availableLength);
    // Compressed formats name their length in frames in a "fact" chunk.
    const RawChunk* fact = firstChunk(fourCharCode("fact"));
    if (!framed && fact != nullptr && fact->availableLength >= 4) {
      std::vector<uint8_t> count;
      if (load(*fact, 4, count, nullptr)) {
        const auto declared = static_cast<uint32_t>(loadUnsigned(count, 0, 4, chunkLayout(container).byteOrder));
        if (reader_.frames_ == 0 || declared < reader_.frames_)
          reader_.frames_ = declared;
      }
    }
    return finish(fmt, data, 0, nullptr);
  }

  // "COMM" (big-endian), decoded by iff::AIFFCommon.
  bool readAIFFFormat(AudioContainer container, QORError* error)
  {
    const RawChunk* comm = firstChunk(fourCharCode("COMM"));
    if (comm == nullptr)
      return fail(error, "QORAudioFileReader_reason_noFormatChunk", "COMM");
    AudioFormat& format = reader_.format_;
    format.container = container;
    uint64_t keep = std::min(comm->availableLength, chunkSizes(container, comm->identifier).maximum);
    // Too long for any COMM: in a plain AIFF file its fields end at 18 bytes,
    // and readers take more bytes for an AIFF-C compression type.
    if (container == AudioContainer::AIFF && comm->availableLength > keep)
      keep = iff::kPlainCommonSize;
    if (!load(*comm, keep, format.description, error))
      return false;
    const std::vector<uint8_t>& d = format.description;
    if (d.size() < iff::kPlainCommonSize)
      return fail(error, "QORAudioFileReader_reason_formatChunkTooShort", "COMM", d.size(), iff::kPlainCommonSize);
    const bool compressed = container == AudioContainer::AIFC;
    if (compressed && d.size() < iff::kCompressedCommonSize)
      return fail(error, "QORAudioFileReader_reason_formatChunkTooShort", "COMM", d.size(),
                  iff::kCompressedCommonSize);
    const iff::AIFFCommon fields = iff::AIFFCommon::decode(d, compressed);
    format.encoding = fields.compressionType;
    if (fields.channels <= 0)
      return fail(error, "QORAudioFileReader_reason_noChannels", "COMM");
    aiffPacketSize(format.encoding, static_cast<uint32_t>(fields.channels), static_cast<uint16_t>(fields.sampleSize),
                   format);

    const RawChunk* ssnd = firstChunk(fourCharCode("SSND"));
    if (ssnd == nullptr)
      return fail(error, "QORAudioFileReader_reason_noAudioChunk", "SSND");
    // SSND: offset 0, block size 4, then OFFSET bytes before the sound data.
    std::vector<uint8_t> header;
    if (!load(*ssnd, std::min<uint64_t>(ssnd->availableLength, 8), header, error))
      return false;
    const uint64_t prefix = std::min<uint64_t>(ssnd->availableLength, 8 + uint64_t(u32be(header, 0)));
    setAudio(ssnd->dataOffset + prefix, ssnd->availableLength - prefix);
    // A COMM frame count below what the sound data hold is kept: the frames
    // after it are not part of the sound.
    const uint64_t declaredFrames = fields.frames;
    if (reader_.frames_ == 0 || declaredFrames < reader_.frames_)
      reader_.frames_ = declaredFrames;
    return finish(comm, ssnd, prefix, firstChunk(fourCharCode("CHAN")));
  }

  // "desc" (big-endian), decoded by CAFAudioDescription.
  bool readCAFFormat(QORError* error)
  {
    const RawChunk* desc = firstChunk(fourCharCode("desc"));
    if (desc == nullptr)
      return fail(error, "QORAudioFileReader_reason_noFormatChunk", "desc");
    AudioFormat& format = reader_.format_;
    format.container = AudioContainer::CAF;
    if (!load(*desc, std::min(desc->availableLength, caf::kDescriptionSize), format.description, error))
      return false;
    const std::vector<uint8_t>& d = format.description;
    if (d.size() < caf::kDescriptionSize)
      return fail(error, "QORAudioFileReader_reason_formatChunkTooShort", "desc", d.size(), caf::kDescriptionSize);
    const CAFAudioDescription fields = CAFAudioDescription::decode(d);
    format.encoding = fields.mFormatID;
    if (fields.mChannelsPerFrame == 0)
      return fail(error, "QORAudioFileReader_reason_noChannels", "desc");
    format.bytesPerPacket = fields.mBytesPerPacket;
    format.framesPerPacket = format.bytesPerPacket != 0 ? fields.mFramesPerPacket : 0;

    const RawChunk* data = firstChunk(fourCharCode("data"));
    if (data == nullptr)
      return fail(error, "QORAudioFileReader_reason_noAudioChunk", "data");
    // data: a 4-byte edit count, then the packets.
    const uint64_t prefix = std::min(data->availableLength, caf::kEditCountSize);
    setAudio(data->dataOffset + prefix, data->availableLength - prefix);
    // Packets of varying size: the packet table gives the valid frames.
    const RawChunk* pakt = firstChunk(fourCharCode("pakt"));
    if (format.bytesPerPacket == 0 && pakt != nullptr && pakt->availableLength >= 16) {
      std::vector<uint8_t> header;
      if (load(*pakt, 16, header, nullptr) && static_cast<int64_t>(u64be(header, 8)) > 0)
        reader_.frames_ = u64be(header, 8);
    }
    return finish(desc, data, prefix, firstChunk(fourCharCode("chan")));
  }

  // ---- shared steps ----

  // The audio: whole packets only, when the packets have a fixed size.
  void setAudio(uint64_t offset, uint64_t length)
  {
    const AudioFormat& format = reader_.format_;
    if (format.bytesPerPacket != 0)
      length -= length % format.bytesPerPacket;
    reader_.audioOffset_ = offset;
    reader_.audioLength_ = length;
    if (format.bytesPerPacket != 0 && format.framesPerPacket != 0)
      reader_.frames_ = length / format.bytesPerPacket * format.framesPerPacket;
  }

  // Reads the labels and lists every chunk in file order.
  bool finish(const RawChunk* formatChunk, const RawChunk* audioChunk, uint64_t audioPrefix,
              const RawChunk* layoutChunk)
  {
    if (layoutChunk != nullptr && !readChannelLayout(*layoutChunk))
      layoutChunk = nullptr;  // unreadable: carried as it is
    QORAudioFileReader& r = reader_;
    r.properties_ = propertiesOfFormat(r.format_);
    for (size_t index = 0; index < chunks_.size(); ++index) {
      const RawChunk& chunk = chunks_[index];
      MetadataItem item;
      item.identifier = chunk.identifier;
      if (&chunk == formatChunk) {
        item.role = MetadataItem::Role::format;
      } else if (&chunk == layoutChunk) {
        // The labels are read from it; the chunk itself is carried as it is.
        item.role = MetadataItem::Role::labels;
        carry(chunk, item);
      } else if (&chunk == audioChunk) {
        item.role = MetadataItem::Role::audio;
        item.sourceOffset = chunk.dataOffset;
        item.sourceLength = audioPrefix;
        const uint64_t needed = audioPrefixLength(r.format_.container);
        item.zeroFill = needed > audioPrefix ? needed - audioPrefix : 0;
      } else {
        carry(chunk, item);
      }
      r.metadata_.emplace(metadataKey(index, chunk.identifier), item);
    }
    // The walk is over: the copy reads the audio in large blocks.
    file_.setCached(false);
    return true;
  }

  // A chunk kept as it is, cut to its kind's maximum or made up with zero
  // bytes to its minimum.
  void carry(const RawChunk& chunk, MetadataItem& item)
  {
    const AudioContainer container = reader_.format_.container;
    const ChunkSizeRange limits = chunkSizes(container, chunk.identifier);
    item.sourceOffset = chunk.dataOffset;
    item.sourceLength = std::min(chunk.availableLength, limits.maximum);
    item.zeroFill = limits.minimum > item.sourceLength ? limits.minimum - item.sourceLength : 0;
  }

  // A channel layout (big-endian): tag 0, bitmap 4, description count 8,
  // then per description label, flags and three float coordinates.
  bool readChannelLayout(const RawChunk& chunk)
  {
    if (chunk.availableLength > kMaximumLayoutLength)
      return false;
    std::vector<uint8_t> layout;
    if (!load(chunk, chunk.availableLength, layout, nullptr))
      return false;
    std::vector<ChannelLabel>& labels = reader_.labels_;
    labels.push_back({ChannelLabel::Kind::layoutTag, u32be(layout, 0), 0, {}});
    labels.push_back({ChannelLabel::Kind::layoutBitmap, u32be(layout, 4), 0, {}});
    // Only the descriptions the chunk holds: the count may claim more.
    const uint64_t held = layout.size() < 12 ? 0 : (layout.size() - 12) / kChannelDescriptionLength;
    const uint64_t count = std::min<uint64_t>(u32be(layout, 8), held);
    for (uint64_t i = 0; i < count; ++i) {
      const size_t at = static_cast<size_t>(12 + i * kChannelDescriptionLength);
      labels.push_back({ChannelLabel::Kind::channelDescription,
                        u32be(layout, at),
                        u32be(layout, at + 4),
                        {u32be(layout, at + 8), u32be(layout, at + 12), u32be(layout, at + 16)}});
    }
    return true;
  }

  void addSpeakerLabels(uint32_t mask)
  {
    for (int bit = 0; bit < 32; ++bit) {
      if ((mask & (uint32_t(1) << bit)) != 0)
        reader_.labels_.push_back({ChannelLabel::Kind::speakerPosition, uint32_t(1) << bit, 0, {}});
    }
  }

  const RawChunk* firstChunk(uint32_t code) const
  {
    for (const RawChunk& chunk : chunks_) {
      if (chunk.identifier.code == code)
        return &chunk;
    }
    return nullptr;
  }

  bool load(const RawChunk& chunk, uint64_t count, std::vector<uint8_t>& bytes, QORError* error)
  {
    if (!file_.setPosition(chunk.dataOffset, error))
      return false;
    return file_.getData(bytes, count, error);
  }

  template <typename... Args>
  bool fail(QORError* error, std::string_view reasonKey, const Args&... args)
  {
    report(error, cannotRebuild(file_.path(), reasonKey, args...));
    return false;
  }

  QORAudioFileReader& reader_;
  QORFileReader& file_;
  const uint64_t length_;
  std::vector<RawChunk> chunks_;
};

std::unique_ptr<QORAudioFileReader> QORAudioFileReader::open(const std::filesystem::path& path, QORError* error)
{
  std::unique_ptr<QORFileReader> file = QORFileReader::open(path, error);
  if (!file)
    return nullptr;
  return withFile(std::move(file), error);
}

std::unique_ptr<QORAudioFileReader> QORAudioFileReader::withFile(std::unique_ptr<QORFileReader> file,
                                                                 QORError* error)
{
  std::unique_ptr<QORAudioFileReader> reader(new QORAudioFileReader(std::move(file)));
  Parser parser(*reader);
  if (!parser.parse(error))
    return nullptr;
  return reader;
}

std::unique_ptr<QORAudioFileReader> QORAudioFileReader::over(QORFileReader& file, QORError* error)
{
  return withFile(QORFileReader::overPlan(file, CopyPlan::wholeSource(file.length())), error);
}

bool QORAudioFileReader::byteRangeOfFrames(double start, double length, uint64_t& offset, uint64_t& count,
                                           QORError* error) const
{
  const double end = start + length;
  if (start <= 0.0 && end >= static_cast<double>(frames_)) {
    offset = audioOffset_;
    count = audioLength_;
    return true;
  }
  const uint64_t packetBytes = format_.bytesPerPacket;
  const uint64_t packetFrames = format_.framesPerPacket;
  const bool onPackets = packetBytes != 0 && packetFrames != 0 && start >= 0.0 && end >= start &&
                         std::fmod(start, static_cast<double>(packetFrames)) == 0.0;
  if (!onPackets) {
    report(error, cannotRebuild(path(), "QORAudioFileReader_reason_rangeNotOnPackets", start, length));
    return false;
  }
  // Both packet numbers lie within the audio: the products stay below its length.
  const uint64_t packets = audioLength_ / packetBytes;
  const uint64_t first = std::min(static_cast<uint64_t>(start) / packetFrames, packets);
  const uint64_t last = std::min(static_cast<uint64_t>(std::ceil(end / static_cast<double>(packetFrames))), packets);
  offset = audioOffset_ + first * packetBytes;
  count = (last - first) * packetBytes;
  return true;
}

}  // namespace auscult
