// The readers of the CAF chunks of fixed fields and of raw data. Every
// reader asks chunkFinding() first and returns the finding when there is one;
// otherwise it reads the chunk's big-endian fields by their offsets.
#include "doctors/CAFDoctor.h"

#include "chart/Html.h"
#include "containers/CAFChunkKinds.h"
#include "containers/CAFChunksAfterAudio.h"
#include "containers/Encodings.h"
#include "containers/ContainerHeaders.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <cmath>
#include <bit>

namespace auscult {

// -- Readers of fixed fields

std::shared_ptr<ChartEntry> CAFDoctor::entryFordescChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kDesc = chunkKindWithID(kCAFChunkKinds, "desc");
  if (auto finding = chunkFinding(kDesc, length))
    return finding;  // a duplicate does not replace the description already read
  auto entry = chunkEntry(kDesc, length);

  ChunkFieldReader fields = fieldsOf(length);
  // Field by field, so that each row knows its bytes; the layout is CAFAudioDescription's.
  desc_.mSampleRate = std::bit_cast<double>(fields.u64be(caf::kSampleRateOffset));
  desc_.mFormatID = fields.code(caf::kFormatIDOffset);
  desc_.mFormatFlags = fields.u32be(caf::kFormatFlagsOffset);
  desc_.mBytesPerPacket = fields.u32be(caf::kBytesPerPacketOffset);
  desc_.mFramesPerPacket = fields.u32be(caf::kFramesPerPacketOffset);
  desc_.mChannelsPerFrame = fields.u32be(caf::kChannelsPerFrameOffset);
  desc_.mBitsPerChannel = fields.u32be(caf::kBitsPerChannelOffset);
  setDescriptionFacts();

  // What no reader can decode: no rate, no channels, lpcm samples of no
  // size or of a size no machine has, packets that do not hold the frames.
  const bool lpcm = desc_.mFormatID == caf::kLinearPCM;
  const bool badRate = !(desc_.mSampleRate > 0.0) || std::isinf(desc_.mSampleRate);
  const bool noChannels = desc_.mChannelsPerFrame == 0;
  const bool badBits = lpcm && (desc_.mBitsPerChannel == 0 || desc_.mBitsPerChannel > 64);
  const bool badPacket = lpcm && !badBits && !noChannels && desc_.mBitsPerChannel % 8 == 0 &&
                         desc_.mBytesPerPacket != uint64_t{desc_.mChannelsPerFrame} * (desc_.mBitsPerChannel / 8);
  entry->addContentItemWithDoubleValue(localized("CAFDoctor_descChunk_contentItem_sampleRate"), desc_.mSampleRate,
                                       badRate);
  entry->addContentItem(localized("CAFDoctor_descChunk_contentItem_formatID"),
                        ChartEntry::hexStringForIntValue(static_cast<int32_t>(desc_.mFormatID)),
                        htmlEscape(stringWithFourCharCode(desc_.mFormatID)), false);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_descChunk_contentItem_formatFlags"),
                                            desc_.mFormatFlags, false);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_descChunk_contentItem_bytesPerPacket"),
                                            desc_.mBytesPerPacket, badPacket);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_descChunk_contentItem_framesPerPacket"),
                                            desc_.mFramesPerPacket, false);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_descChunk_contentItem_channelsPerFrame"),
                                            desc_.mChannelsPerFrame, noChannels);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_descChunk_contentItem_bitsPerChannel"),
                                            desc_.mBitsPerChannel, badBits);
  if (badRate)
    flag(*entry, "CAFDoctor_descChunk_error_badSampleRate", ChartEntryLevelError);
  if (noChannels)
    flag(*entry, "CAFDoctor_descChunk_error_noChannels", ChartEntryLevelError);
  if (badBits)
    flag(*entry, "CAFDoctor_descChunk_error_badBits", ChartEntryLevelError);
  if (badPacket)
    flag(*entry, "CAFDoctor_descChunk_error_badPacketSize", ChartEntryLevelError);
  return entry;
}

void CAFDoctor::setDescriptionFacts()
{
  AudioFacts& audio = facts();
  audio.sampleRate = desc_.mSampleRate;
  audio.encoding = desc_.mFormatID;
  audio.sampleKind = caf::sampleKindOf(desc_.mFormatID, desc_.mFormatFlags);
  audio.byteOrder = caf::byteOrderOf(desc_.mFormatFlags);
  audio.channels = desc_.mChannelsPerFrame;
  audio.bitsPerSample = desc_.mBitsPerChannel;
  // 0 bytes per packet: packets of varying size, which the packet table gives.
  if (desc_.mBytesPerPacket != 0)
    audio.blockAlignment = desc_.mBytesPerPacket;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForinstChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kInst = chunkKindWithID(kCAFChunkKinds, "inst");
  if (auto finding = chunkFinding(kInst, length))
    return finding;
  auto entry = chunkEntry(kInst, length);

  ChunkFieldReader fields = fieldsOf(length);
  entry->addContentItemWithFloatValue(localized("CAFDoctor_instChunk_contentItem_baseNote"),
                                      std::bit_cast<float>(fields.u32be(0)), false);  // 0, 32-bit float
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_lowNote"), fields.s8(4),
                                     false);  // 4, 1 byte
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_highNote"), fields.s8(5),
                                     false);  // 5, 1 byte
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_lowVelocity"), fields.s8(6),
                                     false);  // 6, 1 byte
  entry->addContentItemWithCharValue(localized("CAFDoctor_instChunk_contentItem_highVelocity"), fields.s8(7),
                                     false);  // 7, 1 byte
  entry->addContentItemWithFloatValue(localized("CAFDoctor_instChunk_contentItem_gain"),
                                      std::bit_cast<float>(fields.u32be(8)), false);  // 8, 32-bit float
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_startRegionID"),
                                            fields.u32be(12), false);  // 12
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_sustainRegionID"),
                                            fields.u32be(16), false);  // 16
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_releaseRegionID"),
                                            fields.u32be(20), false);  // 20
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_instChunk_contentItem_instrumentID"),
                                            fields.u32be(24), false);  // 24
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForpaktChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kPakt = chunkKindWithID(kCAFChunkKinds, "pakt");
  if (auto finding = chunkFinding(kPakt, length))
    return finding;
  auto entry = chunkEntry(kPakt, length);

  ChunkFieldReader fields = fieldsOf(length);
  const auto packets = static_cast<int64_t>(fields.u64be(0));      // 0, 8 bytes: number of packets
  const auto validFrames = static_cast<int64_t>(fields.u64be(8));  // 8, 8 bytes: number of valid frames
  // A negative count of frames counts nothing.
  if (validFrames >= 0)
    paktValidFrames_ = static_cast<uint64_t>(validFrames);
  entry->addContentItemWithLongLongValue(localized("CAFDoctor_paktChunk_contentItem_numberOfPackets"), packets,
                                         false);
  entry->addContentItemWithLongLongValue(localized("CAFDoctor_paktChunk_contentItem_numberOfValidFrames"),
                                         validFrames, false);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_paktChunk_contentItem_primingFrames"),
                                            fields.u32be(16), false);  // 16
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_paktChunk_contentItem_remainderFrames"),
                                            fields.u32be(20), false);  // 20
  // 24: the packet descriptions, variable-length integers, shown undecoded.
  entry->addGenericDataItem(localized("CAFDoctor_paktChunk_contentItem_descriptions"),
                            fields.upTo(24, kChunkPreviewLength));
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForuuidChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kUuid = chunkKindWithID(kCAFChunkKinds, "uuid");
  if (auto finding = chunkFinding(kUuid, length))
    return finding;
  auto entry = chunkEntry(kUuid, length);
  ChunkFieldReader fields = fieldsOf(length);
  entry->addGenericDataItem(localized("CAFDoctor_uuidChunk_contentItem_uuid"), fields.bytes(0, 16));  // 0, 16 bytes
  entry->addGenericDataItem(localized("CAFDoctor_uuidChunk_contentItem_data"), fields.upTo(16, kChunkPreviewLength));
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForovvwChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kOvvw = chunkKindWithID(kCAFChunkKinds, "ovvw");
  if (auto finding = chunkFinding(kOvvw, length))
    return finding;
  auto entry = chunkEntry(kOvvw, length);
  ChunkFieldReader fields = fieldsOf(length);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_ovvwChunk_contentItem_editCount"),
                                            fields.u32be(0), false);  // 0
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_ovvwChunk_contentItem_framesPerSample"),
                                            fields.u32be(4), false);  // 4
  entry->addGenericDataItem(localized("CAFDoctor_ovvwChunk_contentItem_data"), fields.upTo(8, kChunkPreviewLength));
  return entry;
}

// -- Readers of raw data

std::shared_ptr<ChartEntry> CAFDoctor::entryFordataChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kData = chunkKindWithID(kCAFChunkKinds, "data");
  // The size -1 says the data runs to the end of the file: it has no length
  // to check, only a first data chunk to follow.
  const bool toEndOfFile = length == caf::kSizeToEndOfFile;
  std::shared_ptr<ErrorChartEntry> finding;
  if (!toEndOfFile)
    finding = chunkFinding(kData, length);
  else if (hasEntryForChunk(kData.code))
    finding = entryForDuplicateChunk(kData.code);
  if (finding)
    return finding;

  auto entry = chunkEntry(kData, length);
  const uint64_t start = patientPosition();
  const bool editCountThenAChunk = followedByAChunkOrTheEnd(4);
  const uint64_t fileLength = patient()->length();
  const uint64_t remaining = start < fileLength ? fileLength - start : 0;
  // The length check placed a chunk of its own size inside the file.
  const uint64_t held = toEndOfFile ? heldToTheEnd(start, remaining) : std::min(length, remaining);
  // The first bytes of the sound data, which begins with the 4-byte edit count.
  entry->addGenericDataItem(localized("CAFDoctor_dataChunk_contentItem_soundData"),
                            fieldsOf(held).upTo(0, kChunkPreviewLength));
  setAudioRangeFacts(start, held);
  // The edit count alone: an empty recording, worth a word.
  if (held == 4 && editCountThenAChunk)
    appendAfterNextEntry(makeNote("Doctor_note_noAudioFrames_title", localized("Doctor_note_noAudioFrames_description")));
  return entry;
}

// The bytes of a data chunk of size -1: the REMAINING bytes of the file, or
// those up to the chunks that follow its audio, where the walk then goes on.
uint64_t CAFDoctor::heldToTheEnd(uint64_t start, uint64_t remaining)
{
  // 0, 4 bytes: the edit count; the packets follow it.
  const auto after =
      remaining >= 4 ? caf::chunksAfterAudio(*patient(), start + 4, desc_.mBytesPerPacket) : std::nullopt;
  if (!after)
    return remaining;
  chunksAfterAudio_ = *after;
  appendAfterNextEntry(chunksAfterAudioFinding(*after));
  patient()->setPosition(start);  // the finding read the chunk's ID
  return *after - start;
}

// Chunks after audio whose size says it runs to the end of the file: readers
// that trust the size play them as sound. A rebuild writes the audio's size.
std::shared_ptr<ErrorChartEntry> CAFDoctor::chunksAfterAudioFinding(uint64_t position)
{
  auto finding = makeFinding(
      "CAFDoctor_error_chunksAfterAudio_title",
      localizedFormat("CAFDoctor_error_chunksAfterAudio_description", position,
                      htmlEscape(stringWithFourCharCode(codeAt(position)))),
      ChartEntryLevelWarning);
  finding->setIndented(true);
  auto treatment = makeTreatment("CAFDoctor_treatment_chunksAfterAudio_name",
                                 "CAFDoctor_treatment_chunksAfterAudio_description", TreatmentPrognosisGood);
  treatment->setRewrite(true);
  addTreatment(treatment, *finding);
  return finding;
}

void CAFDoctor::setAudioRangeFacts(uint64_t start, uint64_t held)
{
  // 0, 4 bytes: the edit count; the audio follows it.
  const uint64_t editCount = std::min<uint64_t>(held, 4);
  facts().audioOffset = start + editCount;
  facts().audioLength = held - editCount;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForRawChunk(const ChunkKind& kind, uint64_t length,
                                                        std::string_view itemKey)
{
  if (auto finding = chunkFinding(kind, length))
    return finding;
  auto entry = chunkEntry(kind, length);
  entry->addGenericDataItem(localized(itemKey), fieldsOf(length).upTo(0, kChunkPreviewLength));
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForchanChunkWithLength(uint64_t length)
{
  // A channel layout is 12 bytes (tag, bitmap, description count) and 20 per
  // channel description; a layout given by its tag alone has none.
  static constexpr const ChunkKind& kChan = chunkKindWithID(kCAFChunkKinds, "chan");
  return entryForRawChunk(kChan, length, "CAFDoctor_chanChunk_contentItem_layoutData");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForfreeChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kFree = chunkKindWithID(kCAFChunkKinds, "free");
  return entryForRawChunk(kFree, length, "CAFDoctor_freeChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForkukiChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kKuki = chunkKindWithID(kCAFChunkKinds, "kuki");
  return entryForRawChunk(kKuki, length, "CAFDoctor_kukiChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForedctChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kEdct = chunkKindWithID(kCAFChunkKinds, "edct");
  return entryForRawChunk(kEdct, length, "CAFDoctor_edctChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForpeakChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kPeak = chunkKindWithID(kCAFChunkKinds, "peak");
  return entryForRawChunk(kPeak, length, "CAFDoctor_peakChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryFormidiChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kMidi = chunkKindWithID(kCAFChunkKinds, "midi");
  return entryForRawChunk(kMidi, length, "CAFDoctor_midiChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForumidChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kUmid = chunkKindWithID(kCAFChunkKinds, "umid");
  return entryForRawChunk(kUmid, length, "CAFDoctor_umidChunk_contentItem_data");
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForldscChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kLdsc = chunkKindWithID(kCAFChunkKinds, "ldsc");
  return entryForRawChunk(kLdsc, length, "CAFDoctor_ldscChunk_contentItem_data");
}

}  // namespace auscult
