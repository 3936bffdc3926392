// The readers of the RIFF WAVE chunk kinds. Offsets in the comments count
// from the chunk's first data byte; every integer is little-endian.
#include "doctors/WAVEDoctor.h"

#include "chart/Html.h"
#include "containers/WAVEChunkKinds.h"
#include "doctors/ChunkRecordCap.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

namespace auscult {
namespace {

// The fields of one chunk, read by their offset from its first data byte and
// never past its length: a field that does not fit is left unread and counts
// as 0 (or as no bytes). The length check made sure the chunk lies within the
// file, so start + offset never wraps.
class ChunkFields {
public:
  ChunkFields(QORFileReader& patient, uint64_t start, uint64_t length)
      : patient_(patient), start_(start), length_(length)
  {
  }

  // Written as subtractions so that a large offset never wraps.
  bool holds(uint64_t offset, uint64_t width) const { return offset <= length_ && width <= length_ - offset; }
  uint64_t bytesFrom(uint64_t offset) const { return offset <= length_ ? length_ - offset : 0; }

  int8_t s8(uint64_t offset) { return static_cast<int8_t>(read<uint8_t>(offset)); }
  int16_t s16le(uint64_t offset) { return static_cast<int16_t>(read<uint16_t>(offset)); }
  uint32_t u32le(uint64_t offset) { return read<uint32_t>(offset); }
  int64_t s64le(uint64_t offset) { return static_cast<int64_t>(read<uint64_t>(offset)); }
  // A four-character code: its first character in the most significant byte.
  uint32_t code(uint64_t offset)
  {
    const uint32_t value = u32le(offset);
    return (value >> 24) | ((value >> 8) & 0x0000FF00) | ((value << 8) & 0x00FF0000) | (value << 24);
  }
  std::vector<uint8_t> data(uint64_t offset, uint64_t count)
  {
    std::vector<uint8_t> bytes;
    if (holds(offset, count) && patient_.setPosition(start_ + offset))
      patient_.getData(bytes, count);
    return bytes;
  }

private:
  template <typename Unsigned>
  Unsigned read(uint64_t offset)
  {
    Unsigned value = 0;
    if (!holds(offset, sizeof(Unsigned)) || !patient_.setPosition(start_ + offset))
      return 0;
    if constexpr (sizeof(Unsigned) == 1)
      patient_.getCharValue(value);
    else if constexpr (sizeof(Unsigned) == 2)
      patient_.getShortValue(value);
    else if constexpr (sizeof(Unsigned) == 4)
      patient_.getIntValue(value);
    else
      patient_.getLongLongValue(value);
    return value;
  }

  QORFileReader& patient_;
  uint64_t start_;
  uint64_t length_;
};

// The value column of a text field, ready for a page: printable ASCII, tab,
// CR and LF as they are; NUL (the padding of fixed-width fields) left out;
// any other byte as \xHH, as four-character codes show theirs.
std::string textValue(const std::vector<uint8_t>& bytes)
{
  std::string text;
  for (const uint8_t byte : bytes) {
    if ((byte >= 0x20 && byte <= 0x7E) || byte == '\t' || byte == '\r' || byte == '\n')
      text += static_cast<char>(byte);
    else if (byte != 0)
      text += fmt::format("\\x{:02X}", byte);
  }
  return htmlEscape(text);
}

void addTextItem(ChartEntry& entry, LocalizedText name, const std::vector<uint8_t>& bytes, std::string suffix = {})
{
  entry.addContentItem(std::move(name), ChartEntry::hexStringForData(bytes), textValue(bytes) + suffix, false);
}

// After a row flagged with its error: the entry's level and the error note.
// Every level within one reader is the same, so raising never lowers it.
void reportField(ChartEntry& entry, uint32_t level, LocalizedText note)
{
  entry.setLevel(std::max(entry.level(), level));
  entry.addError(std::move(note));
}

// The most records a chunk of LENGTH bytes holds after a fixed part of
// FIXED bytes, RECORD bytes each.
uint64_t recordsThatFit(uint64_t length, uint64_t fixed, uint64_t record)
{
  return length >= fixed ? (length - fixed) / record : 0;
}

constexpr uint64_t kCuePointSize = 24;
constexpr uint64_t kSampleLoopSize = 24;
// The bext fields before the coding history, which starts at 602.
constexpr uint64_t kBextFixedSize = 602;
// A coding history is a few lines of text; a huge one is read only this far
// so that a damaged size never loads gigabytes.
constexpr uint64_t kCodingHistoryShown = 65536;

}  // namespace

std::shared_ptr<ChunkChartEntry> WAVEDoctor::chunkEntry(uint32_t code, uint64_t length, LocalizedText title,
                                                       LocalizedText usage, LocalizedText description) const
{
  auto entry = ChunkChartEntry::entryWithChunkName(entryCodeFor(code), length);
  entry->setChunkTitle(std::move(title));
  entry->setUsage(std::move(usage));
  entry->setDescription(std::move(description));
  return entry;
}

std::shared_ptr<ChartEntry> WAVEDoctor::previewEntry(uint32_t code, uint64_t length, LocalizedText title,
                                                     LocalizedText usage, LocalizedText description,
                                                     LocalizedText previewName)
{
  auto entry = chunkEntry(code, length, std::move(title), std::move(usage), std::move(description));
  entry->addGenericDataItem(std::move(previewName), firstBytesOfChunk(length));  // min(Z, 18) bytes
  return entry;
}

// -- The four kinds Wave64 shares: keys through key(), entries with entryCodeFor().

std::shared_ptr<ChartEntry> WAVEDoctor::entryForfmt_ChunkWithLength(uint64_t length)
{
  constexpr uint32_t kCode = fourCharCode("fmt ");
  if (hasEntryForChunk(kCode))
    return entryForDuplicateChunk(kCode);
  if (auto error = lengthErrorForChunk(kindOf(kCode).name, length, kindOf(kCode).sizes))
    return error;
  auto entry = chunkEntry(kCode, length, localized(key("fmtChunk_title")), localized(key("fmtChunk_usage")),
                          localized(key("fmtChunk_description")));
  ChunkFields fields(*patient(), patientPosition(), length);

  // 0, 2: the compression code, shown and not interpreted.
  entry->addContentItemWithShortValue(localized(key("fmtChunk_contentItem_compressionCode")), fields.s16le(0), false);
  const int16_t channels = fields.s16le(2);  // 2, 2
  entry->addContentItemWithShortValue(localized(key("fmtChunk_contentItem_channels")), channels, channels <= 0);
  if (channels <= 0)
    reportField(*entry, ChartEntryLevelError, localized(key("fmtChunk_contentItem_channels_error_noChannels")));
  entry->addContentItemWithUnsignedIntValue(localized(key("fmtChunk_contentItem_sampleRate")), fields.u32le(4),
                                            false);  // 4, 4
  entry->addContentItemWithUnsignedIntValue(localized(key("fmtChunk_contentItem_avgBytesPerSec")), fields.u32le(8),
                                            false);  // 8, 4
  entry->addContentItemWithShortValue(localized(key("fmtChunk_contentItem_blockAlign")), fields.s16le(12),
                                      false);  // 12, 2
  const int16_t depth = fields.s16le(14);      // 14, 2
  entry->addContentItemWithShortValue(localized(key("fmtChunk_contentItem_depth")), depth, depth < 2);
  if (depth < 2)
    reportField(*entry, ChartEntryLevelError, localized(key("fmtChunk_contentItem_depth_error_badDepth")));
  // 16, 2: the extra-format length, then from 18 a preview of the extra
  // bytes the chunk holds, whatever that length says.
  if (fields.holds(16, 2)) {
    entry->addContentItemWithShortValue(localized(key("fmtChunk_contentItem_extraFormatLength")), fields.s16le(16),
                                        false);
    entry->addGenericDataItem(localized(key("fmtChunk_contentItem_extraFormatData")),
                              fields.data(18, std::min(fields.bytesFrom(18), kChunkPreviewLength)));
  }
  return entry;
}

std::shared_ptr<ChartEntry> WAVEDoctor::entryFordataChunkWithLength(uint64_t length)
{
  constexpr uint32_t kCode = fourCharCode("data");
  if (hasEntryForChunk(kCode))
    return entryForDuplicateChunk(kCode);
  if (auto error = lengthErrorForChunk(kindOf(kCode).name, length, kindOf(kCode).sizes))
    return error;
  return previewEntry(kCode, length, localized(key("dataChunk_title")), localized(key("dataChunk_usage")),
                      localized(key("dataChunk_description")), localized(key("dataChunk_contentItem_soundData")));
}

// May occur more than once: every "fact" chunk is decoded.
std::shared_ptr<ChartEntry> WAVEDoctor::entryForfactChunkWithLength(uint64_t length)
{
  constexpr uint32_t kCode = fourCharCode("fact");
  if (auto error = lengthErrorForChunk(kindOf(kCode).name, length, kindOf(kCode).sizes))
    return error;
  return previewEntry(kCode, length, localized(key("factChunk_title")), localized(key("factChunk_usage")),
                      localized(key("factChunk_description")), localized(key("factChunk_contentItem_data")));
}

// The broadcast audio extension: fixed-width ASCII fields, a 64-bit time
// reference, then the coding history up to the end of the chunk. The version
// (346, 2 bytes) and the reserved bytes (412 to 601) are not shown.
std::shared_ptr<ChartEntry> WAVEDoctor::entryForbextChunkWithLength(uint64_t length)
{
  constexpr uint32_t kCode = fourCharCode("bext");
  if (hasEntryForChunk(kCode))
    return entryForDuplicateChunk(kCode);
  if (auto error = lengthErrorForChunk(kindOf(kCode).name, length, kindOf(kCode).sizes))
    return error;
  auto entry = chunkEntry(kCode, length, localized(key("bextChunk_title")), localized(key("bextChunk_usage")),
                          localized(key("bextChunk_description")));
  ChunkFields fields(*patient(), patientPosition(), length);

  addTextItem(*entry, localized(key("bextChunk_contentItem_description")), fields.data(0, 256));
  addTextItem(*entry, localized(key("bextChunk_contentItem_originator")), fields.data(256, 32));
  addTextItem(*entry, localized(key("bextChunk_contentItem_originatorReference")), fields.data(288, 32));
  addTextItem(*entry, localized(key("bextChunk_contentItem_originationDate")), fields.data(320, 10));
  addTextItem(*entry, localized(key("bextChunk_contentItem_originationTime")), fields.data(330, 8));
  entry->addContentItemWithLongLongValue(localized(key("bextChunk_contentItem_timeReference")), fields.s64le(338),
                                         false);  // 338, 8
  addTextItem(*entry, localized(key("bextChunk_contentItem_SMPTEUMID")), fields.data(348, 64));
  if (length > kBextFixedSize) {
    const uint64_t historyLength = length - kBextFixedSize;
    const uint64_t shown = std::min(historyLength, kCodingHistoryShown);
    addTextItem(*entry, localized(key("bextChunk_contentItem_codingHistory")), fields.data(kBextFixedSize, shown),
                shown < historyLength ? "..." : "");
  }
  return entry;
}

// -- The kinds only RIFF WAVE has.

std::shared_ptr<ChartEntry> WAVEDoctor::entryForwavlChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kKind = chunkKindWithID(kWAVEChunkKinds, "wavl");
  constexpr uint32_t kCode = kKind.code;
  if (auto error = lengthErrorForChunk(kKind.name, length, kKind.sizes))
    return error;
  return previewEntry(kCode, length, localized("WAVEDoctor_wavlChunk_title"), localized("WAVEDoctor_wavlChunk_usage"),
                      localized("WAVEDoctor_wavlChunk_description"), localized("WAVEDoctor_wavlChunk_contentItem_data"));
}

// Its sub-chunks are not decoded: the list type and their start show in the preview.
std::shared_ptr<ChartEntry> WAVEDoctor::entryForLISTChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kKind = chunkKindWithID(kWAVEChunkKinds, "LIST");
  constexpr uint32_t kCode = kKind.code;
  if (auto error = lengthErrorForChunk(kKind.name, length, kKind.sizes))
    return error;
  return previewEntry(kCode, length, localized("WAVEDoctor_LISTChunk_title"), localized("WAVEDoctor_LISTChunk_usage"),
                      localized("WAVEDoctor_LISTChunk_description"), localized("WAVEDoctor_LISTChunk_contentItem_data"));
}

// Seven signed bytes; a value out of its range is flagged and the walk goes on.
std::shared_ptr<ChartEntry> WAVEDoctor::entryForinstChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kKind = chunkKindWithID(kWAVEChunkKinds, "inst");
  constexpr uint32_t kCode = kKind.code;
  if (hasEntryForChunk(kCode))
    return entryForDuplicateChunk(kCode);
  if (auto error = lengthErrorForChunk(kKind.name, length, kKind.sizes))
    return error;
  auto entry = chunkEntry(kCode, length, localized("WAVEDoctor_instChunk_title"), localized("WAVEDoctor_instChunk_usage"),
                          localized("WAVEDoctor_instChunk_description"));
  ChunkFields fields(*patient(), patientPosition(), length);

  struct Field {
    uint64_t offset;
    int minimum;
    int maximum;
    const char* nameKey;
    const char* errorKey;
  };
  // Notes and velocities are MIDI values, 0 to 127: a byte above 127 reads negative.
  static constexpr Field kFields[] = {
      {0, 0, 127, "WAVEDoctor_instChunk_contentItem_baseNote", "WAVEDoctor_instChunk_contentItem_baseNote_error_outOfRange"},
      {1, -50, 50, "WAVEDoctor_instChunk_contentItem_detune", "WAVEDoctor_instChunk_contentItem_detune_error_outOfRange"},
      {2, -64, 64, "WAVEDoctor_instChunk_contentItem_gain", "WAVEDoctor_instChunk_contentItem_gain_error_outOfRange"},
      {3, 0, 127, "WAVEDoctor_instChunk_contentItem_lowNote", "WAVEDoctor_instChunk_contentItem_lowNote_error_outOfRange"},
      {4, 0, 127, "WAVEDoctor_instChunk_contentItem_highNote",
       "WAVEDoctor_instChunk_contentItem_highNote_error_outOfRange"},
      {5, 0, 127, "WAVEDoctor_instChunk_contentItem_lowVelocity",
       "WAVEDoctor_instChunk_contentItem_lowVelocity_error_outOfRange"},
      {6, 0, 127, "WAVEDoctor_instChunk_contentItem_highVelocity",
       "WAVEDoctor_instChunk_contentItem_highVelocity_error_outOfRange"},
  };
  for (const Field& field : kFields) {
    const int8_t value = fields.s8(field.offset);  // 1 byte each
    const bool wrong = value < field.minimum || value > field.maximum;
    entry->addContentItemWithCharValue(localized(field.nameKey), value, wrong);
    if (wrong)
      reportField(*entry, ChartEntryLevelWarning, localized(field.errorKey));
  }
  return entry;
}

// A count, then 24 bytes per cue point. The count is believed only as far as
// the chunk holds points.
std::shared_ptr<ChartEntry> WAVEDoctor::entryForcue_ChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kKind = chunkKindWithID(kWAVEChunkKinds, "cue ");
  constexpr uint32_t kCode = kKind.code;
  if (hasEntryForChunk(kCode))
    return entryForDuplicateChunk(kCode);
  if (auto error = lengthErrorForChunk(kKind.name, length, kKind.sizes))
    return error;
  auto entry = chunkEntry(kCode, length, localized("WAVEDoctor_cueChunk_title"), localized("WAVEDoctor_cueChunk_usage"),
                          localized("WAVEDoctor_cueChunk_description"));
  ChunkFields fields(*patient(), patientPosition(), length);

  const uint32_t count = fields.u32le(0);  // 0, 4
  const uint64_t fitting = recordsThatFit(length, 4, kCuePointSize);
  const bool tooMany = count > fitting;
  entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_numberOfCuePoints"), count,
                                            tooMany);
  if (tooMany)
    reportField(*entry, ChartEntryLevelWarning,
                localized("WAVEDoctor_cueChunk_contentItem_numberOfCuePoints_error_tooMany"));
  const uint64_t held = std::min<uint64_t>(count, fitting);
  const uint64_t shown = recordsShown(held);
  for (uint64_t point = 0; point < shown; ++point) {
    const uint64_t at = 4 + kCuePointSize * point;  // below the length: never wraps
    const uint32_t chunkID = fields.code(at + 8);
    entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_cueID"), fields.u32le(at),
                                              false);  // +0, 4
    entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_position"),
                                              fields.u32le(at + 4), false);  // +4, 4
    entry->addContentItem(localized("WAVEDoctor_cueChunk_contentItem_dataChunkID"),
                          ChartEntry::hexStringForIntValue(static_cast<int32_t>(chunkID)),
                          htmlEscape(stringWithFourCharCode(chunkID)), false);  // +8, 4: a code
    entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_chunkStart"),
                                              fields.u32le(at + 12), false);  // +12, 4
    entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_blockStart"),
                                              fields.u32le(at + 16), false);  // +16, 4
    entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_sampleOffset"),
                                              fields.u32le(at + 20), false);  // +20, 4
  }
  addRecordsLeftOutRow(*entry, held - shown);
  return entry;
}

// Nine 32-bit fields, 24 bytes per loop, then sampler data of the size the
// ninth field gives. The loop count is believed only as far as the chunk
// holds loops, and the preview of the sampler data stops at the chunk's end.
std::shared_ptr<ChartEntry> WAVEDoctor::entryForsmplChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kKind = chunkKindWithID(kWAVEChunkKinds, "smpl");
  constexpr uint32_t kCode = kKind.code;
  if (hasEntryForChunk(kCode))
    return entryForDuplicateChunk(kCode);
  if (auto error = lengthErrorForChunk(kKind.name, length, kKind.sizes))
    return error;
  auto entry = chunkEntry(kCode, length, localized("WAVEDoctor_smplChunk_title"), localized("WAVEDoctor_smplChunk_usage"),
                          localized("WAVEDoctor_smplChunk_description"));
  ChunkFields fields(*patient(), patientPosition(), length);

  const auto row = [&](const char* nameKey, uint64_t offset) {
    entry->addContentItemWithUnsignedIntValue(localized(nameKey), fields.u32le(offset), false);
  };
  row("WAVEDoctor_smplChunk_contentItem_manufacturerCode", 0);
  row("WAVEDoctor_smplChunk_contentItem_productCode", 4);
  row("WAVEDoctor_smplChunk_contentItem_samplePeriod", 8);
  row("WAVEDoctor_smplChunk_contentItem_MIDIBaseNote", 12);
  row("WAVEDoctor_smplChunk_contentItem_MIDIPitchFraction", 16);
  row("WAVEDoctor_smplChunk_contentItem_SMPTEFormat", 20);
  row("WAVEDoctor_smplChunk_contentItem_SMPTEOffset", 24);
  const uint32_t loops = fields.u32le(28);  // 28, 4
  const uint64_t fitting = recordsThatFit(length, 36, kSampleLoopSize);
  const bool tooMany = loops > fitting;
  entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_smplChunk_contentItem_numberOfLoops"), loops,
                                            tooMany);
  if (tooMany)
    reportField(*entry, ChartEntryLevelWarning, localized("WAVEDoctor_smplChunk_contentItem_numberOfLoops_error_tooMany"));
  const uint32_t samplerDataSize = fields.u32le(32);  // 32, 4
  entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_smplChunk_contentItem_additionalDataSize"),
                                            samplerDataSize, false);

  const uint64_t held = std::min<uint64_t>(loops, fitting);
  const uint64_t shown = recordsShown(held);
  const auto loopRow = [&](const char* nameKey, uint64_t number, uint64_t offset) {
    entry->addContentItemWithUnsignedIntValue(localizedFormat(nameKey, number), fields.u32le(offset), false);
  };
  for (uint64_t loop = 0; loop < shown; ++loop) {
    const uint64_t at = 36 + kSampleLoopSize * loop;  // below the length: never wraps
    const uint64_t number = loop + 1;
    loopRow("WAVEDoctor_smplChunk_contentItem_loopCueID", number, at);
    loopRow("WAVEDoctor_smplChunk_contentItem_loopType", number, at + 4);
    loopRow("WAVEDoctor_smplChunk_contentItem_loopStart", number, at + 8);
    loopRow("WAVEDoctor_smplChunk_contentItem_loopEnd", number, at + 12);
    loopRow("WAVEDoctor_smplChunk_contentItem_loopFraction", number, at + 16);
    loopRow("WAVEDoctor_smplChunk_contentItem_loopPlayCount", number, at + 20);
  }
  addRecordsLeftOutRow(*entry, held - shown);
  if (samplerDataSize != 0) {
    const uint64_t at = 36 + kSampleLoopSize * held;  // after every loop the chunk holds
    const uint64_t count = std::min({uint64_t{samplerDataSize}, kChunkPreviewLength, fields.bytesFrom(at)});
    entry->addGenericDataItem(localized("WAVEDoctor_smplChunk_contentItem_data"), fields.data(at, count));
  }
  return entry;
}

}  // namespace auscult
