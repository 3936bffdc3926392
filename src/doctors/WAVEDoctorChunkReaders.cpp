// The readers of the RIFF WAVE chunk kinds. Offsets in the comments count
// from the chunk's first data byte; every integer is in the container's byte
// order (little-endian but in RIFX).
#include "doctors/WAVEDoctor.h"

#include "chart/Html.h"
#include "containers/ContainerHeaders.h"
#include "containers/WAVEChunkKinds.h"
#include "doctors/MetadataRows.h"
#include "metadata/ADM.h"
#include "metadata/ChunkRecordCap.h"
#include "metadata/RIFFInfo.h"
#include "metadata/TimeText.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

namespace auscult {
namespace {

// The most records a chunk of LENGTH bytes holds after a fixed part of
// FIXED bytes, RECORD bytes each.
uint64_t recordsThatFit(uint64_t length, uint64_t fixed, uint64_t record)
{
  return length >= fixed ? (length - fixed) / record : 0;
}

constexpr uint64_t kCuePointSize = 24;
constexpr uint64_t kSampleLoopSize = 24;

}  // namespace

std::shared_ptr<ChartEntry> WAVEDoctor::previewEntry(const ChunkKind& kind, uint64_t length,
                                                     std::string_view previewKey)
{
  auto entry = chunkEntry(kind, length);
  entry->addGenericDataItem(localized(previewKey), fieldsOf(length).upTo(0, kChunkPreviewLength));  // min(Z, 18) bytes
  return entry;
}

// -- The four kinds Wave64 shares, read by the shared readers with WAVE's kinds and keys.

std::shared_ptr<ChartEntry> WAVEDoctor::entryForfmt_ChunkWithLength(uint64_t length)
{
  return riffReaders_.entryForfmtChunk(length);
}

std::shared_ptr<ChartEntry> WAVEDoctor::entryFordataChunkWithLength(uint64_t length)
{
  return riffReaders_.entryFordataChunk(length);
}

std::shared_ptr<ChartEntry> WAVEDoctor::entryForfactChunkWithLength(uint64_t length)
{
  return riffReaders_.entryForfactChunk(length);
}

std::shared_ptr<ChartEntry> WAVEDoctor::entryForbextChunkWithLength(uint64_t length)
{
  return riffReaders_.entryForbextChunk(length);
}

// -- The kinds only RIFF WAVE has.

std::shared_ptr<ChartEntry> WAVEDoctor::entryForwavlChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kWavl = chunkKindWithID(kWAVEChunkKinds, "wavl");
  if (auto finding = chunkFinding(kWavl, length))
    return finding;
  return previewEntry(kWavl, length, "WAVEDoctor_wavlChunk_contentItem_data");
}

// The preview of its first bytes, then its list type and sub-chunks (RIFFInfo).
std::shared_ptr<ChartEntry> WAVEDoctor::entryForLISTChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kList = chunkKindWithID(kWAVEChunkKinds, "LIST");
  if (auto finding = chunkFinding(kList, length))
    return finding;
  ChunkFieldReader fields = fieldsOf(length);
  auto entry = previewEntry(kList, length, "WAVEDoctor_LISTChunk_contentItem_data");
  addRIFFInfoRows(*entry, RIFFInfo::decode(fields), metadata());
  return entry;
}

// Seven signed bytes; a value out of its range is flagged and the walk goes on.
std::shared_ptr<ChartEntry> WAVEDoctor::entryForinstChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kInst = chunkKindWithID(kWAVEChunkKinds, "inst");
  if (auto finding = chunkFinding(kInst, length))
    return finding;
  auto entry = chunkEntry(kInst, length);
  ChunkFieldReader fields = fieldsOf(length);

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
      flag(*entry, field.errorKey, ChartEntryLevelWarning);
  }
  return entry;
}

// A count, then 24 bytes per cue point. The count is believed only as far as
// the chunk holds points.
std::shared_ptr<ChartEntry> WAVEDoctor::entryForcue_ChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kCue = chunkKindWithID(kWAVEChunkKinds, "cue ");
  if (auto finding = chunkFinding(kCue, length))
    return finding;
  auto entry = chunkEntry(kCue, length);
  ChunkFieldReader fields = fieldsOf(length);

  const uint32_t count = fields.u32(0);  // 0, 4
  const uint64_t fitting = recordsThatFit(length, 4, kCuePointSize);
  const bool tooMany = count > fitting;
  entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_numberOfCuePoints"), count,
                                            tooMany);
  if (tooMany)
    flag(*entry, "WAVEDoctor_cueChunk_contentItem_numberOfCuePoints_error_tooMany", ChartEntryLevelWarning);
  const uint64_t held = std::min<uint64_t>(count, fitting);
  const uint64_t shown = recordsShown(held);
  for (uint64_t point = 0; point < shown; ++point) {
    const uint64_t at = 4 + kCuePointSize * point;  // below the length: never wraps
    const uint32_t chunkID = fields.code(at + 8);
    entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_cueID"), fields.u32(at),
                                              false);  // +0, 4
    entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_position"),
                                              fields.u32(at + 4), false);  // +4, 4
    entry->addContentItem(localized("WAVEDoctor_cueChunk_contentItem_dataChunkID"),
                          ChartEntry::hexStringForIntValue(static_cast<int32_t>(chunkID)),
                          htmlEscape(stringWithFourCharCode(chunkID)), false);  // +8, 4: a code
    entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_chunkStart"),
                                              fields.u32(at + 12), false);  // +12, 4
    entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_cueChunk_contentItem_blockStart"),
                                              fields.u32(at + 16), false);  // +16, 4
    // +20, 4: the position in the data's frames, with its time once the
    // walk has met the format.
    const uint32_t offset = fields.u32(at + 20);
    entry->addContentItem(localized("WAVEDoctor_cueChunk_contentItem_sampleOffset"),
                          ChartEntry::hexStringForIntValue(static_cast<int32_t>(offset)),
                          positionValue(entry, offset), false);
    metadata().cuePoints.push_back({fields.u32(at), fields.u32(at + 20)});
  }
  metadata().cueEntry = entry;
  addRecordsLeftOutRow(*entry, held - shown);
  return entry;
}

// Nine 32-bit fields, 24 bytes per loop, then sampler data of the size the
// ninth field gives. The loop count is believed only as far as the chunk
// holds loops, and the preview of the sampler data stops at the chunk's end.
std::shared_ptr<ChartEntry> WAVEDoctor::entryForsmplChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kSmpl = chunkKindWithID(kWAVEChunkKinds, "smpl");
  if (auto finding = chunkFinding(kSmpl, length))
    return finding;
  auto entry = chunkEntry(kSmpl, length);
  ChunkFieldReader fields = fieldsOf(length);

  const auto row = [&](const char* nameKey, uint64_t offset) {
    entry->addContentItemWithUnsignedIntValue(localized(nameKey), fields.u32(offset), false);
  };
  row("WAVEDoctor_smplChunk_contentItem_manufacturerCode", 0);
  row("WAVEDoctor_smplChunk_contentItem_productCode", 4);
  row("WAVEDoctor_smplChunk_contentItem_samplePeriod", 8);
  row("WAVEDoctor_smplChunk_contentItem_MIDIBaseNote", 12);
  row("WAVEDoctor_smplChunk_contentItem_MIDIPitchFraction", 16);
  row("WAVEDoctor_smplChunk_contentItem_SMPTEFormat", 20);
  row("WAVEDoctor_smplChunk_contentItem_SMPTEOffset", 24);
  const uint32_t loops = fields.u32(28);  // 28, 4
  const uint64_t fitting = recordsThatFit(length, 36, kSampleLoopSize);
  const bool tooMany = loops > fitting;
  entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_smplChunk_contentItem_numberOfLoops"), loops,
                                            tooMany);
  if (tooMany)
    flag(*entry, "WAVEDoctor_smplChunk_contentItem_numberOfLoops_error_tooMany", ChartEntryLevelWarning);
  const uint32_t samplerDataSize = fields.u32(32);  // 32, 4
  entry->addContentItemWithUnsignedIntValue(localized("WAVEDoctor_smplChunk_contentItem_additionalDataSize"),
                                            samplerDataSize, false);

  const uint64_t held = std::min<uint64_t>(loops, fitting);
  const uint64_t shown = recordsShown(held);
  const auto loopRow = [&](const char* nameKey, uint64_t number, uint64_t offset) {
    entry->addContentItemWithUnsignedIntValue(localizedFormat(nameKey, number), fields.u32(offset), false);
  };
  // Loop points are frames: with their time once the walk has met the format.
  // Past the audio's end they are a note, made after the walk.
  RecordPositions positions{"smpl", {}};
  const auto loopTimeRow = [&](const char* nameKey, uint64_t number, uint64_t offset) {
    const uint32_t frame = fields.u32(offset);
    entry->addContentItem(localizedFormat(nameKey, number), ChartEntry::hexStringForIntValue(static_cast<int32_t>(frame)),
                          positionValue(entry, frame), false);
    positions.frames.push_back(frame);
  };
  for (uint64_t loop = 0; loop < shown; ++loop) {
    const uint64_t at = 36 + kSampleLoopSize * loop;  // below the length: never wraps
    const uint64_t number = loop + 1;
    loopRow("WAVEDoctor_smplChunk_contentItem_loopCueID", number, at);
    loopRow("WAVEDoctor_smplChunk_contentItem_loopType", number, at + 4);
    loopTimeRow("WAVEDoctor_smplChunk_contentItem_loopStart", number, at + 8);
    loopTimeRow("WAVEDoctor_smplChunk_contentItem_loopEnd", number, at + 12);
    loopRow("WAVEDoctor_smplChunk_contentItem_loopFraction", number, at + 16);
    loopRow("WAVEDoctor_smplChunk_contentItem_loopPlayCount", number, at + 20);
  }
  metadata().recordPositions.push_back(std::move(positions));
  addRecordsLeftOutRow(*entry, held - shown);
  if (samplerDataSize != 0) {
    const uint64_t at = 36 + kSampleLoopSize * held;  // after every loop the chunk holds
    const uint64_t count = std::min({uint64_t{samplerDataSize}, kChunkPreviewLength, fields.bytesFrom(at)});
    entry->addGenericDataItem(localized("WAVEDoctor_smplChunk_contentItem_data"), fields.bytes(at, count));
  }
  return entry;
}

// -- The chunks of object-based audio (ADM).

std::shared_ptr<ChartEntry> WAVEDoctor::entryForchnaChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kChna = chunkKindWithID(kWAVEChunkKinds, "chna");
  if (auto finding = chunkFinding(kChna, length))
    return finding;
  auto entry = chunkEntry(kChna, length);
  ChunkFieldReader fields = fieldsOf(length);
  Chna chna = Chna::decode(fields);
  addChnaRows(*entry, chna);
  for (ChnaTrack& track : chna.tracks)
    metadata().chnaTracks.push_back(std::move(track));
  metadata().chnaEntry = entry;
  return entry;
}

std::shared_ptr<ChartEntry> WAVEDoctor::entryForaxmlChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kAxml = chunkKindWithID(kWAVEChunkKinds, "axml");
  if (auto finding = chunkFinding(kAxml, length))
    return finding;
  auto entry = chunkEntry(kAxml, length);
  if (length > ADMDocument::kMostXMLBytes) {
    entry->addContentItem(localized("Doctor_ADM_notSummarised"), "", fmt::format("{}", ADMDocument::kMostXMLBytes),
                          false);
    return entry;
  }
  const std::vector<uint8_t> xml = fieldsOf(length).upTo(0, ADMDocument::kMostXMLBytes);
  ADMDocument document = ADMDocument::decode(std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()));
  addADMDocumentRows(*entry, document);
  if (!metadata().admTrackUIDs)
    metadata().admTrackUIDs = std::move(document.trackUIDs);
  return entry;
}

std::shared_ptr<ChartEntry> WAVEDoctor::entryForbxmlChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kBxml = chunkKindWithID(kWAVEChunkKinds, "bxml");
  if (auto finding = chunkFinding(kBxml, length))
    return finding;
  auto entry = chunkEntry(kBxml, length);
  CompressedADM compressed = CompressedADM::decode(fieldsOf(length).upTo(0, ADMDocument::kMostXMLBytes));
  addCompressedADMRows(*entry, compressed);
  if (compressed.inflatedSize && !metadata().admTrackUIDs)
    metadata().admTrackUIDs = std::move(compressed.document.trackUIDs);
  return entry;
}

std::shared_ptr<ChartEntry> WAVEDoctor::entryFords64ChunkWithLength(uint64_t length)
{
  return entryForChunk(rf64::kDS64, length);
}

}  // namespace auscult
