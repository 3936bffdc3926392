#include "doctors/WAVEDoctor.h"

#include "platform/ByteOrder.h"
#include "chart/Html.h"
#include "containers/ChunkLayout.h"
#include "containers/ContainerHeaders.h"
#include "containers/OversizedRIFF.h"
#include "containers/WAVEChunkKinds.h"
#include "metadata/ChunkRecordCap.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <vector>

namespace auscult {
namespace {

// The RIFF header: "RIFF", the size S of what follows it, the form type.
constexpr uint64_t kRIFFSizePosition = riff::kSizePosition;
constexpr uint64_t kFormTypePosition = riff::kFormTypePosition;
constexpr uint64_t kFirstChunkPosition = kRIFFLayout.firstChunkOffset;
// The bytes the RIFF size does not count: "RIFF" and the size itself.
constexpr uint64_t kRIFFPreamble = riff::kPreamble;
// A chunk header: a 4-byte ID and a 4-byte size (big-endian in RIFX).
constexpr uint64_t kChunkHeaderSize = kRIFFLayout.headerSize();
constexpr uint64_t kLargestSizeField = 0xFFFFFFFF;

// The rows of the readers WAVE shares with Wave64, under WAVE's keys.
constexpr RIFFChunkRowKeys kWAVERowKeys = {
    .fmtCompressionCode = "WAVEDoctor_fmtChunk_contentItem_compressionCode",
    .fmtChannels = "WAVEDoctor_fmtChunk_contentItem_channels",
    .fmtChannelsNoChannels = "WAVEDoctor_fmtChunk_contentItem_channels_error_noChannels",
    .fmtSampleRate = "WAVEDoctor_fmtChunk_contentItem_sampleRate",
    .fmtAvgBytesPerSec = "WAVEDoctor_fmtChunk_contentItem_avgBytesPerSec",
    .fmtBlockAlign = "WAVEDoctor_fmtChunk_contentItem_blockAlign",
    .fmtDepth = "WAVEDoctor_fmtChunk_contentItem_depth",
    .fmtDepthBadDepth = "WAVEDoctor_fmtChunk_contentItem_depth_error_badDepth",
    .fmtExtraFormatLength = "WAVEDoctor_fmtChunk_contentItem_extraFormatLength",
    .fmtExtraFormatData = "WAVEDoctor_fmtChunk_contentItem_extraFormatData",
    .dataSoundData = "WAVEDoctor_dataChunk_contentItem_soundData",
    .factData = "WAVEDoctor_factChunk_contentItem_data",
    .bextDescription = "WAVEDoctor_bextChunk_contentItem_description",
    .bextOriginator = "WAVEDoctor_bextChunk_contentItem_originator",
    .bextOriginatorReference = "WAVEDoctor_bextChunk_contentItem_originatorReference",
    .bextOriginationDate = "WAVEDoctor_bextChunk_contentItem_originationDate",
    .bextOriginationTime = "WAVEDoctor_bextChunk_contentItem_originationTime",
    .bextTimeReference = "WAVEDoctor_bextChunk_contentItem_timeReference",
    .bextSMPTEUMID = "WAVEDoctor_bextChunk_contentItem_SMPTEUMID",
    .bextCodingHistory = "WAVEDoctor_bextChunk_contentItem_codingHistory",
};

}  // namespace

WAVEDoctor::WAVEDoctor() : riffReaders_(*this, kWAVEChunkKinds, kWAVERowKeys, facts()) {}

bool WAVEDoctor::canDiagnosePatient(QORFileReader& patient)
{
  uint32_t magic = 0;  // a patient shorter than 4 bytes keeps 0
  patient.setPositionToBeginning();
  patient.getIntValue(magic);
  return byteReversed(magic) == riff::kMagic;
}

// The RIFF size is judged after the walk, which tells whether a size one
// byte off is about the last chunk's pad byte and which chunks a cut at the
// declared end would lose; its finding then moves ahead of the walk's rows.
bool WAVEDoctor::diagnose()
{
  facts().container = chunkLayout().byteOrder == ByteOrder::big ? FileContainer::RIFX : FileContainer::WAVE;
  const RIFFSizeFit fit = riffSizeFit();
  const Place walkStart = place();
  const bool walked = walksAfter(fit) && checkFormType() && walkChunks();
  const bool padLeftOut = walked && fit == RIFFSizeFit::shortOfLastByte && noteSizeLeavingOutPad();
  const Place afterWalk = place();
  checkRIFFSize(fit, walked, padLeftOut);
  moveAhead(afterWalk, walkStart);
  const bool completed = walked && checkRequiredChunks();
  riffReaders_.completeFacts();
  completeMetadata();
  return completed;
}

std::span<const ChunkReader> WAVEDoctor::chunkReaders() const
{
  static constexpr ChunkReader kReaders[] = {
      {"fmt ", chunkReader<&WAVEDoctor::entryForfmt_ChunkWithLength>},
      {"data", chunkReader<&WAVEDoctor::entryFordataChunkWithLength>},
      {"fact", chunkReader<&WAVEDoctor::entryForfactChunkWithLength>},
      {"wavl", chunkReader<&WAVEDoctor::entryForwavlChunkWithLength>},
      {"inst", chunkReader<&WAVEDoctor::entryForinstChunkWithLength>},
      {"cue ", chunkReader<&WAVEDoctor::entryForcue_ChunkWithLength>},
      {"LIST", chunkReader<&WAVEDoctor::entryForLISTChunkWithLength>},
      {"smpl", chunkReader<&WAVEDoctor::entryForsmplChunkWithLength>},
      {"bext", chunkReader<&WAVEDoctor::entryForbextChunkWithLength>},
      {"ds64", chunkReader<&WAVEDoctor::entryFords64ChunkWithLength>},
      {"chna", chunkReader<&WAVEDoctor::entryForchnaChunkWithLength>},
      {"axml", chunkReader<&WAVEDoctor::entryForaxmlChunkWithLength>},
      {"bxml", chunkReader<&WAVEDoctor::entryForbxmlChunkWithLength>},
      {"MD5 ", chunkReader<&WAVEDoctor::entryForMD5_ChunkWithLength>},
  };
  return kReaders;
}

// A size that does not fit (a file over 4 GiB) becomes the largest the field
// holds: its low 32 bits would declare an arbitrary, smaller size and hide the
// data beyond it.
std::vector<uint8_t> WAVEDoctor::sizeFieldBytes(uint64_t size) const
{
  return bytesOfUnsigned(std::min(size, kLargestSizeField), 4, chunkLayout().byteOrder);
}

uint32_t WAVEDoctor::sizeFieldAt(uint64_t position) const
{
  uint32_t field = 0;  // read little-endian
  if (!patient()->setPosition(position) || !patient()->getIntValue(field))
    return 0;
  return chunkLayout().byteOrder == ByteOrder::big ? byteReversed(field) : field;
}

// -- The RIFF header

WAVEDoctor::RIFFSizeFit WAVEDoctor::riffSizeFit()
{
  const uint64_t fileLength = patient()->length();
  const uint32_t riffSize = sizeFieldAt(kRIFFSizePosition);  // S; unreadable counts as 0
  riffSize_ = riffSize;
  if (riff::isPastSizeFieldReach(fileLength))
    return RIFFSizeFit::pastReach;
  if (fileLength < kRIFFPreamble)
    return RIFFSizeFit::tooSmall;
  const uint64_t bytesAfterSize = fileLength - kRIFFPreamble;
  if (riffSize == bytesAfterSize)
    return RIFFSizeFit::fits;
  if (riffSize > bytesAfterSize)
    return riffSize == bytesAfterSize + 1 && fileLength % 2 == 1 ? RIFFSizeFit::pastByOne : RIFFSizeFit::tooBig;
  return riffSize + uint64_t{1} == bytesAfterSize && lastByteIsZero() ? RIFFSizeFit::shortOfLastByte
                                                                       : RIFFSizeFit::tooSmall;
}

// The chunks are walked whatever the RIFF size declares, in a file that
// holds the RIFF header; one that ends inside it has no form type and no
// chunk, and its size finding says all there is.
bool WAVEDoctor::walksAfter(RIFFSizeFit fit) const
{
  const bool sizeFinding = fit == RIFFSizeFit::tooBig || fit == RIFFSizeFit::tooSmall;
  return !sizeFinding || patient()->length() >= kFirstChunkPosition;
}

// A size one byte off is a finding only when the walk reached the end and
// found no pad byte to account for it; a walk stopped short cannot tell.
void WAVEDoctor::checkRIFFSize(RIFFSizeFit fit, bool walked, bool padLeftOut)
{
  const uint64_t fileLength = patient()->length();
  switch (fit) {
  case RIFFSizeFit::fits:
    break;
  case RIFFSizeFit::pastByOne:
    if (walked && !lastPadFoundMissing())
      appendIFFSizeTooBigFinding(riffSize_, fileLength);
    break;
  case RIFFSizeFit::tooBig:
    appendIFFSizeTooBigFinding(riffSize_, fileLength);
    break;
  case RIFFSizeFit::shortOfLastByte:
    if (walked && !padLeftOut)
      appendIFFSizeTooSmallFinding(riffSize_, fileLength);
    break;
  case RIFFSizeFit::tooSmall:
    appendIFFSizeTooSmallFinding(riffSize_, fileLength);
    break;
  case RIFFSizeFit::pastReach:
    appendPastReachFinding();
    break;
  }
}

bool WAVEDoctor::checkFormType()
{
  uint32_t formType = 0;  // T
  patient()->setPosition(kFormTypePosition);
  patient()->getIntValue(formType);
  formType = byteReversed(formType);
  if (formType != riff::kFormType) {
    appendBadRIFFTypeFinding(formType);
    return false;
  }
  return true;
}

std::shared_ptr<ErrorChartEntry> WAVEDoctor::appendIFFSizeTooBigFinding(uint32_t riffSize, uint64_t fileLength)
{
  auto finding = makeFinding("WAVEDoctor_error_iffSizeTooBig_title",
                             localizedFormat("WAVEDoctor_error_iffSizeTooBig_description", riffSize),
                             ChartEntryLevelError);
  appendEntry(finding);
  auto fix = makeTreatment("WAVEDoctor_treatment_iffSizeTooBig_name", "WAVEDoctor_treatment_iffSizeTooBig_description",
                           TreatmentPrognosisGood);
  // S > L − 8 here, so L ≥ 8 and L − 8 < S fits the field.
  addPatch(*fix, kRIFFSizePosition, sizeFieldBytes(fileLength - kRIFFPreamble));
  addTreatment(fix, *finding);
  return finding;
}

std::shared_ptr<ErrorChartEntry> WAVEDoctor::appendIFFSizeTooSmallFinding(uint32_t riffSize, uint64_t fileLength)
{
  auto finding = makeFinding("WAVEDoctor_error_iffSizeTooSmall_title",
                             localizedFormat("WAVEDoctor_error_iffSizeTooSmall_description", riffSize),
                             ChartEntryLevelWarning);
  appendEntry(finding);
  // A file shorter than the 8 bytes of "RIFF" and its size has no size to
  // correct and no form to keep: cutting "to S + 8" would lengthen it.
  if (fileLength < kRIFFPreamble)
    return finding;
  const uint64_t declaredEnd = uint64_t{riffSize} + kRIFFPreamble;  // S < 2^32: never wraps
  auto truncate = makeTreatment("WAVEDoctor_treatment_iffSizeTooSmall_truncate_name",
                                "WAVEDoctor_treatment_iffSizeTooSmall_truncate_description", TreatmentPrognosisGood);
  truncate->setFileLength(declaredEnd);
  auto extend = makeTreatment("WAVEDoctor_treatment_iffSizeTooSmall_extend_name",
                              "WAVEDoctor_treatment_iffSizeTooSmall_extend_description", TreatmentPrognosisFair);
  addPatch(*extend, kRIFFSizePosition, sizeFieldBytes(fileLength - kRIFFPreamble));
  // Where the declared end falls inside a chunk (the audio of a recording
  // whose header was never completed), the cut comes after the size that
  // keeps every byte.
  const bool cutLosesChunks = declaredEnd < endOfChunksRead();
  addTreatment(cutLosesChunks ? extend : truncate, *finding);
  addTreatment(cutLosesChunks ? truncate : extend, *finding);
  return finding;
}

std::shared_ptr<ErrorChartEntry> WAVEDoctor::appendBadRIFFTypeFinding(uint32_t formType)
{
  auto finding = makeFinding(
      "WAVEDoctor_error_badRIFFType_title",
      localizedFormat("WAVEDoctor_error_badRIFFType_description", htmlEscape(stringWithFourCharCode(formType))),
      ChartEntryLevelError);
  appendEntry(finding);
  auto fix = makeTreatment("WAVEDoctor_treatment_badRIFFType_name", "WAVEDoctor_treatment_badRIFFType_description",
                           TreatmentPrognosisGood);
  addPatch(*fix, kFormTypePosition, {'W', 'A', 'V', 'E'});
  addTreatment(fix, *finding);
  return finding;
}

// -- The chunks

// A RIFF size one byte short of a file whose last chunk is odd and ends one
// byte before the end leaves out only that chunk's pad byte: readers read
// the file as it is, so a note says so. Any other byte after the declared
// end is the finding it always is.
bool WAVEDoctor::noteSizeLeavingOutPad()
{
  if (lastChunkEnd_ % 2 == 0 || lastChunkEnd_ + 1 != patient()->length())
    return false;
  appendEntry(makeNote("WAVEDoctor_note_sizeLeavesOutPad_title",
                       localizedFormat("WAVEDoctor_note_sizeLeavesOutPad_description", riffSize_)));
  return true;
}

// The file's last byte is zero: the pad byte of an odd last chunk, which
// some writers leave out of the RIFF size.
bool WAVEDoctor::lastByteIsZero()
{
  uint8_t last = 0xFF;
  const uint64_t fileLength = patient()->length();
  if (fileLength == 0 || !patient()->setPosition(fileLength - 1))
    return false;
  patient()->getCharValue(last);
  return last == 0;
}

// The walk covers the file, whatever the RIFF size declares; the form type
// was read, so L ≥ 12 and the first chunk is always read (a header the file
// cannot hold reads as code 0, which is not valid). Fewer than 8 bytes left
// hold no chunk; exactly 8 hold the header of an empty chunk (an empty
// recording's data) when they start with an ID.
bool WAVEDoctor::walkChunks()
{
  ChunkWalkPolicy policy;
  policy.firstChunk = ChunkWalkPolicy::FirstChunk::always;
  ChunkWalk walk = chunkWalk(policy);
  uint64_t previousPosition = 0;  // Q, the RIFF header for the first chunk
  uint64_t chunks = 0;
  while (const std::optional<WalkedChunk> chunk = walk.next()) {
    const uint64_t position = chunk->position;  // P
    if (++chunks > kMostChunksRead) {
      appendEntry(tooManyChunksEntry(position));
      return false;
    }
    const uint32_t code = chunk->identifier.code;
    if (!isChunkTypeValid(code)) {
      appendBadChunkNameFinding(code, position, previousPosition);
      return false;
    }
    // P lies within the file and the length below 2^62 (a 32-bit field, or
    // a 64-bit size RF64 caps), so no sum wraps, and a length past the file
    // carries the walk past the end.
    const uint64_t length = walkedChunkLength(code, static_cast<uint32_t>(chunk->sizeField), position);
    walk.useLength(length);
    patient()->setPosition(chunk->dataOffset);
    std::shared_ptr<ChartEntry> entry = readChunk(code, length);
    locateRow(*entry, position, length);
    const bool stops = entry->level() == ChartEntryLevelError;
    appendEntry(std::move(entry));
    if (stops)
      return false;
    resumeWalkPastMissingPad(walk);
    lastChunkEnd_ = chunk->dataOffset + length;  // without the pad byte
    previousPosition = position;
  }
  return true;
}

std::shared_ptr<ErrorChartEntry> WAVEDoctor::appendBadChunkNameFinding(uint32_t code, uint64_t position,
                                                                       uint64_t previousPosition)
{
  const uint64_t fileLength = patient()->length();
  auto finding = makeFinding(
      "WAVEDoctor_error_badChunkName_title",
      localizedFormat("WAVEDoctor_error_badChunkName_description", htmlEscape(stringWithFourCharCode(code))),
      ChartEntryLevelError);
  appendEntry(finding);
  if (auto rename = renameChunkTreatment(position))
    addTreatment(rename, *finding);
  // Cut the copy just before the bad chunk; the RIFF size then counts
  // everything after it up to there (P ≥ 12).
  auto truncate = makeTreatment("WAVEDoctor_treatment_badChunkName_truncate_name",
                                "WAVEDoctor_treatment_badChunkName_truncate_description", TreatmentPrognosisFair);
  truncate->setFileLength(position);
  coverWithContainer(*truncate, position);
  addTreatment(truncate, *finding);
  // Stretch the chunk before the bad one to the end of the file. Before the
  // first chunk stands the RIFF header, whose size already reaches the end:
  // that patch would change nothing, so it is not offered.
  if (previousPosition == 0)
    return finding;
  auto extend = makeTreatment("WAVEDoctor_treatment_badChunkName_extend_name",
                              "WAVEDoctor_treatment_badChunkName_extend_description", TreatmentPrognosisFair);
  // Q + 8 ≤ P < L − 8, so L − 8 − Q never wraps. Chunks a writer appended
  // after the audio (bext, LIST, cue) and that run to the end of the file
  // stay chunks: the stretch stops where they start.
  uint64_t length = fileLength - kChunkHeaderSize - previousPosition;
  if (chunkLayout().byteOrder == ByteOrder::little) {
    const std::optional<uint64_t> beforeTrailingChunks = riff::chunkLengthPastReach(*patient(), previousPosition, 0);
    if (beforeTrailingChunks && previousPosition + kChunkHeaderSize + *beforeTrailingChunks > position)
      length = std::min(length, *beforeTrailingChunks);
  }
  extend->insertObjectInDataTreatmentsAtIndex(lengthFieldPatch(previousPosition + kChunkHeaderSize, length), 0);
  coverWithContainer(*extend, fileLength + length % 2);
  addTreatment(extend, *finding);
  return finding;
}

// A length past the 32-bit field is its largest value: low bits would
// declare an arbitrary, smaller size.
std::shared_ptr<DataTreatment> WAVEDoctor::lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const
{
  return std::make_shared<DataTreatment>(dataPosition - 4, sizeFieldBytes(dataLength));
}

uint64_t WAVEDoctor::walkedChunkLength(uint32_t code, uint32_t sizeField, uint64_t position)
{
  if (code == fourCharCode("data") && !oversizedData_ && riff::isPastSizeFieldReach(patient()->length()))
    return oversizedDataLength(sizeField, position);
  return sizeField;
}

bool WAVEDoctor::checkRequiredChunks()
{
  // Past a broken chunk the walk cannot see what the file holds.
  if (lostTrackOfChunks())
    return true;
  if (!metChunk(fourCharCode("fmt "))) {
    appendMissingChunkFinding("WAVEDoctor_error_missingfmt_title", "WAVEDoctor_error_missingfmt_description");
    return false;
  }
  if (!metChunk(fourCharCode("data"))) {
    appendMissingChunkFinding("WAVEDoctor_error_missingdata_title", "WAVEDoctor_error_missingdata_description");
    return false;
  }
  return true;
}

std::shared_ptr<ErrorChartEntry> WAVEDoctor::appendMissingChunkFinding(std::string_view titleKey,
                                                                       std::string_view descriptionKey)
{
  auto finding = makeFinding(titleKey, localized(descriptionKey), ChartEntryLevelError);
  appendEntry(finding);
  return finding;
}

}  // namespace auscult
