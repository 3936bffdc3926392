// The readers of the CAF chunks of fixed fields and of raw data.
#include "doctors/CAFDoctor.h"
#include "containers/CAFChunkKinds.h"
#include "platform/ByteOrder.h"

#include "chart/Html.h"
#include "platform/FourCharCode.h"

#include <algorithm>

namespace auscult {
namespace {


constexpr uint64_t kSizeToEndOfFile = ~uint64_t{0};

}  // namespace

// -- The skeleton

std::shared_ptr<ErrorChartEntry> CAFDoctor::chunkError(const ChunkKind& kind, uint64_t length)
{
  const uint32_t code = kind.code;
  if (kind.onceOnly && hasEntryForChunk(code))
    return entryForDuplicateChunk(code);
  return lengthErrorForCAFChunk(kind.name, length, kind.sizes);
}

std::shared_ptr<ChunkChartEntry> CAFDoctor::chunkEntry(const ChunkKind& kind, uint64_t length)
{
  auto entry = ChunkChartEntry::entryWithChunkName(kind.code, length);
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
  static constexpr const ChunkKind& kDesc = chunkKindWithID(kCAFChunkKinds, "desc");
  if (auto error = chunkError(kDesc, length))
    return error;  // a duplicate does not replace the description already read
  auto entry = chunkEntry(kDesc, length);

  const std::vector<uint8_t> fields = fixedFields(32);
  desc_.mSampleRate = f64be(fields, 0);      // 0, 8 bytes: sample rate
  desc_.mFormatID = u32be(fields, 8);            // 8: format ID
  desc_.mFormatFlags = u32be(fields, 12);        // 12: format flags
  desc_.mBytesPerPacket = u32be(fields, 16);     // 16: bytes per packet
  desc_.mFramesPerPacket = u32be(fields, 20);    // 20: frames per packet
  desc_.mChannelsPerFrame = u32be(fields, 24);   // 24: channels per frame
  desc_.mBitsPerChannel = u32be(fields, 28);     // 28: bits per channel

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
  static constexpr const ChunkKind& kInst = chunkKindWithID(kCAFChunkKinds, "inst");
  if (auto error = chunkError(kInst, length))
    return error;
  auto entry = chunkEntry(kInst, length);

  const std::vector<uint8_t> fields = fixedFields(28);
  entry->addContentItemWithFloatValue(localized("CAFDoctor_instChunk_contentItem_baseNote"),
                                      f32be(fields, 0), false);  // 0, 32-bit float
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_lowNote"), s8(fields, 4),
                                     false);  // 4, 1 byte
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_highNote"), s8(fields, 5),
                                     false);  // 5, 1 byte
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_lowVelocity"), s8(fields, 6),
                                     false);  // 6, 1 byte
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_highVelocity"),
                                     s8(fields, 7), false);  // 7, 1 byte
  entry->addContentItemWithFloatValue(localized("CAFDoctor_instChunk_contentItem_gain"), f32be(fields, 8),
                                      false);  // 8, 32-bit float
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_startRegionID"),
                                            u32be(fields, 12), false);  // 12
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_sustainRegionID"),
                                            u32be(fields, 16), false);  // 16
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_releaseRegionID"),
                                            u32be(fields, 20), false);  // 20
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_instrumentID"),
                                            u32be(fields, 24), false);  // 24
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForpaktChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kPakt = chunkKindWithID(kCAFChunkKinds, "pakt");
  if (auto error = chunkError(kPakt, length))
    return error;
  auto entry = chunkEntry(kPakt, length);

  const std::vector<uint8_t> header = fixedFields(24);
  entry->addContentItemWithLongLongValue(localized("CAFDoctor_paktChunk_contentItem_numberOfPackets"),
                                         static_cast<int64_t>(u64be(header, 0)), false);  // 0, 8 bytes
  entry->addContentItemWithLongLongValue(localized("CAFDoctor_paktChunk_contentItem_numberOfValidFrames"),
                                         static_cast<int64_t>(u64be(header, 8)), false);  // 8, 8 bytes
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_paktChunk_contentItem_primingFrames"),
                                            u32be(header, 16), false);  // 16
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_paktChunk_contentItem_remainderFrames"),
                                            u32be(header, 20), false);  // 20
  // 24: the packet descriptions, variable-length integers, shown undecoded.
  entry->addGenericDataItem(localized("CAFDoctor_paktChunk_contentItem_descriptions"), firstBytesOfChunk(length - 24));
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForuuidChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kUuid = chunkKindWithID(kCAFChunkKinds, "uuid");
  if (auto error = chunkError(kUuid, length))
    return error;
  auto entry = chunkEntry(kUuid, length);
  entry->addGenericDataItem(localized("CAFDoctor_uuidChunk_contentItem_uuid"), fixedFields(16));  // 0, 16 bytes
  entry->addGenericDataItem(localized("CAFDoctor_uuidChunk_contentItem_data"), firstBytesOfChunk(length - 16));
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForovvwChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kOvvw = chunkKindWithID(kCAFChunkKinds, "ovvw");
  if (auto error = chunkError(kOvvw, length))
    return error;
  auto entry = chunkEntry(kOvvw, length);
  const std::vector<uint8_t> header = fixedFields(8);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_ovvwChunk_contentItem_editCount"),
                                            u32be(header, 0), false);  // 0
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_ovvwChunk_contentItem_framesPerSample"),
                                            u32be(header, 4), false);  // 4
  entry->addGenericDataItem(localized("CAFDoctor_ovvwChunk_contentItem_data"), firstBytesOfChunk(length - 8));
  return entry;
}

// -- Readers of raw data

std::shared_ptr<ChartEntry> CAFDoctor::entryFordataChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kData = chunkKindWithID(kCAFChunkKinds, "data");
  const uint32_t code = kData.code;
  if (hasEntryForChunk(code))
    return entryForDuplicateChunk(code);
  // The size -1 says the data runs to the end of the file: nothing to check.
  const bool toEndOfFile = length == kSizeToEndOfFile;
  if (!toEndOfFile) {
    if (auto error = lengthErrorForCAFChunk(kData.name, length, kData.sizes))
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
  static constexpr const ChunkKind& kChan = chunkKindWithID(kCAFChunkKinds, "chan");
  return entryWithFirstBytes(kChan, length, "CAFDoctor_chanChunk_contentItem_layoutData");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForfreeChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kFree = chunkKindWithID(kCAFChunkKinds, "free");
  return entryWithFirstBytes(kFree, length, "CAFDoctor_freeChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForkukiChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kKuki = chunkKindWithID(kCAFChunkKinds, "kuki");
  return entryWithFirstBytes(kKuki, length, "CAFDoctor_kukiChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForedctChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kEdct = chunkKindWithID(kCAFChunkKinds, "edct");
  return entryWithFirstBytes(kEdct, length, "CAFDoctor_edctChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForpeakChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kPeak = chunkKindWithID(kCAFChunkKinds, "peak");
  return entryWithFirstBytes(kPeak, length, "CAFDoctor_peakChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryFormidiChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kMidi = chunkKindWithID(kCAFChunkKinds, "midi");
  return entryWithFirstBytes(kMidi, length, "CAFDoctor_midiChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForumidChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kUmid = chunkKindWithID(kCAFChunkKinds, "umid");
  return entryWithFirstBytes(kUmid, length, "CAFDoctor_umidChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForldscChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kLdsc = chunkKindWithID(kCAFChunkKinds, "ldsc");
  return entryWithFirstBytes(kLdsc, length, "CAFDoctor_ldscChunk_contentItem_data");
}

}  // namespace auscult
