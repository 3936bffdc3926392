#include "rebuild/QORAudioFileReader.h"

#include "platform/ByteOrder.h"
#include "platform/FourCharCode.h"
#include "containers/CAFChunksAfterAudio.h"
#include "containers/ChunkKinds.h"
#include "containers/ChunkLayout.h"
#include "containers/ContainerHeaders.h"
#include "containers/OversizedRIFF.h"
#include "containers/Wave64GUID.h"
#include "containers/WaveFormatTags.h"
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
// The ds64 chunk is read into memory up to this many bytes: its sizes and a
// table of more entries than any file has chunks.
constexpr uint64_t kMostDS64Bytes = 1 << 16;

// The COMM fields of a plain AIFF file: channels, frames, sample size, rate.
constexpr uint64_t kPlainAIFFCommonLength = 18;


// One AudioChannelDescription: label, flags, three coordinates.
constexpr uint64_t kChannelDescriptionLength = 20;

// One chunk as the walk found it: where its data start, the size its header
// gives, and how many of those bytes the file holds.
struct RawChunk {
  ChunkIdentifier identifier;
  uint64_t dataOffset = 0;
  uint64_t declaredLength = 0;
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
  const uint64_t bytesPerSample = (static_cast<uint64_t>(sampleSize) + 7) / 8;
  uint64_t bytes = 0;
  uint64_t frames = 1;
  switch (compression) {
  case fourCharCode("NONE"):
  case fourCharCode("twos"):
  case fourCharCode("sowt"):
  case fourCharCode("raw "): bytes = bytesPerSample; break;
  case fourCharCode("in24"): bytes = 3; break;
  case fourCharCode("in32"):
  case fourCharCode("fl32"):
  case fourCharCode("FL32"): bytes = 4; break;
  case fourCharCode("fl64"):
  case fourCharCode("FL64"): bytes = 8; break;
  case fourCharCode("ulaw"):
  case fourCharCode("ULAW"):
  case fourCharCode("alaw"):
  case fourCharCode("ALAW"): bytes = 1; break;
  case fourCharCode("ima4"):  // 34-byte blocks of 64 samples per channel
    bytes = 34;
    frames = 64;
    break;
  default: frames = 0; break;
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
  // ---- walks ----

  // RIFF and IFF: 4-byte ID, 4-byte size, data, a pad byte after odd data.
  void walkIFF(const ChunkLayout& layout)
  {
    uint64_t position = layout.firstChunkOffset;
    // The header must fit; position never exceeds length_ here.
    while (position <= length_ && length_ - position >= layout.headerSize() && chunks_.size() < kMaximumChunks) {
      const uint32_t code = codeAt(position);
      if (!isChunkIDValid(code))
        break;  // not a chunk: what follows cannot be walked
      uint32_t field = 0;
      file_.setPosition(position + layout.idWidth);
      file_.getIntValue(field);
      if (layout.byteOrder == ByteOrder::big)
        field = byteReversed(field);
      const uint64_t size = layout.byteOrder == ByteOrder::little ? walkedSize(code, field, position) : field;
      RawChunk chunk;
      chunk.identifier.code = code;
      chunk.dataOffset = position + layout.headerSize();
      chunk.declaredLength = size;
      chunk.availableLength = std::min(size, length_ - chunk.dataOffset);
      if (sizeNeverWritten(chunk)) {
        // A recording cut off before its sizes were written: its audio runs to
        // the end, or to the chunks a writer appended after it (bext, LIST,
        // cue) where they run to the end of the file.
        const std::optional<uint64_t> beforeChunks =
            &layout == &kRIFFLayout ? riff::chunkLengthPastReach(file_, position, 0) : std::nullopt;
        if (beforeChunks) {
          chunk.declaredLength = chunk.availableLength = *beforeChunks;
          chunks_.push_back(chunk);
          position = chunk.dataOffset + *beforeChunks;
          continue;
        }
        chunk.availableLength = length_ - chunk.dataOffset;
        chunks_.push_back(chunk);
        break;
      }
      chunks_.push_back(chunk);
      uint64_t next = nextChunkPosition(layout, position, size);
      if ((size & 1) != 0 && padByteIsMissing(chunk.dataOffset + size))
        next = chunk.dataOffset + size;
      position = next;
    }
  }

  // ---- sizes past 4 GiB ----

  // The ds64 chunk at 12, when it holds its three sizes: the data size and
  // the table of other chunks' sizes.
  void readDS64()
  {
    if (codeAt(rf64::kDS64Position) != rf64::kDS64)
      return;
    uint32_t size = 0;
    file_.setPosition(rf64::kDS64Position + 4);
    file_.getIntValue(size);
    std::vector<uint8_t> payload;
    file_.setPosition(rf64::kDataPosition);
    const uint64_t held = length_ > rf64::kDataPosition ? length_ - rf64::kDataPosition : 0;
    const uint64_t readable = std::min<uint64_t>({size, held, kMostDS64Bytes});
    if (readable < rf64::kFixedSize || !file_.getData(payload, readable))
      return;
    ds64DataSize_ = u64le(payload, rf64::kDataSizeOffset);
    const uint64_t entries = payload.size() < rf64::kTableOffset ? 0 : u32le(payload, rf64::kTableLengthOffset);
    for (uint64_t i = 0; i < entries; ++i) {
      const uint64_t at = rf64::kTableOffset + i * rf64::kTableEntrySize;
      if (at + rf64::kTableEntrySize > payload.size())
        break;
      ds64Table_.push_back({u32be(payload, at), u64le(payload, at + 4)});
    }
  }

  // The length the walk takes for the WAVE chunk at POSITION with CODE and
  // the 32-bit size FIELD: in RF64 the ds64's where it leads on; in a file
  // past 4 GiB the data's with the 2^32 multiples its field lost. Data whose
  // length nothing tells run to the end of the file.
  uint64_t walkedSize(uint32_t code, uint32_t field, uint64_t position)
  {
    const bool pastReach = riff::isPastSizeFieldReach(length_);
    if (code == fourCharCode("data") && !dataSized_ && (ds64DataSize_ || pastReach)) {
      dataSized_ = true;
      const uint64_t held = length_ - std::min(length_, position + 8);
      if (ds64DataSize_ && leadsOn(position, *ds64DataSize_))
        return *ds64DataSize_;
      if (pastReach)
        return riff::chunkLengthPastReach(file_, position, field).value_or(held);
      return field != rf64::kSizeInDS64 && leadsOn(position, field) ? field : held;
    }
    if (field == rf64::kSizeInDS64) {
      const auto entry = std::find_if(ds64Table_.begin(), ds64Table_.end(),
                                      [code](const auto& e) { return e.first == code; });
      if (entry != ds64Table_.end()) {
        const uint64_t size = entry->second;
        ds64Table_.erase(entry);
        return size;
      }
    }
    return field;
  }

  // The chunk's data (and pad byte) end the file, or a chunk header follows.
  bool leadsOn(uint64_t position, uint64_t length)
  {
    const uint64_t next = nextChunkPosition(kRIFFLayout, position, length);
    if (next >= length_) {
      const bool padLeftOut = position + 8 <= length_ && length == length_ - position - 8;
      return next == length_ || padLeftOut;
    }
    return length_ - next >= 8 && isChunkIDValid(codeAt(next));
  }

  // An audio chunk of size 0 followed by bytes that are no chunk.
  bool sizeNeverWritten(const RawChunk& chunk)
  {
    const uint32_t code = chunk.identifier.code;
    if (chunk.declaredLength != 0 || (code != fourCharCode("data") && code != fourCharCode("SSND")))
      return false;
    return length_ - chunk.dataOffset >= 8 && !isChunkIDValid(codeAt(chunk.dataOffset));
  }

  // An odd-sized chunk whose writer left out the pad byte: the next chunk's
  // ID stands right at the end of the data, and one byte later there is none.
  bool padByteIsMissing(uint64_t padPosition)
  {
    if (padPosition > length_ || length_ - padPosition < 9)
      return false;
    return auscult::padByteIsMissing(codeAt(padPosition), codeAt(padPosition + 1));
  }

  // Wave64: 16-byte GUID, 8-byte size counting the 24-byte header, data,
  // then alignment to a multiple of 8.
  void walkWave64()
  {
    const ChunkLayout& layout = kWave64Layout;
    uint64_t position = layout.firstChunkOffset;
    while (position <= length_ && length_ - position >= layout.headerSize() && chunks_.size() < kMaximumChunks) {
      RawChunk chunk;
      chunk.identifier.hasGUID = true;
      file_.setPosition(position);
      uint64_t got = 16;
      file_.getBuffer(chunk.identifier.guid.data(), got);
      uint64_t size = 0;
      file_.getLongLongValue(size);
      if (size < layout.headerSize())
        break;  // a size that does not even cover its header ends the walk
      chunk.identifier.code = wave64::codeOfGUID(chunk.identifier.guid);
      chunk.dataOffset = position + layout.headerSize();
      chunk.declaredLength = layout.dataLength(size);
      chunk.availableLength = std::min(chunk.declaredLength, length_ - chunk.dataOffset);
      chunks_.push_back(chunk);
      if (size > length_ - position)
        break;  // the chunk runs to the end of the file
      // Within the file: the sum never wraps.
      position = nextChunkPosition(layout, position, size);
    }
  }

  // CAF: 4-byte ID, 8-byte size (all bits set: to the end of the file), data.
  void walkCAF()
  {
    const ChunkLayout& layout = kCAFLayout;
    uint64_t position = layout.firstChunkOffset;
    while (position <= length_ && length_ - position >= layout.headerSize() && chunks_.size() < kMaximumChunks) {
      const uint32_t code = codeAt(position);
      if (!isChunkIDValid(code))
        break;
      uint64_t size = 0;
      file_.setPosition(position + layout.idWidth);
      file_.getLongLongValue(size);
      size = byteReversed(size);
      RawChunk chunk;
      chunk.identifier.code = code;
      chunk.dataOffset = position + layout.headerSize();
      const uint64_t rest = length_ - chunk.dataOffset;
      const bool toTheEnd = size == caf::kSizeToEndOfFile;
      // Audio that claims the rest of the file may be followed by chunks all
      // the same: it ends where they start.
      const std::optional<uint64_t> after = toTheEnd ? chunksAfterCAFAudio(chunk) : std::nullopt;
      chunk.declaredLength = after ? *after - chunk.dataOffset : toTheEnd ? rest : size;
      chunk.availableLength = std::min(chunk.declaredLength, rest);
      chunks_.push_back(chunk);
      if (after) {
        position = *after;
        continue;
      }
      if (toTheEnd || size > rest)
        break;
      position = nextChunkPosition(layout, position, size);
    }
  }

  // Where chunks follow the audio of the first data chunk CHUNK, whose size
  // is -1; the packet size comes from desc, the first chunk.
  std::optional<uint64_t> chunksAfterCAFAudio(const RawChunk& chunk)
  {
    const RawChunk* desc = firstChunk(fourCharCode("desc"));
    std::vector<uint8_t> fields;
    if (chunk.identifier.code != fourCharCode("data") || firstChunk(fourCharCode("data")) != nullptr ||
        desc == nullptr || !load(*desc, std::min<uint64_t>(desc->availableLength, 20), fields, nullptr) ||
        fields.size() < 20 || length_ - chunk.dataOffset < 4)
      return std::nullopt;
    // desc 16, 4 bytes: bytes per packet; data 0, 4 bytes: the edit count.
    return caf::chunksAfterAudio(file_, chunk.dataOffset + 4, u32be(fields, 16));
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
    walkIFF(kRIFFLayout);
    return readWaveFormat(AudioContainer::WAVE, error);
  }

  // RF64 and BW64: RIFF WAVE whose sizes the ds64 chunk at 12 holds. The
  // walk takes them from it (walkedSize); the ds64 itself is no chunk
  // to carry, as the writer makes its own.
  bool parseRF64(uint32_t magic, QORError* error)
  {
    if (codeAt(riff::kFormTypePosition) != riff::kFormType)
      return fail(error, "QORAudioFileReader_reason_notChunkBased");
    readDS64();
    walkIFF(kRIFFLayout);
    std::erase_if(chunks_, [](const RawChunk& chunk) { return chunk.identifier.code == rf64::kDS64; });
    reader_.format_.waveID = magic;
    return readWaveFormat(AudioContainer::WAVE, error);
  }

  // RIFF WAVE with every number big-endian.
  bool parseRIFX(QORError* error)
  {
    if (codeAt(riff::kFormTypePosition) != riff::kFormType)
      return fail(error, "QORAudioFileReader_reason_notChunkBased");
    walkIFF(kRIFXLayout);
    return readWaveFormat(AudioContainer::RIFX, error);
  }

  bool parseWave64(QORError* error)
  {
    std::array<uint8_t, 16> guid{};
    uint64_t got = guid.size();
    file_.setPositionToBeginning();
    if (!file_.getBuffer(guid.data(), got) || got != guid.size() || guid != wave64::kRIFFGUID)
      return fail(error, "QORAudioFileReader_reason_notChunkBased");
    walkWave64();
    return readWaveFormat(AudioContainer::Wave64, error);
  }

  bool parseAIFF(QORError* error)
  {
    const uint32_t formType = codeAt(iff::kFormTypePosition);
    if (formType != iff::kAIFFType && formType != iff::kAIFCType)
      return fail(error, "QORAudioFileReader_reason_notChunkBased");
    const AudioContainer container = formType == iff::kAIFCType ? AudioContainer::AIFC : AudioContainer::AIFF;
    walkIFF(kIFFLayout);
    return readAIFFFormat(container, error);
  }

  bool parseCAF(QORError* error)
  {
    walkCAF();
    return readCAFFormat(error);
  }

  // ---- formats ----

  // "fmt " (little-endian, big-endian in RIFX): tag 0, channels 2, sample
  // rate 4, byte rate 8, block align 12, bits per sample 14, extra size 16,
  // then for WAVE_FORMAT_EXTENSIBLE: valid bits 18, channel mask 20,
  // sub-format GUID 24.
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
    const ByteOrder order = chunkLayout(container).byteOrder;
    const auto u16 = [&](size_t at) { return static_cast<uint16_t>(loadUnsigned(d, at, 2, order)); };
    if (d.size() < 16)
      return fail(error, "QORAudioFileReader_reason_formatChunkTooShort", "fmt", d.size(), 16);
    uint16_t tag = u16(0);
    if (tag == wave::kFormatExtensible) {
      if (d.size() < 40)
        return fail(error, "QORAudioFileReader_reason_formatChunkTooShort", "fmt", d.size(), 40);
      // The sub-format GUID begins with the format tag (in either order in RIFX).
      tag = wave::subformatTag(std::span(d).subspan(wave::kSubformatOffset), order);
      addSpeakerLabels(static_cast<uint32_t>(loadUnsigned(d, wave::kChannelMaskOffset, 4, order)));
    }
    format.encoding = tag;
    const uint32_t channels = u16(2);
    if (channels == 0)
      return fail(error, "QORAudioFileReader_reason_noChannels", "fmt");
    const uint32_t bits = u16(14);
    const bool framed = wave::storesFramedSamples(tag);
    format.bytesPerPacket = u16(12);
    if (format.bytesPerPacket == 0 && framed)
      format.bytesPerPacket = static_cast<uint64_t>(channels) * ((bits + 7) / 8);
    if (framed)
      format.framesPerPacket = 1;
    else if ((tag == wave::kFormatMSADPCM || tag == wave::kFormatIMAADPCM) && d.size() >= 20)
      format.framesPerPacket = u16(18);  // samples per block

    const RawChunk* data = firstChunk(fourCharCode("data"));
    if (data == nullptr)
      return fail(error, "QORAudioFileReader_reason_noAudioChunk", "data");
    setAudio(data->dataOffset, data->availableLength);
    // Compressed formats name their length in frames in a "fact" chunk.
    const RawChunk* fact = firstChunk(fourCharCode("fact"));
    if (!framed && fact != nullptr && fact->availableLength >= 4) {
      std::vector<uint8_t> count;
      if (load(*fact, 4, count, nullptr)) {
        const auto declared = static_cast<uint32_t>(loadUnsigned(count, 0, 4, order));
        if (reader_.frames_ == 0 || declared < reader_.frames_)
          reader_.frames_ = declared;
      }
    }
    return finish(fmt, data, 0, nullptr);
  }

  // "COMM" (big-endian): channels 0, frames 2, sample size 6, 80-bit sample
  // rate 8, then in AIFF-C the compression type 18 and its name 22.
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
      keep = kPlainAIFFCommonLength;
    if (!load(*comm, keep, format.description, error))
      return false;
    const std::vector<uint8_t>& d = format.description;
    if (d.size() < 18)
      return fail(error, "QORAudioFileReader_reason_formatChunkTooShort", "COMM", d.size(), 18);
    format.encoding = fourCharCode("NONE");
    if (container == AudioContainer::AIFC) {
      if (d.size() < 22)
        return fail(error, "QORAudioFileReader_reason_formatChunkTooShort", "COMM", d.size(), 22);
      format.encoding = u32be(d, 18);
    }
    const int16_t channels = static_cast<int16_t>(u16be(d, 0));
    if (channels <= 0)
      return fail(error, "QORAudioFileReader_reason_noChannels", "COMM");
    aiffPacketSize(format.encoding, static_cast<uint32_t>(channels), u16be(d, 6), format);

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
    const uint64_t declaredFrames = u32be(d, 2);
    if (reader_.frames_ == 0 || declaredFrames < reader_.frames_)
      reader_.frames_ = declaredFrames;
    return finish(comm, ssnd, prefix, firstChunk(fourCharCode("CHAN")));
  }

  // "desc" (big-endian): 64-bit float sample rate 0, format ID 8, flags 12,
  // bytes per packet 16, frames per packet 20, channels 24, bits 28.
  bool readCAFFormat(QORError* error)
  {
    const RawChunk* desc = firstChunk(fourCharCode("desc"));
    if (desc == nullptr)
      return fail(error, "QORAudioFileReader_reason_noFormatChunk", "desc");
    AudioFormat& format = reader_.format_;
    format.container = AudioContainer::CAF;
    if (!load(*desc, std::min<uint64_t>(desc->availableLength, 32), format.description, error))
      return false;
    const std::vector<uint8_t>& d = format.description;
    if (d.size() < 32)
      return fail(error, "QORAudioFileReader_reason_formatChunkTooShort", "desc", d.size(), 32);
    format.encoding = u32be(d, 8);
    if (u32be(d, 24) == 0)
      return fail(error, "QORAudioFileReader_reason_noChannels", "desc");
    format.bytesPerPacket = u32be(d, 16);
    format.framesPerPacket = format.bytesPerPacket != 0 ? u32be(d, 20) : 0;

    const RawChunk* data = firstChunk(fourCharCode("data"));
    if (data == nullptr)
      return fail(error, "QORAudioFileReader_reason_noAudioChunk", "data");
    // data: a 4-byte edit count, then the packets.
    const uint64_t prefix = std::min<uint64_t>(data->availableLength, 4);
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
  // RF64: the ds64's data size and table, as far as it could be read.
  std::optional<uint64_t> ds64DataSize_;
  std::vector<std::pair<uint32_t, uint64_t>> ds64Table_;
  bool dataSized_ = false;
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
