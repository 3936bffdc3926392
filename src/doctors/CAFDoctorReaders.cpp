// The readers of the CAF chunks of fixed fields and of raw data.
#include "doctors/CAFDoctor.h"
#include "doctors/CAFDoctorBigEndian.h"

#include "chart/Html.h"
#include "platform/FourCharCode.h"

#include <algorithm>

namespace auscult {
namespace {

using caf::bigEndian32;
using caf::bigEndian64;
using caf::bigEndianDouble;
using caf::bigEndianFloat;
using caf::signedByte;

constexpr uint64_t kSizeToEndOfFile = ~uint64_t{0};
constexpr uint64_t kNone = ChunkSizeRange::kNotFound;

}  // namespace

// -- The skeleton

std::shared_ptr<ErrorChartEntry> CAFDoctor::chunkError(const ChunkKind& kind, uint64_t length)
{
  const uint32_t code = fourCharCode(kind.id);
  if (kind.onlyOnce && hasEntryForChunk(code))
    return entryForDuplicateChunk(code);
  return lengthErrorForCAFChunk(kind.id, length, kind.range);
}

std::shared_ptr<ChunkChartEntry> CAFDoctor::chunkEntry(const ChunkKind& kind, uint64_t length)
{
  auto entry = ChunkChartEntry::entryWithChunkName(fourCharCode(kind.id), length);
  entry->setChunkTitle(localized(kind.titleKey));
  entry->setUsage(localized(kind.usageKey));
  entry->setDescription(localized(kind.descriptionKey));
  // CAF sizes are 64-bit: all eight bytes are shown.
  entry->setLengthString(ChartEntry::hexStringForLongLongValue(static_cast<int64_t>(length)));
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryWithFirstBytes(const ChunkKind& kind, uint64_t length,
                                                           std::string_view itemKey)
{
  if (auto error = chunkError(kind, length))
    return error;
  auto entry = chunkEntry(kind, length);
  entry->addGenericDataItem(localized(itemKey), firstBytesOfChunk(length));
  return entry;
}

std::vector<uint8_t> CAFDoctor::fixedFields(uint64_t count)
{
  std::vector<uint8_t> bytes(count, 0);
  patient()->getData(bytes, count);
  return bytes;
}

// -- Readers of fixed fields

std::shared_ptr<ChartEntry> CAFDoctor::entryFordescChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kDesc = {"desc", true, {32, 0}, "CAFDoctor_descChunk_title", "CAFDoctor_descChunk_usage",
                                      "CAFDoctor_descChunk_description"};
  if (auto error = chunkError(kDesc, length))
    return error;  // a duplicate does not replace the description already read
  auto entry = chunkEntry(kDesc, length);

  const std::vector<uint8_t> fields = fixedFields(32);
  desc_.mSampleRate = bigEndianDouble(fields, 0);      // 0, 8 bytes: sample rate
  desc_.mFormatID = bigEndian32(fields, 8);            // 8: format ID
  desc_.mFormatFlags = bigEndian32(fields, 12);        // 12: format flags
  desc_.mBytesPerPacket = bigEndian32(fields, 16);     // 16: bytes per packet
  desc_.mFramesPerPacket = bigEndian32(fields, 20);    // 20: frames per packet
  desc_.mChannelsPerFrame = bigEndian32(fields, 24);   // 24: channels per frame
  desc_.mBitsPerChannel = bigEndian32(fields, 28);     // 28: bits per channel

  entry->addContentItemWithDoubleValue(localized("CAFDoctor_descChunk_contentItem_sampleRate"), desc_.mSampleRate,
                                       false);
  entry->addContentItem(localized("CAFDoctor_descChunk_contentItem_formatID"),
                        ChartEntry::hexStringForIntValue(static_cast<int32_t>(desc_.mFormatID)),
                        htmlEscape(stringWithFourCharCode(desc_.mFormatID)), false);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_descChunk_contentItem_formatFlags"),
                                            desc_.mFormatFlags, false);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_descChunk_contentItem_bytesPerPacket"),
                                            desc_.mBytesPerPacket, false);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_descChunk_contentItem_framesPerPacket"),
                                            desc_.mFramesPerPacket, false);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_descChunk_contentItem_channelsPerFrame"),
                                            desc_.mChannelsPerFrame, false);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_descChunk_contentItem_bitsPerChannel"),
                                            desc_.mBitsPerChannel, false);
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForinstChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kInst = {"inst", false, {28, 0}, "CAFDoctor_instChunk_title", "CAFDoctor_instChunk_usage",
                                      "CAFDoctor_instChunk_description"};
  if (auto error = chunkError(kInst, length))
    return error;
  auto entry = chunkEntry(kInst, length);

  const std::vector<uint8_t> fields = fixedFields(28);
  entry->addContentItemWithFloatValue(localized("CAFDoctor_instChunk_contentItem_baseNote"),
                                      bigEndianFloat(fields, 0), false);  // 0, 32-bit float
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_lowNote"), signedByte(fields, 4),
                                     false);  // 4, 1 byte
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_highNote"), signedByte(fields, 5),
                                     false);  // 5, 1 byte
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_lowVelocity"), signedByte(fields, 6),
                                     false);  // 6, 1 byte
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_highVelocity"),
                                     signedByte(fields, 7), false);  // 7, 1 byte
  entry->addContentItemWithFloatValue(localized("CAFDoctor_instChunk_contentItem_gain"), bigEndianFloat(fields, 8),
                                      false);  // 8, 32-bit float
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_startRegionID"),
                                            bigEndian32(fields, 12), false);  // 12
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_sustainRegionID"),
                                            bigEndian32(fields, 16), false);  // 16
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_releaseRegionID"),
                                            bigEndian32(fields, 20), false);  // 20
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_instrumentID"),
                                            bigEndian32(fields, 24), false);  // 24
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForpaktChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kPakt = {"pakt", true, {24, kNone}, "CAFDoctor_paktChunk_title",
                                      "CAFDoctor_paktChunk_usage", "CAFDoctor_paktChunk_description"};
  if (auto error = chunkError(kPakt, length))
    return error;
  auto entry = chunkEntry(kPakt, length);

  const std::vector<uint8_t> header = fixedFields(24);
  entry->addContentItemWithLongLongValue(localized("CAFDoctor_paktChunk_contentItem_numberOfPackets"),
                                         static_cast<int64_t>(bigEndian64(header, 0)), false);  // 0, 8 bytes
  entry->addContentItemWithLongLongValue(localized("CAFDoctor_paktChunk_contentItem_numberOfValidFrames"),
                                         static_cast<int64_t>(bigEndian64(header, 8)), false);  // 8, 8 bytes
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_paktChunk_contentItem_primingFrames"),
                                            bigEndian32(header, 16), false);  // 16
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_paktChunk_contentItem_remainderFrames"),
                                            bigEndian32(header, 20), false);  // 20
  // 24: the packet descriptions, variable-length integers, shown undecoded.
  entry->addGenericDataItem(localized("CAFDoctor_paktChunk_contentItem_descriptions"), firstBytesOfChunk(length - 24));
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForuuidChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kUuid = {"uuid", false, {16, kNone}, "CAFDoctor_uuidChunk_title",
                                      "CAFDoctor_uuidChunk_usage", "CAFDoctor_uuidChunk_description"};
  if (auto error = chunkError(kUuid, length))
    return error;
  auto entry = chunkEntry(kUuid, length);
  entry->addGenericDataItem(localized("CAFDoctor_uuidChunk_contentItem_uuid"), fixedFields(16));  // 0, 16 bytes
  entry->addGenericDataItem(localized("CAFDoctor_uuidChunk_contentItem_data"), firstBytesOfChunk(length - 16));
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForovvwChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kOvvw = {"ovvw", false, {8, kNone}, "CAFDoctor_ovvwChunk_title",
                                      "CAFDoctor_ovvwChunk_usage", "CAFDoctor_ovvwChunk_description"};
  if (auto error = chunkError(kOvvw, length))
    return error;
  auto entry = chunkEntry(kOvvw, length);
  const std::vector<uint8_t> header = fixedFields(8);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_ovvwChunk_contentItem_editCount"),
                                            bigEndian32(header, 0), false);  // 0
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_ovvwChunk_contentItem_framesPerSample"),
                                            bigEndian32(header, 4), false);  // 4
  entry->addGenericDataItem(localized("CAFDoctor_ovvwChunk_contentItem_data"), firstBytesOfChunk(length - 8));
  return entry;
}

// -- Readers of raw data

std::shared_ptr<ChartEntry> CAFDoctor::entryFordataChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kData = {"data", true, ChunkSizeRange::unlimited(), "CAFDoctor_dataChunk_title",
                                      "CAFDoctor_dataChunk_usage", "CAFDoctor_dataChunk_description"};
  const uint32_t code = fourCharCode(kData.id);
  if (hasEntryForChunk(code))
    return entryForDuplicateChunk(code);
  // The size -1 says the data runs to the end of the file: nothing to check.
  const bool toEndOfFile = length == kSizeToEndOfFile;
  if (!toEndOfFile) {
    if (auto error = lengthErrorForCAFChunk(kData.id, length, kData.range))
      return error;
  }
  auto entry = chunkEntry(kData, length);
  const uint64_t position = patientPosition();
  const uint64_t fileLength = patient()->length();
  const uint64_t remaining = position < fileLength ? fileLength - position : 0;
  // The first bytes of the sound data, which begins with the 4-byte edit count.
  entry->addGenericDataItem(localized("CAFDoctor_dataChunk_contentItem_soundData"),
                            firstBytesOfChunk(toEndOfFile ? remaining : length));
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForchanChunkWithLength(uint64_t length)
{
  // A channel layout is 12 bytes (tag, bitmap, description count) and 20 per
  // channel description; a layout given by its tag alone has none.
  static constexpr ChunkKind kChan = {"chan", true, {12, kNone}, "CAFDoctor_chanChunk_title",
                                      "CAFDoctor_chanChunk_usage", "CAFDoctor_chanChunk_description"};
  return entryWithFirstBytes(kChan, length, "CAFDoctor_chanChunk_contentItem_layoutData");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForfreeChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kFree = {"free", false, ChunkSizeRange::unlimited(), "CAFDoctor_freeChunk_title",
                                      "CAFDoctor_freeChunk_usage", "CAFDoctor_freeChunk_description"};
  return entryWithFirstBytes(kFree, length, "CAFDoctor_freeChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForkukiChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kKuki = {"kuki", true, ChunkSizeRange::unlimited(), "CAFDoctor_kukiChunk_title",
                                      "CAFDoctor_kukiChunk_usage", "CAFDoctor_kukiChunk_description"};
  return entryWithFirstBytes(kKuki, length, "CAFDoctor_kukiChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForedctChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kEdct = {"edct", false, {4, kNone}, "CAFDoctor_edctChunk_title",
                                      "CAFDoctor_edctChunk_usage", "CAFDoctor_edctChunk_description"};
  return entryWithFirstBytes(kEdct, length, "CAFDoctor_edctChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForpeakChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kPeak = {"peak", true, {4, kNone}, "CAFDoctor_peakChunk_title",
                                      "CAFDoctor_peakChunk_usage", "CAFDoctor_peakChunk_description"};
  return entryWithFirstBytes(kPeak, length, "CAFDoctor_peakChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryFormidiChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kMidi = {"midi", true, ChunkSizeRange::unlimited(), "CAFDoctor_midiChunk_title",
                                      "CAFDoctor_midiChunk_usage", "CAFDoctor_midiChunk_description"};
  return entryWithFirstBytes(kMidi, length, "CAFDoctor_midiChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForumidChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kUmid = {"umid", true, {64, 0}, "CAFDoctor_umidChunk_title", "CAFDoctor_umidChunk_usage",
                                      "CAFDoctor_umidChunk_description"};
  return entryWithFirstBytes(kUmid, length, "CAFDoctor_umidChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForldscChunkWithLength(uint64_t length)
{
  static constexpr ChunkKind kLdsc = {"ldsc", true, ChunkSizeRange::unlimited(), "CAFDoctor_ldscChunk_title",
                                      "CAFDoctor_ldscChunk_usage", "CAFDoctor_ldscChunk_description"};
  return entryWithFirstBytes(kLdsc, length, "CAFDoctor_ldscChunk_contentItem_data");
}

}  // namespace auscult
