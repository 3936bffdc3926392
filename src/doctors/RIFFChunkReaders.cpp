// The readers of the chunk kinds RIFF WAVE and Wave64 share. Offsets in the
// comments count from the chunk's first data byte; every integer is in the
// container's byte order (little-endian but in RIFX).
#include "doctors/RIFFChunkReaders.h"

#include "chart/Html.h"
#include "chart/RowFlags.h"
#include "containers/Encodings.h"
#include "containers/FormatChunks.h"
#include "doctors/MetadataRows.h"
#include "metadata/Bext.h"
#include "doctors/ChunkDoctor.h"
#include "platform/ByteOrder.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

namespace auscult {
namespace {

using wave::kExtensibleExtensionSize;
using wave::kFormatExtensible;
using wave::kSubformatOffset;
using wave::storesFramedSamples;

// The format tag, the subformat's for WAVE_FORMAT_EXTENSIBLE when the chunk
// holds it.
uint16_t formatTagOf(ChunkFieldReader& fields)
{
  const uint16_t tag = fields.u16(wave::kFormatTagOffset);
  if (tag != kFormatExtensible || !fields.holds(kSubformatOffset, 2))
    return tag;
  // The subformat GUID, whose first two bytes are the format tag.
  if (fields.holds(kSubformatOffset, wave::kSubformatSize))
    return wave::subformatTag(fields.bytes(kSubformatOffset, wave::kSubformatSize), fields.byteOrder());
  return fields.u16(kSubformatOffset);
}

}  // namespace

// Readers that stream a file meet the audio before they know how to decode
// it; a rebuild writes the format chunk first.
std::shared_ptr<ErrorChartEntry> formatAfterAudioFinding(ChunkDoctor& doctor, std::string_view formatName)
{
  auto finding = Doctor::makeFinding("Doctor_formatAfterAudio_title",
                                     localizedFormat("Doctor_formatAfterAudio_description", formatName),
                                     ChartEntryLevelWarning);
  finding->setIndented(true);
  auto treatment = Doctor::makeTreatment("Doctor_formatAfterAudio_treatment_name",
                                         "Doctor_formatAfterAudio_treatment_description", TreatmentPrognosisGood);
  treatment->setRewrite(true);
  doctor.addTreatment(treatment, *finding);
  return finding;
}

const ChunkKind& RIFFChunkReaders::kind(const char (&id)[5]) const
{
  return *findChunkKind(kinds_, fourCharCode(id));
}

std::shared_ptr<ChartEntry> RIFFChunkReaders::entryForfmtChunk(uint64_t length)
{
  const ChunkKind& fmtKind = kind("fmt ");
  if (auto finding = doctor_.chunkFinding(fmtKind, length))
    return finding;
  auto entry = doctor_.chunkEntry(fmtKind, length);
  ChunkFieldReader fields = doctor_.fieldsOf(length);
  recordFormat(fields);

  // Field by field, so that each row knows its bytes; the layout is wave::WaveFormat's.
  // The compression code is shown and not interpreted.
  entry->addContentItemWithShortValue(localized(keys_.fmtCompressionCode), fields.s16(wave::kFormatTagOffset), false);
  const int16_t channels = fields.s16(wave::kChannelsOffset);
  entry->addContentItemWithShortValue(localized(keys_.fmtChannels), channels, channels <= 0);
  if (channels <= 0)
    Doctor::flag(*entry, keys_.fmtChannelsNoChannels, ChartEntryLevelError);
  entry->addContentItemWithUnsignedIntValue(localized(keys_.fmtSampleRate), fields.u32(wave::kSampleRateOffset),
                                            false);
  entry->addContentItemWithUnsignedIntValue(localized(keys_.fmtAvgBytesPerSec),
                                            fields.u32(wave::kAverageBytesPerSecondOffset), false);
  entry->addContentItemWithShortValue(localized(keys_.fmtBlockAlign), fields.s16(wave::kBlockAlignOffset), false);
  const int16_t depth = fields.s16(wave::kBitsPerSampleOffset);
  // Compressed encodings (GSM 6.10, MPEG, ...) may leave the bits per sample
  // 0: the range holds for sample encodings only.
  const bool badDepth = depth < 2 && storesSamples(fields);
  const bool impossibleDepth = !badDepth && depthImpossibleForEncoding(fields);
  entry->addContentItemWithShortValue(localized(keys_.fmtDepth), depth, badDepth || impossibleDepth);
  if (badDepth)
    Doctor::flag(*entry, keys_.fmtDepthBadDepth, ChartEntryLevelError);
  if (impossibleDepth)
    flagRowWithNote(*entry, localizedFormat("Doctor_fmtChunk_error_impossibleDepth", depth), ChartEntryLevelError);
  // The extra-format length, then a preview of the extra bytes the chunk
  // holds, whatever that length says.
  if (fields.holds(wave::kExtensionSizeOffset, 2)) {
    entry->addContentItemWithShortValue(localized(keys_.fmtExtraFormatLength), fields.s16(wave::kExtensionSizeOffset),
                                        false);
    entry->addGenericDataItem(localized(keys_.fmtExtraFormatData),
                              fields.upTo(wave::kExtendedFormatSize, ChunkDoctor::kChunkPreviewLength));
  }
  checkExtension(*entry, fields);
  checkFrameFields(fields);
  if (doctor_.metChunk(fourCharCode("data")))
    doctor_.appendAfterNextEntry(formatAfterAudioFinding(doctor_, "fmt"));
  return entry;
}

// WAVE_FORMAT_EXTENSIBLE needs its 22 bytes of extension (valid bits,
// channel mask, subformat GUID). The extension size of any format but plain
// PCM (whose readers never look at it), where the chunk holds one, must stay
// within the chunk: readers that trust it read past the format.
void RIFFChunkReaders::checkExtension(ChartEntry& entry, ChunkFieldReader& fields)
{
  const uint16_t tag = fields.u16(wave::kFormatTagOffset);
  const bool holdsSize = fields.holds(wave::kExtensionSizeOffset, 2);
  const uint16_t extensionSize = fields.u16(wave::kExtensionSizeOffset);
  if (tag == kFormatExtensible && (!holdsSize || extensionSize < kExtensibleExtensionSize))
    Doctor::flag(entry, "Doctor_fmtChunk_error_shortExtension", ChartEntryLevelWarning);
  else if (tag != wave::kFormatPCM && holdsSize && extensionSize > fields.bytesFrom(wave::kExtensionSizeOffset + 2))
    Doctor::flag(entry, "Doctor_fmtChunk_error_extensionPastChunk", ChartEntryLevelWarning);
}

// For sample encodings the block alignment and the bytes per second follow
// from the channels, the bits and the rate; readers that trust the fields
// over them play the sound at the wrong speed or misalign its frames. The
// treatment writes the values they imply. Only from valid channels and
// bits: where those are wrong themselves, the two fields may be the right ones.
void RIFFChunkReaders::checkFrameFields(ChunkFieldReader& fields)
{
  const uint16_t channels = fields.u16(wave::kChannelsOffset);
  const uint16_t bits = fields.u16(wave::kBitsPerSampleOffset);
  const bool validChannels = fields.s16(wave::kChannelsOffset) > 0;
  const bool validBits = fields.s16(wave::kBitsPerSampleOffset) >= 2 && !depthImpossibleForEncoding(fields);
  if (!storesSamples(fields) || !validChannels || !validBits || !fields.holds(wave::kBitsPerSampleOffset, 2))
    return;
  const uint32_t rate = fields.u32(wave::kSampleRateOffset);
  const uint64_t blockAlign = uint64_t{channels} * ((bits + 7u) / 8u);  // below 2^16 × 2^13
  const uint64_t byteRate = uint64_t{rate} * blockAlign;
  const bool fits = blockAlign <= 0xFFFF && byteRate <= 0xFFFFFFFF;
  const uint16_t blockAlignField = fields.u16(wave::kBlockAlignOffset);
  const uint32_t byteRateField = fields.u32(wave::kAverageBytesPerSecondOffset);
  if (!fits || (blockAlignField == blockAlign && byteRateField == byteRate))
    return;
  if (const std::optional<uint64_t> width = containerWidth(fields)) {
    doctor_.appendAfterNextEntry(Doctor::makeNote(
        "Doctor_fmtChunk_note_widerContainer_title",
        localizedFormat("Doctor_fmtChunk_note_widerContainer_description", bits, *width)));
    return;
  }
  auto finding = Doctor::makeFinding(
      "Doctor_fmtChunk_error_frameFields_title",
      localizedFormat("Doctor_fmtChunk_error_frameFields_description", blockAlignField, byteRateField, blockAlign,
                      byteRate),
      ChartEntryLevelWarning);
  finding->setIndented(true);
  auto treatment =
      Doctor::makeTreatment("Doctor_fmtChunk_treatment_frameFields_name",
                            "Doctor_fmtChunk_treatment_frameFields_description", TreatmentPrognosisGood);
  const uint64_t start = fields.start();
  Doctor::addPatch(*treatment, start + wave::kAverageBytesPerSecondOffset,
                   bytesOfUnsigned(byteRate, 4, fields.byteOrder()));
  Doctor::addPatch(*treatment, start + wave::kBlockAlignOffset, bytesOfUnsigned(blockAlign, 2, fields.byteOrder()));
  doctor_.addTreatment(treatment, *finding);
  doctor_.appendAfterNextEntry(finding);
}

// PCM, IEEE float, A-law and µ-law, directly or as the subformat of
// WAVE_FORMAT_EXTENSIBLE (whose subformat the chunk may not hold): the
// encodings whose samples have a bit depth.
bool RIFFChunkReaders::storesSamples(ChunkFieldReader& fields)
{
  const uint16_t tag = formatTagOf(fields);
  return storesFramedSamples(tag) || tag == kFormatExtensible;
}

// Plain PCM samples stored each in a wider container than their bits take
// (24 bits in 4 bytes, say): the block alignment gives every channel a whole
// width of 2, 3 or 4 bytes that holds the bits, and the bytes per second
// count that width. Readers take the width from the block alignment.
std::optional<uint64_t> RIFFChunkReaders::containerWidth(ChunkFieldReader& fields)
{
  const uint16_t channels = fields.u16(wave::kChannelsOffset);
  const uint16_t bits = fields.u16(wave::kBitsPerSampleOffset);
  const uint16_t blockAlign = fields.u16(wave::kBlockAlignOffset);
  if (fields.u16(wave::kFormatTagOffset) != wave::kFormatPCM || channels == 0 || blockAlign % channels != 0)
    return std::nullopt;
  const uint64_t width = blockAlign / channels;
  const uint64_t byteRate = uint64_t{fields.u32(wave::kSampleRateOffset)} * blockAlign;
  if (width < 2 || width > 4 || bits > 8 * width || fields.u32(wave::kAverageBytesPerSecondOffset) != byteRate)
    return std::nullopt;
  return width;
}

// PCM samples of more than 32 bits, floating-point ones of other than 32 or
// 64: no reader decodes them, whether or not the file holds a frame.
bool RIFFChunkReaders::depthImpossibleForEncoding(ChunkFieldReader& fields)
{
  const uint16_t bits = fields.u16(wave::kBitsPerSampleOffset);
  switch (formatTagOf(fields)) {
  case wave::kFormatPCM: return bits == 0 || bits > 32;
  case wave::kFormatIEEEFloat: return bits != 32 && bits != 64;
  default: return false;
  }
}

void RIFFChunkReaders::recordFormat(ChunkFieldReader& fields)
{
  if (formatRead_)
    return;
  formatRead_ = true;
  facts_.encoding = formatTagOf(fields);
  facts_.sampleKind = wave::sampleKindOfTag(*facts_.encoding);
  facts_.byteOrder = fields.byteOrder();
  facts_.channels = fields.u16(wave::kChannelsOffset);
  facts_.sampleRate = static_cast<double>(fields.u32(wave::kSampleRateOffset));
  facts_.bitsPerSample = fields.u16(wave::kBitsPerSampleOffset);
  if (const uint16_t blockAlign = fields.u16(wave::kBlockAlignOffset); blockAlign != 0)
    facts_.blockAlignment = blockAlign;
}

std::shared_ptr<ChartEntry> RIFFChunkReaders::entryFordataChunk(uint64_t length)
{
  const ChunkKind& dataKind = kind("data");
  // Before the finding: audio that runs past the end of the file is still
  // the audio, as far as the file holds it.
  recordAudio(length);
  const bool emptyRecording = length == 0 && doctor_.followedByAChunkOrTheEnd(0);
  if (auto finding = doctor_.chunkFinding(dataKind, length))
    return finding;
  auto entry = doctor_.chunkEntry(dataKind, length);
  entry->addGenericDataItem(localized(keys_.dataSoundData),
                            doctor_.fieldsOf(length).upTo(0, ChunkDoctor::kChunkPreviewLength));
  // Bytes after the last whole frame: readers leave them out.
  if (facts_.blockAlignment && facts_.encoding && storesFramedSamples(*facts_.encoding) &&
      length % *facts_.blockAlignment != 0)
    doctor_.appendAfterNextEntry(Doctor::makeNote(
        "Doctor_note_partialFrame_title",
        localizedFormat("Doctor_note_partialFrame_description", length % *facts_.blockAlignment)));
  // An empty recording is still a recording: worth a word, not a defect.
  if (emptyRecording)
    doctor_.appendAfterNextEntry(
        Doctor::makeNote("Doctor_note_noAudioFrames_title", localized("Doctor_note_noAudioFrames_description")));
  return entry;
}

void RIFFChunkReaders::recordAudio(uint64_t length)
{
  if (audioRead_)
    return;
  audioRead_ = true;
  uint64_t position = 0;  // the data's first byte
  doctor_.patient()->getPosition(position);
  const uint64_t fileLength = doctor_.patient()->length();
  const uint64_t held = position <= fileLength ? fileLength - position : 0;
  facts_.audioOffset = position;
  facts_.audioLength = std::min(length, held);
}

// May occur more than once: every "fact" chunk is decoded, and the first
// that holds a sample count gives it.
std::shared_ptr<ChartEntry> RIFFChunkReaders::entryForfactChunk(uint64_t length)
{
  const ChunkKind& factKind = kind("fact");
  if (auto finding = doctor_.chunkFinding(factKind, length))
    return finding;
  auto entry = doctor_.chunkEntry(factKind, length);
  ChunkFieldReader fields = doctor_.fieldsOf(length);
  if (!factSampleCount_ && fields.holds(0, 4)) {
    factSampleCount_ = fields.u32(0);  // 0, 4: the sample count
    doctor_.metadata().factSampleCount = factSampleCount_;
  }
  entry->addGenericDataItem(localized(keys_.factData), fields.upTo(0, ChunkDoctor::kChunkPreviewLength));
  return entry;
}

// The broadcast audio extension, decoded by Bext.
std::shared_ptr<ChartEntry> RIFFChunkReaders::entryForbextChunk(uint64_t length)
{
  const ChunkKind& bextKind = kind("bext");
  if (auto finding = doctor_.chunkFinding(bextKind, length))
    return finding;
  auto entry = doctor_.chunkEntry(bextKind, length);
  ChunkFieldReader fields = doctor_.fieldsOf(length);
  const Bext bext = Bext::decode(fields);
  addBextRows(*entry, bext, keys_);
  MetadataFacts& metadata = doctor_.metadata();
  metadata.bextTimeReference = bext.timeReference.value;
  if (!bext.codingHistory.lines.empty())
    metadata.lastCodingHistoryLine = bext.codingHistory.lines.back();
  doctor_.metadata().bextEntry = entry;
  return entry;
}

void RIFFChunkReaders::completeFacts()
{
  if (!facts_.encoding)
    return;  // without a format, the frames are unknown
  if (storesFramedSamples(*facts_.encoding))
    facts_.setFramesFromLength();
  else if (factSampleCount_)
    facts_.frames = *factSampleCount_;
}

}  // namespace auscult
