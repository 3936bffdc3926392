// The chunk readers of the AIFF doctor, one per AIFF and AIFF-C chunk kind.
// Every integer in these chunks is big-endian.
#include "doctors/AIFFDoctor.h"

#include "containers/AIFFChunkKinds.h"

#include "chart/Html.h"
#include "doctors/ChunkRecordCap.h"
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
constexpr uint64_t kCOMMPlainSize = 18;
// A text row shows 16 characters, then "..." when there are more.
constexpr size_t kShownTextCharacters = 16;

// Reads the fields of one chunk in file order, big-endian, never past the
// chunk's data. A fixed-width field that does not fit is left at 0, and so is
// every field after it: the chunk then fell short of its fields.
class ChunkFields {
public:
  // The data fits the file (the length check said so): START + LENGTH never wraps.
  ChunkFields(QORFileReader& patient, uint64_t start, uint64_t length)
      : patient_(patient), position_(start), end_(start + length)
  {
  }

  uint64_t position() const { return position_; }
  uint64_t end() const { return end_; }
  uint64_t remaining() const { return end_ - position_; }
  bool fellShort() const { return fellShort_; }

  uint8_t u8()
  {
    uint8_t value = 0;
    if (claim(1))
      patient_.getCharValue(value);
    return value;
  }
  int8_t s8() { return static_cast<int8_t>(u8()); }
  uint16_t u16()
  {
    uint16_t value = 0;
    if (claim(2))
      patient_.getShortValue(value);
    return static_cast<uint16_t>(value >> 8 | value << 8);  // read little-endian, stored big-endian
  }
  int16_t s16() { return static_cast<int16_t>(u16()); }
  uint32_t u32()
  {
    uint32_t value = 0;
    if (claim(4))
      patient_.getIntValue(value);
    return (value >> 24) | ((value >> 8) & 0x0000FF00) | ((value << 8) & 0x00FF0000) | (value << 24);
  }
  // COUNT bytes, or none when they do not fit.
  std::vector<uint8_t> bytes(uint64_t count)
  {
    std::vector<uint8_t> data;
    if (claim(count))
      patient_.getData(data, count);
    return data;
  }
  // The first bytes of what is left, at most COUNT, for rows that show a
  // few; the rest is not read.
  std::vector<uint8_t> upTo(uint64_t count) { return bytes(std::min(count, remaining())); }
  void skip(uint64_t count) { position_ += std::min(count, remaining()); }

private:
  bool claim(uint64_t width)
  {
    if (width > remaining()) {
      fellShort_ = true;
      position_ = end_;
      return false;
    }
    patient_.setPosition(position_);
    position_ += width;
    return true;
  }

  QORFileReader& patient_;
  uint64_t position_;
  uint64_t end_;
  bool fellShort_ = false;
};

// A finding raises an entry's level and never lowers it: a Warning after an
// Error leaves the Error.
void raiseLevel(ChartEntry& entry, uint32_t level)
{
  entry.setLevel(std::max(entry.level(), level));
}

void noteFieldsPastEnd(ChartEntry& entry, const ChunkFields& fields)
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

}  // namespace

// -- What the readers share

std::shared_ptr<ChartEntry> AIFFDoctor::chunkFinding(const ChunkKind& kind, uint64_t length)
{
  if (kind.onceOnly && hasEntryForChunk(kind.code))
    return entryForDuplicateChunk(kind.code);
  return lengthErrorForChunk(kind.name, length, kind.sizes);
}

namespace {

std::shared_ptr<ChunkChartEntry> entryForKind(const ChunkKind& kind, uint64_t length)
{
  auto entry = ChunkChartEntry::entryWithChunkName(kind.code, length);
  entry->setChunkTitle(localized(kind.titleKey));
  entry->setUsage(localized(kind.usageKey));
  entry->setDescription(localized(kind.descriptionKey));
  return entry;
}

}  // namespace

// NAME, AUTH, "(c) " and ANNO: the whole chunk is the text. Only what the
// row shows is read.
std::shared_ptr<ChartEntry> AIFFDoctor::entryForTextChunk(const ChunkKind& kind, std::string_view itemKey,
                                                          uint64_t length)
{
  if (auto finding = chunkFinding(kind, length))
    return finding;
  auto entry = entryForKind(kind, length);
  ChunkFields fields(*patient(), patientPosition(), length);
  const std::vector<uint8_t> text = fields.upTo(kChunkPreviewLength);  // 0: text
  entry->addContentItem(localized(itemKey), ChartEntry::hexStringForData(text), displayText(text), false);
  return entry;
}

// MIDI and AESD: undecoded data, of which the row shows the first bytes.
std::shared_ptr<ChartEntry> AIFFDoctor::entryForDataChunk(const ChunkKind& kind, std::string_view itemKey,
                                                          uint64_t length)
{
  if (auto finding = chunkFinding(kind, length))
    return finding;
  auto entry = entryForKind(kind, length);
  ChunkFields fields(*patient(), patientPosition(), length);
  entry->addGenericDataItem(localized(itemKey), fields.upTo(kChunkPreviewLength));  // 0: data
  return entry;
}

// -- The readers

std::shared_ptr<ChartEntry> AIFFDoctor::entryForFVERChunkWithLength(uint64_t length)
{
  if (auto finding = chunkFinding(kFVER, length))
    return finding;
  auto entry = entryForKind(kFVER, length);
  ChunkFields fields(*patient(), patientPosition(), length);
  const uint32_t timestamp = fields.u32();  // 0: format version timestamp
  entry->addContentItemWithUnsignedIntValue(localized("AIFFDoctor_FVERChunk_contentItem_timestamp"), timestamp, false);
  noteFieldsPastEnd(*entry, fields);
  return entry;
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForCOMMChunkWithLength(uint64_t length)
{
  // 18 bytes of plain AIFF fields, up to 278 with AIFF-C's compression type
  // and a compression name of 255 characters.
  if (auto finding = chunkFinding(kCOMM, length))
    return finding;
  auto entry = entryForKind(kCOMM, length);
  ChunkFields fields(*patient(), patientPosition(), length);
  const int16_t channels = fields.s16();            // 0: number of channels
  const uint32_t frames = fields.u32();             // 2: number of sample frames
  const int16_t depth = fields.s16();               // 6: sample size in bits
  std::vector<uint8_t> rate = fields.bytes(10);     // 8: sample rate, 80-bit extended float
  std::optional<uint32_t> compressionType;          // AIFF-C only, from 19 bytes on:
  uint8_t nameCount = 0;
  std::vector<uint8_t> name;
  if (length > kCOMMPlainSize) {
    compressionType = fields.u32();                 // 18: compression type
    nameCount = fields.u8();                        // 22: compression name, count byte
    name = fields.upTo(nameCount);                  // 23: its text, as much of it as the chunk holds
  }
  rate.resize(10, 0);  // a rate past the end of the chunk reads as 0
  // The count byte may claim more text than the chunk holds.
  const bool nameRunsPastChunk = name.size() < nameCount;

  const bool noChannels = channels <= 0;
  entry->addContentItemWithShortValue(localized("AIFFDoctor_COMMChunk_contentItem_channels"), channels, noChannels);
  if (noChannels)
    flag(*entry, "AIFFDoctor_COMMChunk_contentItem_channels_error_noChannels", ChartEntryLevelError);
  entry->addContentItemWithUnsignedIntValue(localized("AIFFDoctor_COMMChunk_contentItem_frames"), frames, false);
  const bool badDepth = !sampleSizeIsValid(depth, compressionType);
  entry->addContentItemWithShortValue(localized("AIFFDoctor_COMMChunk_contentItem_depth"), depth, badDepth);
  if (badDepth)
    flag(*entry, "AIFFDoctor_COMMChunk_contentItem_depth_error_outOfRange", ChartEntryLevelError);
  entry->addContentItem(localized("AIFFDoctor_COMMChunk_contentItem_sampleRate"),
                        ChartEntry::hexStringForBytes(rate.data(), rate.size()),
                        fmt::format("{:f}", QORDoubleFromExtended80(rate.data())), false);
  if (compressionType) {
    entry->addContentItem(localized("AIFFDoctor_COMMChunk_contentItem_compressionType"),
                          ChartEntry::hexStringForIntValue(static_cast<int32_t>(*compressionType)),
                          escapedCode(*compressionType), false);
    entry->addContentItem(localized("AIFFDoctor_COMMChunk_contentItem_compressionName"),
                          ChartEntry::hexStringForData(name), compressionNameText(name),
                          nameRunsPastChunk || fields.fellShort());
    if (nameRunsPastChunk) {
      entry->addError(localizedFormat("AIFFDoctor_COMMChunk_contentItem_compressionName_error_pastChunk", nameCount,
                                      name.size()));
      raiseLevel(*entry, ChartEntryLevelWarning);
    }
  }
  noteFieldsPastEnd(*entry, fields);
  return entry;
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForSSNDChunkWithLength(uint64_t length)
{
  if (auto finding = chunkFinding(kSSND, length))
    return finding;
  auto entry = entryForKind(kSSND, length);
  ChunkFields fields(*patient(), patientPosition(), length);
  const uint32_t offset = fields.u32();                               // 0: offset of the first sample
  const uint32_t blockSize = fields.u32();                            // 4: alignment block size
  const std::vector<uint8_t> soundData = fields.upTo(kChunkPreviewLength);  // 8: sound data, first bytes

  const bool badOffset = offset > length;
  entry->addContentItemWithUnsignedIntValue(localized("AIFFDoctor_SSNDChunk_contentItem_offset"), offset, badOffset);
  if (badOffset)
    flag(*entry, "AIFFDoctor_COMMChunk_contentItem_offset_error_outOfRange", ChartEntryLevelWarning);
  const bool badBlockSize = blockSize > length;
  entry->addContentItemWithUnsignedIntValue(localized("AIFFDoctor_SSNDChunk_contentItem_blockSize"), blockSize,
                                            badBlockSize);
  if (badBlockSize)
    flag(*entry, "AIFFDoctor_COMMChunk_contentItem_blockSize_error_outOfRange", ChartEntryLevelWarning);
  entry->addGenericDataItem(localized("AIFFDoctor_SSNDChunk_contentItem_soundData"), soundData);
  noteFieldsPastEnd(*entry, fields);
  return entry;
}

std::shared_ptr<ChartEntry> AIFFDoctor::entryForINSTChunkWithLength(uint64_t length)
{
  if (auto finding = chunkFinding(kINST, length))
    return finding;
  auto entry = entryForKind(kINST, length);
  ChunkFields fields(*patient(), patientPosition(), length);
  const int8_t baseNote = fields.s8();                  // 0: base note, MIDI 0 to 127
  const int8_t detune = fields.s8();                    // 1: detune in cents, -50 to 50
  const int8_t lowNote = fields.s8();                   // 2: lowest note
  const int8_t highNote = fields.s8();                  // 3: highest note
  const int8_t lowVelocity = fields.s8();               // 4: lowest velocity
  const int8_t highVelocity = fields.s8();              // 5: highest velocity
  const int16_t gain = fields.s16();                    // 6: gain in dB
  const uint16_t sustainLoopMode = fields.u16();        // 8: sustain loop: play mode
  const int16_t sustainLoopStart = fields.s16();        // 10: sustain loop: start marker ID
  const int16_t sustainLoopEnd = fields.s16();          // 12: sustain loop: end marker ID
  const uint16_t releaseLoopMode = fields.u16();        // 14: release loop: play mode
  const int16_t releaseLoopStart = fields.s16();        // 16: release loop: start marker ID
  const int16_t releaseLoopEnd = fields.s16();          // 18: release loop: end marker ID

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
  const auto markerItem = [&](const char* key, int16_t marker) {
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
  auto entry = entryForKind(kMARK, length);
  ChunkFields fields(*patient(), patientPosition(), length);
  const uint16_t count = fields.u16();  // 0: number of markers, then the markers back to back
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
  while (held < count && fields.remaining() >= 6) {
    const int16_t id = fields.s16();        // +0: marker ID
    const uint32_t position = fields.u32();  // +2: position in sample frames
    std::optional<DoctorPascalString> name =  // +6: name, a Pascal string
        DoctorPascalString::initFromPatient(*patient(), fields.position(), fields.end());
    if (!name)
      break;
    fields.skip(name->storedLength());
    ++held;
    existingMarkers_.push_back(id);
    if (markers.size() < kMostRecordsShown)
      markers.push_back({id, position, std::move(*name)});
  }

  const bool tooMany = held < count;
  entry->addContentItemWithShortValue(localized("AIFFDoctor_MARKChunk_contentItem_numberOfMarkers"),
                                      static_cast<int16_t>(count), tooMany);
  if (tooMany) {
    entry->addError(
        localizedFormat("AIFFDoctor_MARKChunk_contentItem_numberOfMarkers_error_tooMany", count, held));
    raiseLevel(*entry, ChartEntryLevelWarning);
  }
  uint32_t index = 0;
  for (const Marker& marker : markers) {
    ++index;
    entry->addContentItemWithShortValue(localizedFormat("AIFFDoctor_MARKChunk_contentItem_markerID", index), marker.id,
                                        false);
    entry->addContentItemWithUnsignedIntValue(localizedFormat("AIFFDoctor_MARKChunk_contentItem_markerPosition", index),
                                              marker.position, false);
    entry->addContentItem(localizedFormat("AIFFDoctor_MARKChunk_contentItem_markerName", index),
                          marker.name.hexString(), htmlEscape(marker.name.string().value_or("")),
                          !marker.name.isValid());
    if (!marker.name.padIsValid())
      flag(*entry, "AIFFDoctor_MARKChunk_contentItem_markerName_error_badPad", ChartEntryLevelError);
    else if (!marker.name.stringIsValid())
      flag(*entry, "AIFFDoctor_MARKChunk_contentItem_markerName_error_badName", ChartEntryLevelWarning);
  }
  addRecordsLeftOutRow(*entry, held - markers.size());
  noteFieldsPastEnd(*entry, fields);
  return entry;
}

// The two APPL keys carry the MARK prefix.
std::shared_ptr<ChartEntry> AIFFDoctor::entryForAPPLChunkWithLength(uint64_t length)
{
  if (auto finding = chunkFinding(kAPPL, length))
    return finding;
  auto entry = entryForKind(kAPPL, length);
  ChunkFields fields(*patient(), patientPosition(), length);
  const uint32_t signature = fields.u32();                       // 0: application signature
  const std::vector<uint8_t> data = fields.upTo(kChunkPreviewLength);  // 4: application data, first bytes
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
  auto entry = entryForKind(kCOMT, length);
  ChunkFields fields(*patient(), patientPosition(), length);
  const uint16_t count = fields.u16();  // 0: number of comments, then the comments back to back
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
  while (held < count && fields.remaining() >= 8) {
    Comment comment{};
    comment.timestamp = fields.u32();  // +0: timestamp
    comment.marker = fields.s16();     // +4: marker ID, 0 for none
    comment.length = fields.u16();     // +6: text length c
    if (comment.length > fields.remaining())
      break;
    ++held;
    requestMarker(comment.marker);
    if (comments.size() == kMostRecordsShown) {
      fields.skip(comment.length + (comment.length % 2));  // text and pad byte, which may be the chunk's own
      continue;
    }
    std::vector<uint8_t> text = fields.bytes(comment.length);  // +8: c bytes of text
    comment.unprintable = containsUnprintableCharacters(text);
    text.resize(std::min<size_t>(text.size(), kChunkPreviewLength));
    comment.shownText = std::move(text);
    // +8 + c: a pad byte after text of odd length. When the text ends the
    // chunk, the chunk's own pad byte follows it, which the length check
    // found to be 0.
    comment.padIsValid = comment.length % 2 == 0 || fields.remaining() == 0 || fields.u8() == 0;
    comments.push_back(std::move(comment));
  }

  const bool tooMany = held < count;
  entry->addContentItemWithShortValue(localized("AIFFDoctor_COMTChunk_contentItem_numberOfComments"),
                                      static_cast<int16_t>(count), tooMany);
  if (tooMany) {
    entry->addError(
        localizedFormat("AIFFDoctor_COMTChunk_contentItem_numberOfComments_error_tooMany", count, held));
    raiseLevel(*entry, ChartEntryLevelWarning);
  }
  uint32_t index = 0;
  for (const Comment& comment : comments) {
    ++index;
    entry->addContentItemWithUnsignedIntValue(
        localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentTimestamp", index), comment.timestamp, false);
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
