// The chunk readers of the AIFF doctor, one per AIFF and AIFF-C chunk kind.
// Every integer in these chunks is big-endian.
#include "doctors/AIFFDoctor.h"

#include "containers/AIFFChunkKinds.h"
#include "containers/Encodings.h"
#include "containers/FormatChunks.h"
#include "doctors/RIFFChunkReaders.h"

#include "chart/Html.h"
#include "metadata/ChunkRecordCap.h"
#include "metadata/TimeText.h"
#include "doctors/DoctorPascalString.h"
#include "platform/FourCharCode.h"
#include "platform/QORExtended80.h"

#include <algorithm>
#include <fmt/format.h>
#include <optional>

namespace auscult {

namespace {

constexpr const ChunkKind& kFVER = chunkKindWithID(kAIFFChunkKinds, "FVER");
constexpr const ChunkKind& kCOMM = chunkKindWithID(kAIFFChunkKinds, "COMM");
constexpr const ChunkKind& kSSND = chunkKindWithID(kAIFFChunkKinds, "SSND");
constexpr const ChunkKind& kINST = chunkKindWithID(kAIFFChunkKinds, "INST");
constexpr const ChunkKind& kMARK = chunkKindWithID(kAIFFChunkKinds, "MARK");
constexpr const ChunkKind& kAPPL = chunkKindWithID(kAIFFChunkKinds, "APPL");
constexpr const ChunkKind& kCOMT = chunkKindWithID(kAIFFChunkKinds, "COMT");
constexpr const ChunkKind& kNAME = chunkKindWithID(kAIFFChunkKinds, "NAME");
constexpr const ChunkKind& kAUTH = chunkKindWithID(kAIFFChunkKinds, "AUTH");
constexpr const ChunkKind& kCOPY = chunkKindWithID(kAIFFChunkKinds, "(c) ");
constexpr const ChunkKind& kANNO = chunkKindWithID(kAIFFChunkKinds, "ANNO");
constexpr const ChunkKind& kMIDI = chunkKindWithID(kAIFFChunkKinds, "MIDI");
constexpr const ChunkKind& kAESD = chunkKindWithID(kAIFFChunkKinds, "AESD");

// The plain AIFF fields of a COMM chunk; a longer one is AIFF-C's.
constexpr uint64_t kCOMMPlainSize = iff::kPlainCommonSize;
// A text row shows 16 characters, then "..." when there are more.
constexpr size_t kShownTextCharacters = 16;

void noteFieldsPastEnd(ChartEntry& entry, const ChunkFieldReader& fields)
{
  if (fields.fellShort())
    Doctor::flag(entry, "AIFFDoctor_chunk_error_fieldsPastEnd", ChartEntryLevelWarning);
}

std::string escapedCode(uint32_t code)
{
  return htmlEscape(stringWithFourCharCode(code));
}

// A text from the file as a row shows it: the bytes before the first zero
// byte, as ASCII, nothing when one of them is not 7-bit ASCII; 17 characters
// or more show as the first 16 and "...". Escaped for the page.
std::string displayText(const std::vector<uint8_t>& bytes)
{
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  if (std::any_of(bytes.begin(), end, [](uint8_t byte) { return byte >= 0x80; }))
    return {};
  std::string text(bytes.begin(), end);
  if (text.size() > kShownTextCharacters) {
    text.resize(kShownTextCharacters);
    text += "...";
  }
  return htmlEscape(text);
}

// The compression name as a C string: up to its first zero byte; a byte that
// is not printable ASCII shows as \xHH, as in four-character codes.
std::string compressionNameText(const std::vector<uint8_t>& bytes)
{
  std::string text;
  for (auto byte = bytes.begin(); byte != bytes.end() && *byte != 0; ++byte) {
    if (*byte >= 0x20 && *byte <= 0x7E && *byte != '\\')
      text += static_cast<char>(*byte);
    else
      text += fmt::format("\\x{:02X}", *byte);
  }
  return htmlEscape(text);
}

// Sample sizes run from 1 to 32 bits; 64-bit float AIFF-C data stores 64.
bool sampleSizeIsValid(int16_t depth, std::optional<uint32_t> compressionType)
{
  if (depth >= 1 && depth <= 32)
    return true;
  return depth == 64 && (compressionType == fourCharCode("fl64") || compressionType == fourCharCode("FL64"));
}

// The fields of a COMM chunk: 18 bytes of plain AIFF fields, up to 278 with
// AIFF-C's compression type and a compression name of 255 characters.
struct CommonFields {
  int16_t channels = 0;
  uint32_t frames = 0;
  int16_t depth = 0;
  std::vector<uint8_t> rate;                // none when the chunk ends before its tenth byte
  std::optional<uint32_t> compressionType;  // AIFF-C only, in a COMM of 19 bytes or more
  uint8_t nameCount = 0;
  std::vector<uint8_t> name;  // as much of the name as the chunk holds
};

CommonFields readCommonFields(ChunkFieldReader& fields)
{
  CommonFields comm;
  // Field by field, so that each row knows its bytes; the layout is iff::AIFFCommon's.
  comm.channels = fields.s16be(iff::kChannelsOffset);
  comm.frames = fields.u32be(iff::kFramesOffset);
  comm.depth = fields.s16be(iff::kSampleSizeOffset);
  comm.rate = fields.bytes(iff::kSampleRateOffset, iff::kSampleRateSize);
  if (fields.length() > kCOMMPlainSize) {
    comm.compressionType = fields.code(iff::kCompressionTypeOffset);
    comm.nameCount = fields.u8(iff::kCompressionNameOffset);  // the name's count byte, then its text
    comm.name = fields.upTo(iff::kCompressionNameOffset + 1, comm.nameCount);
  }
  return comm;
}

// The bytes of one sample of ENCODING at DEPTH bits; none for an encoding
// whose packets vary (the compressed ones) or a depth that tells nothing.
std::optional<uint64_t> sampleBytes(uint32_t encoding, int16_t depth)
{
  const aiff::Compression* compression = aiff::findCompression(encoding);
  if (compression == nullptr || compression->blockBytes != 0)
    return std::nullopt;
  if (compression->sampleBytes != 0)
    return compression->sampleBytes;
  if (depth <= 0)
    return std::nullopt;
  return (static_cast<uint64_t>(depth) + 7) / 8;
}

// The facts a COMM chunk tells; only the first is read, a second one being a
// duplicate finding. A field the chunk does not hold, or a channel count or
// sample size that is not positive, tells nothing. A COMM without a
// compression type is plain AIFF's, whose encoding is 'NONE'.
void recordSoundFormat(AudioFacts& audio, const CommonFields& comm, const ChunkFieldReader& fields)
{
  if (comm.channels > 0)
    audio.channels = static_cast<uint32_t>(comm.channels);
  if (fields.holds(iff::kFramesOffset, 4))
    audio.frames = comm.frames;
  if (comm.depth > 0)
    audio.bitsPerSample = static_cast<uint32_t>(comm.depth);
  if (comm.rate.size() == iff::kSampleRateSize)
    audio.sampleRate = QORDoubleFromExtended80(comm.rate.data());
  if (!comm.compressionType)
    audio.encoding = aiff::kNone;
  else if (fields.holds(iff::kCompressionTypeOffset, 4))
    audio.encoding = *comm.compressionType;
  if (audio.encoding) {
    const aiff::Compression* compression = aiff::findCompression(*audio.encoding);
    audio.sampleKind = compression != nullptr ? compression->kind : SampleKind::other;
    audio.byteOrder = compression != nullptr ? compression->order : ByteOrder::big;
  }
  if (!audio.encoding || !audio.channels)
    return;
  if (const std::optional<uint64_t> bytes = sampleBytes(*audio.encoding, comm.depth))
    audio.blockAlignment = *audio.channels * *bytes;
}

}  // namespace

// -- What the readers share

// NAME, AUTH, "(c) " and ANNO: the whole chunk is the text. Only what the
// row shows is read.
std::shared_ptr<ChartEntry> AIFFDoctor::entryForTextChunk(const ChunkKind& kind, std::string_view itemKey,
                                                          uint64_t length)
{
  if (auto finding = chunkFinding(kind, length))
    return finding;
  auto entry = chunkEntry(kind, length);
  ChunkFieldReader fields = fieldsOf(length);
  const std::vector<uint8_t> text = fields.upTo(0, kChunkPreviewLength);  // 0: text
  entry->addContentItem(localized(itemKey), ChartEntry::hexStringForData(text), displayText(text), false);
  return entry;
}

// MIDI and AESD: undecoded data, of which the row shows the first bytes.
std::shared_ptr<ChartEntry> AIFFDoctor::entryForDataChunk(const ChunkKind& kind, std::string_view itemKey,
                                                          uint64_t length)
{
  if (auto finding = chunkFinding(kind, length))
    return finding;
  auto entry = chunkEntry(kind, length);
  ChunkFieldReader fields = fieldsOf(length);
  entry->addGenericDataItem(localized(itemKey), fields.upTo(0, kChunkPreviewLength));  // 0: data
  return entry;
}

// The audio's bytes, from the first SSND chunk only, even one that runs past
// the end of the file: they start after the offset and block size fields
// and the offset the first field gives, and end with the chunk's data or
// the file. Leaves the patient where it was, at the chunk's first data byte.
void AIFFDoctor::recordSoundBytes(uint64_t length)
{
  if (soundBytesRecorded_)
    return;
  soundBytesRecorded_ = true;
  const uint64_t start = patientPosition();
  const uint64_t fileLength = patient()->length();
  const uint64_t end = start + std::min(length, fileLength - std::min(start, fileLength));
  ChunkFieldReader fields = fieldsOf(end - start);
  if (!fields.holds(0, 4))
    return;
  const uint64_t audioStart = start + 8 + fields.u32be(0);  // 0: offset; 8: sound data
  facts().audioOffset = audioStart;
  facts().audioLength = end > audioStart ? end - audioStart : 0;
  patient()->setPosition(start);
}

// -- The readers

std::shared_ptr<ChartEntry> AIFFDoctor::entryForFVERChunkWithLength(uint64_t length)
{
  if (auto finding = chunkFinding(kFVER, length))
    return finding;
  auto entry = chunkEntry(kFVER, length);
  ChunkFieldReader fields = fieldsOf(length);
  const uint32_t timestamp = fields.u32be(0);  // 0: format version timestamp
  entry->addContentItemWithUnsignedIntValue(localized("AIFFDoctor_FVERChunk_contentItem_timestamp"), timestamp, false);
  noteFieldsPastEnd(*entry, fields);
  return entry;
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForCOMMChunkWithLength(uint64_t length)
{
  // Some writers leave bytes after the fields (a long compression name's
  // slack, say): the fields still decode, so the chunk is read as usual and
  // a note says so.
  ChunkKind lenient = kCOMM;
  lenient.sizes = ChunkSizeRange::atLeast(kCOMM.sizes.minimum);
  if (auto finding = chunkFinding(lenient, length))
    return finding;
  if (length > kCOMM.sizes.maximum)
    appendAfterNextEntry(makeNote("AIFFDoctor_note_longCOMM_title",
                                  localizedFormat("AIFFDoctor_note_longCOMM_description", length, kCOMM.sizes.maximum)));
  auto entry = chunkEntry(kCOMM, length);
  ChunkFieldReader fields = fieldsOf(length);
  const CommonFields comm = readCommonFields(fields);
  recordSoundFormat(facts(), comm, fields);
  if (fields.holds(iff::kFramesOffset, 4))
    commFramesPosition_ = fields.start() + iff::kFramesOffset;
  if (metChunk(fourCharCode("SSND")))
    appendAfterNextEntry(formatAfterAudioFinding(*this, "COMM"));

  const bool noChannels = comm.channels <= 0;
  entry->addContentItemWithShortValue(localized("AIFFDoctor_COMMChunk_contentItem_channels"), comm.channels,
                                      noChannels);
  if (noChannels)
    flag(*entry, "AIFFDoctor_COMMChunk_contentItem_channels_error_noChannels", ChartEntryLevelError);
  entry->addContentItemWithUnsignedIntValue(localized("AIFFDoctor_COMMChunk_contentItem_frames"), comm.frames, false);
  const bool badDepth = !sampleSizeIsValid(comm.depth, comm.compressionType);
  entry->addContentItemWithShortValue(localized("AIFFDoctor_COMMChunk_contentItem_depth"), comm.depth, badDepth);
  if (badDepth)
    flag(*entry, "AIFFDoctor_COMMChunk_contentItem_depth_error_outOfRange", ChartEntryLevelError);
  std::vector<uint8_t> rate = comm.rate;
  rate.resize(10, 0);  // a rate past the end of the chunk reads as 0
  entry->addContentItem(localized("AIFFDoctor_COMMChunk_contentItem_sampleRate"),
                        ChartEntry::hexStringForBytes(rate.data(), rate.size()),
                        fmt::format("{:f}", QORDoubleFromExtended80(rate.data())), false);
  if (comm.compressionType) {
    entry->addContentItem(localized("AIFFDoctor_COMMChunk_contentItem_compressionType"),
                          ChartEntry::hexStringForIntValue(static_cast<int32_t>(*comm.compressionType)),
                          escapedCode(*comm.compressionType), false);
    // The count byte may claim more text than the chunk holds.
    const bool nameRunsPastChunk = comm.name.size() < comm.nameCount;
    entry->addContentItem(localized("AIFFDoctor_COMMChunk_contentItem_compressionName"),
                          ChartEntry::hexStringForData(comm.name), compressionNameText(comm.name),
                          nameRunsPastChunk || fields.fellShort());
    if (nameRunsPastChunk)
      flagWithNote(*entry,
                   localizedFormat("AIFFDoctor_COMMChunk_contentItem_compressionName_error_pastChunk", comm.nameCount,
                                   comm.name.size()),
                   ChartEntryLevelWarning);
  }
  noteFieldsPastEnd(*entry, fields);
  return entry;
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForSSNDChunkWithLength(uint64_t length)
{
  recordSoundBytes(length);
  const bool emptyRecording = length == 8 && followedByAChunkOrTheEnd(8);
  if (auto finding = chunkFinding(kSSND, length))
    return finding;
  auto entry = chunkEntry(kSSND, length);
  ChunkFieldReader fields = fieldsOf(length);
  const uint32_t offset = fields.u32be(0);                                     // 0: offset of the first sample
  const uint32_t blockSize = fields.u32be(4);                                  // 4: alignment block size
  const std::vector<uint8_t> soundData = fields.upTo(8, kChunkPreviewLength);  // 8: sound data, first bytes

  const bool badOffset = offset > length;
  entry->addContentItemWithUnsignedIntValue(localized("AIFFDoctor_SSNDChunk_contentItem_offset"), offset, badOffset);
  if (badOffset) {
    flag(*entry, "AIFFDoctor_COMMChunk_contentItem_offset_error_outOfRange", ChartEntryLevelWarning);
    appendSSNDOffsetFinding(fields.start(), offset, length);
  }
  const bool badBlockSize = blockSize > length;
  entry->addContentItemWithUnsignedIntValue(localized("AIFFDoctor_SSNDChunk_contentItem_blockSize"), blockSize,
                                            badBlockSize);
  if (badBlockSize)
    flag(*entry, "AIFFDoctor_COMMChunk_contentItem_blockSize_error_outOfRange", ChartEntryLevelWarning);
  entry->addGenericDataItem(localized("AIFFDoctor_SSNDChunk_contentItem_soundData"), soundData);
  noteFieldsPastEnd(*entry, fields);
  // Offset and block size alone: an empty recording, worth a word.
  if (emptyRecording)
    appendAfterNextEntry(makeNote("Doctor_note_noAudioFrames_title", localized("Doctor_note_noAudioFrames_description")));
  return entry;
}

// An offset past the chunk, where the bytes after the offset and block size
// fields hold exactly the frames COMM gives: the offset is wrong, not the
// sound, and writing 0 there gives the frames back to readers.
void AIFFDoctor::appendSSNDOffsetFinding(uint64_t start, uint32_t offset, uint64_t length)
{
  const AudioFacts& audio = facts();
  const uint64_t fileLength = patient()->length();
  const uint64_t held = std::min(length, fileLength - std::min(start, fileLength));
  if (held < 8 || !audio.frames || !audio.blockAlignment || *audio.blockAlignment == 0 ||
      (held - 8) / *audio.blockAlignment != *audio.frames)
    return;
  auto finding = makeFinding("AIFFDoctor_error_SSNDOffsetPastChunk_title",
                             localizedFormat("AIFFDoctor_error_SSNDOffsetPastChunk_description", offset, length,
                                             *audio.frames),
                             ChartEntryLevelWarning);
  finding->setIndented(true);
  auto treatment = makeTreatment("AIFFDoctor_treatment_SSNDOffset_name", "AIFFDoctor_treatment_SSNDOffset_description",
                                 TreatmentPrognosisGood);
  addPatch(*treatment, start, bigEndianBytes(0));  // 0: offset
  addTreatment(treatment, *finding);
  appendAfterNextEntry(finding);
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForINSTChunkWithLength(uint64_t length)
{
  if (auto finding = chunkFinding(kINST, length))
    return finding;
  auto entry = chunkEntry(kINST, length);
  ChunkFieldReader fields = fieldsOf(length);
  const int8_t baseNote = fields.s8(0);               // 0: base note, MIDI 0 to 127
  const int8_t detune = fields.s8(1);                 // 1: detune in cents, -50 to 50
  const int8_t lowNote = fields.s8(2);                // 2: lowest note
  const int8_t highNote = fields.s8(3);               // 3: highest note
  const int8_t lowVelocity = fields.s8(4);            // 4: lowest velocity
  const int8_t highVelocity = fields.s8(5);           // 5: highest velocity
  const int16_t gain = fields.s16be(6);               // 6: gain in dB
  const uint16_t sustainLoopMode = fields.u16be(8);   // 8: sustain loop: play mode
  const int16_t sustainLoopStart = fields.s16be(10);  // 10: sustain loop: start marker ID
  const int16_t sustainLoopEnd = fields.s16be(12);    // 12: sustain loop: end marker ID
  const uint16_t releaseLoopMode = fields.u16be(14);  // 14: release loop: play mode
  const int16_t releaseLoopStart = fields.s16be(16);  // 16: release loop: start marker ID
  const int16_t releaseLoopEnd = fields.s16be(18);    // 18: release loop: end marker ID

  const auto noteItem = [&](const char* key, const char* errorKey, int8_t value, bool bad) {
    entry->addContentItemWithCharValue(localized(key), value, bad);
    if (bad)
      flag(*entry, errorKey, ChartEntryLevelWarning);
  };
  // Play modes: 0 no looping, 1 forward, 2 forward and backward.
  const auto loopModeItem = [&](const char* key, const char* errorKey, uint16_t mode) {
    const bool bad = mode > 2;
    entry->addContentItemWithShortValue(localized(key), static_cast<int16_t>(mode), bad);
    if (bad)
      flag(*entry, errorKey, ChartEntryLevelWarning);
  };
  // A loop point names its marker; the marker's position is added after the walk.
  const auto markerItem = [&](const char* key, int16_t marker) {
    if (marker != 0)
      metadata().markerReferences.push_back({entry, entry->contents().size(), marker, true});
    entry->addContentItemWithShortValue(localized(key), marker, false);
    requestMarker(marker);
  };
  noteItem("AIFFDoctor_INSTChunk_contentItem_baseNote", "AIFFDoctor_INSTChunk_contentItem_baseNote_error_outOfRange",
           baseNote, baseNote < 0);
  noteItem("AIFFDoctor_INSTChunk_contentItem_detune", "AIFFDoctor_INSTChunk_contentItem_detune_error_outOfRange",
           detune, detune < -50 || detune > 50);
  noteItem("AIFFDoctor_INSTChunk_contentItem_lowNote", "AIFFDoctor_INSTChunk_contentItem_lowNote_error_outOfRange",
           lowNote, lowNote < 0);
  noteItem("AIFFDoctor_INSTChunk_contentItem_highNote", "AIFFDoctor_INSTChunk_contentItem_highNote_error_outOfRange",
           highNote, highNote < 0);
  noteItem("AIFFDoctor_INSTChunk_contentItem_lowVelocity",
           "AIFFDoctor_INSTChunk_contentItem_lowVelocity_error_outOfRange", lowVelocity, lowVelocity < 0);
  noteItem("AIFFDoctor_INSTChunk_contentItem_highVelocity",
           "AIFFDoctor_INSTChunk_contentItem_highVelocity_error_outOfRange", highVelocity, highVelocity < 0);
  entry->addContentItemWithShortValue(localized("AIFFDoctor_INSTChunk_contentItem_gain"), gain, false);
  loopModeItem("AIFFDoctor_INSTChunk_contentItem_sustainLoopMode",
               "AIFFDoctor_INSTChunk_contentItem_sustainLoopMode_error_outOfRange", sustainLoopMode);
  markerItem("AIFFDoctor_INSTChunk_contentItem_sustainLoopStartMarkerID", sustainLoopStart);
  markerItem("AIFFDoctor_INSTChunk_contentItem_sustainLoopEndMarkerID", sustainLoopEnd);
  loopModeItem("AIFFDoctor_INSTChunk_contentItem_releaseLoopMode",
               "AIFFDoctor_INSTChunk_contentItem_releaseLoopMode_error_outOfRange", releaseLoopMode);
  markerItem("AIFFDoctor_INSTChunk_contentItem_releaseLoopStartMarkerID", releaseLoopStart);
  markerItem("AIFFDoctor_INSTChunk_contentItem_releaseLoopEndMarkerID", releaseLoopEnd);
  noteFieldsPastEnd(*entry, fields);
  return entry;
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForMARKChunkWithLength(uint64_t length)
{
  if (auto finding = chunkFinding(kMARK, length))
    return finding;
  auto entry = chunkEntry(kMARK, length);
  const uint64_t start = patientPosition();  // the names are read by their place in the file
  ChunkFieldReader fields = fieldsOf(length);
  const uint16_t count = fields.u16be(0);  // 0: number of markers, then the markers back to back from 2
  struct Marker {
    int16_t id;
    uint32_t position;
    DoctorPascalString name;
  };
  // Only the markers that lie wholly inside the chunk are read; each takes at
  // least 8 bytes, so the chunk bounds the list as well as the count does.
  // All of them (at most 65535) are walked, for their IDs; the first
  // kMostRecordsShown are kept for their rows.
  std::vector<Marker> markers;
  uint64_t held = 0;
  uint64_t at = 2;
  while (held < count && fields.bytesFrom(at) >= 6) {
    const int16_t id = fields.s16be(at);            // +0: marker ID
    const uint32_t position = fields.u32be(at + 2);  // +2: position in sample frames
    std::optional<DoctorPascalString> name =        // +6: name, a Pascal string
        DoctorPascalString::initFromPatient(*patient(), start + at + 6, start + length);
    if (!name)
      break;
    at += 6 + name->storedLength();
    ++held;
    existingMarkers_.push_back(id);
    metadata().markerPositions.emplace(id, position);
    if (markers.size() < kMostRecordsShown)
      markers.push_back({id, position, std::move(*name)});
  }

  const bool tooMany = held < count;
  entry->addContentItemWithShortValue(localized("AIFFDoctor_MARKChunk_contentItem_numberOfMarkers"),
                                      static_cast<int16_t>(count), tooMany);
  if (tooMany)
    flagWithNote(*entry, localizedFormat("AIFFDoctor_MARKChunk_contentItem_numberOfMarkers_error_tooMany", count, held),
                 ChartEntryLevelWarning);
  uint32_t index = 0;
  RecordPositions positions{"MARK", {}};
  for (const Marker& marker : markers) {
    ++index;
    entry->addContentItemWithShortValue(localizedFormat("AIFFDoctor_MARKChunk_contentItem_markerID", index), marker.id,
                                        false);
    // A position in frames, with its time once the walk has met COMM.
    entry->addContentItem(localizedFormat("AIFFDoctor_MARKChunk_contentItem_markerPosition", index),
                          ChartEntry::hexStringForIntValue(static_cast<int32_t>(marker.position)),
                          positionValue(entry, marker.position), false);
    positions.frames.push_back(marker.position);
    entry->addContentItem(localizedFormat("AIFFDoctor_MARKChunk_contentItem_markerName", index),
                          marker.name.hexString(), htmlEscape(marker.name.string().value_or("")),
                          !marker.name.isValid());
    if (!marker.name.padIsValid())
      flag(*entry, "AIFFDoctor_MARKChunk_contentItem_markerName_error_badPad", ChartEntryLevelError);
    else if (!marker.name.stringIsValid())
      flag(*entry, "AIFFDoctor_MARKChunk_contentItem_markerName_error_badName", ChartEntryLevelWarning);
  }
  metadata().recordPositions.push_back(std::move(positions));
  addRecordsLeftOutRow(*entry, held - markers.size());
  noteFieldsPastEnd(*entry, fields);
  return entry;
}

// The two APPL keys carry the MARK prefix.
std::shared_ptr<ChartEntry> AIFFDoctor::entryForAPPLChunkWithLength(uint64_t length)
{
  if (auto finding = chunkFinding(kAPPL, length))
    return finding;
  auto entry = chunkEntry(kAPPL, length);
  ChunkFieldReader fields = fieldsOf(length);
  const uint32_t signature = fields.code(0);                              // 0: application signature
  const std::vector<uint8_t> data = fields.upTo(4, kChunkPreviewLength);  // 4: application data, first bytes
  entry->addContentItem(localized("AIFFDoctor_MARKChunk_contentItem_signature"),
                        ChartEntry::hexStringForIntValue(static_cast<int32_t>(signature)), escapedCode(signature),
                        false);
  entry->addGenericDataItem(localized("AIFFDoctor_MARKChunk_contentItem_data"), data);
  noteFieldsPastEnd(*entry, fields);
  return entry;
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForCOMTChunkWithLength(uint64_t length)
{
  if (auto finding = chunkFinding(kCOMT, length))
    return finding;
  auto entry = chunkEntry(kCOMT, length);
  ChunkFieldReader fields = fieldsOf(length);
  const uint16_t count = fields.u16be(0);  // 0: number of comments, then the comments back to back from 2
  struct Comment {
    uint32_t timestamp;
    int16_t marker;
    uint16_t length;
    std::vector<uint8_t> shownText;  // the bytes the row shows
    bool unprintable;
    bool padIsValid;
  };
  // Only the comments that lie wholly inside the chunk are read; each takes
  // at least 8 bytes, so the chunk bounds the list as well as the count does.
  // All of them (at most 65535) are walked, for the markers they name; the
  // text of those past the first kMostRecordsShown is skipped unread.
  std::vector<Comment> comments;
  uint64_t held = 0;
  uint64_t at = 2;
  while (held < count && fields.bytesFrom(at) >= 8) {
    Comment comment{};
    comment.timestamp = fields.u32be(at);   // +0: timestamp
    comment.marker = fields.s16be(at + 4);  // +4: marker ID, 0 for none
    comment.length = fields.u16be(at + 6);  // +6: text length c
    const uint64_t text = at + 8;           // +8: c bytes of text
    if (comment.length > fields.bytesFrom(text))
      break;
    ++held;
    requestMarker(comment.marker);
    // +8 + c: a pad byte after text of odd length. When the text ends the
    // chunk, the chunk's own pad byte follows it, which the length check
    // found to be 0.
    const uint64_t pad = text + comment.length;
    const bool hasPad = comment.length % 2 == 1 && fields.bytesFrom(pad) > 0;
    at = pad + (hasPad ? 1 : 0);
    if (comments.size() == kMostRecordsShown)
      continue;  // text and pad byte skipped unread
    std::vector<uint8_t> bytes = fields.bytes(text, comment.length);
    comment.unprintable = containsUnprintableCharacters(bytes);
    bytes.resize(std::min<size_t>(bytes.size(), kChunkPreviewLength));
    comment.shownText = std::move(bytes);
    comment.padIsValid = !hasPad || fields.u8(pad) == 0;
    comments.push_back(std::move(comment));
  }

  const bool tooMany = held < count;
  entry->addContentItemWithShortValue(localized("AIFFDoctor_COMTChunk_contentItem_numberOfComments"),
                                      static_cast<int16_t>(count), tooMany);
  if (tooMany)
    flagWithNote(*entry,
                 localizedFormat("AIFFDoctor_COMTChunk_contentItem_numberOfComments_error_tooMany", count, held),
                 ChartEntryLevelWarning);
  uint32_t index = 0;
  for (const Comment& comment : comments) {
    ++index;
    entry->addContentItem(localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentTimestamp", index),
                          ChartEntry::hexStringForIntValue(static_cast<int32_t>(comment.timestamp)),
                          fmt::format("{} ({})", comment.timestamp, dateSince1904(comment.timestamp)), false);
    if (comment.marker != 0)
      metadata().markerReferences.push_back({entry, entry->contents().size(), comment.marker, false});
    entry->addContentItemWithShortValue(localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentMarkerID", index),
                                        comment.marker, false);
    entry->addContentItemWithShortValue(localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentLength", index),
                                        static_cast<int16_t>(comment.length), false);
    entry->addContentItem(localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentText", index),
                          ChartEntry::hexStringForData(comment.shownText), displayText(comment.shownText),
                          !comment.padIsValid || comment.unprintable);
    // The unprintable-text note is the one of marker names.
    if (!comment.padIsValid)
      flag(*entry, "AIFFDoctor_COMTChunk_contentItem_commentText_error_badPad", ChartEntryLevelError);
    else if (comment.unprintable)
      flag(*entry, "AIFFDoctor_MARKChunk_contentItem_markerName_error_badName", ChartEntryLevelWarning);
  }
  addRecordsLeftOutRow(*entry, held - comments.size());
  noteFieldsPastEnd(*entry, fields);
  return entry;
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForNAMEChunkWithLength(uint64_t length)
{
  return entryForTextChunk(kNAME, "AIFFDoctor_NAMEChunk_contentItem_text", length);
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForAUTHChunkWithLength(uint64_t length)
{
  return entryForTextChunk(kAUTH, "AIFFDoctor_AUTHChunk_contentItem_text", length);
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForCOPYChunkWithLength(uint64_t length)
{
  return entryForTextChunk(kCOPY, "AIFFDoctor_COPYChunk_contentItem_text", length);
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForANNOChunkWithLength(uint64_t length)
{
  return entryForTextChunk(kANNO, "AIFFDoctor_ANNOChunk_contentItem_text", length);
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForMIDIChunkWithLength(uint64_t length)
{
  return entryForDataChunk(kMIDI, "AIFFDoctor_MIDIChunk_contentItem_data", length);
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForAESDChunkWithLength(uint64_t length)
{
  return entryForDataChunk(kAESD, "AIFFDoctor_AESDChunk_contentItem_data", length);
}

}  // namespace auscult
