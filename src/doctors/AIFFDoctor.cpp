#include "doctors/AIFFDoctor.h"

#include "chart/Html.h"
#include "containers/ChunkLayout.h"
#include "containers/ContainerHeaders.h"
#include "platform/ByteOrder.h"
#include "metadata/ChunkRecordCap.h"
#include "platform/FourCharCode.h"

#include <algorithm>

namespace auscult {
namespace {

constexpr uint32_t kFORM = iff::kMagic;
constexpr uint32_t kAIFF = iff::kAIFFType;
constexpr uint32_t kAIFC = iff::kAIFCType;
// "FORM", the FORM size and the form type come before the first chunk.
constexpr uint64_t kFirstChunkPosition = kIFFLayout.firstChunkOffset;
// A chunk's ID and size field.
constexpr uint64_t kChunkHeaderSize = kIFFLayout.headerSize();
constexpr uint64_t kLargestSize = 0xFFFFFFFF;

// The text of a code as it enters a page: it comes from the file.
std::string escapedCode(uint32_t code)
{
  return htmlEscape(stringWithFourCharCode(code));
}

// SIZE as a 32-bit size field. A size past the field's reach (in a file over
// 4 GiB) becomes the largest it holds: low bits would declare less.
std::vector<uint8_t> sizeField(uint64_t size)
{
  return bigEndianBytes(static_cast<uint32_t>(std::min(size, kLargestSize)));
}

}  // namespace

bool AIFFDoctor::canDiagnosePatient(QORFileReader& patient)
{
  uint32_t magic = 0;
  patient.setPositionToBeginning();
  patient.getIntValue(magic);
  return byteReversed(magic) == kFORM;
}

std::span<const ChunkReader> AIFFDoctor::chunkReaders() const
{
  static constexpr ChunkReader kReaders[] = {
      {"FVER", chunkReader<&AIFFDoctor::entryForFVERChunkWithLength>},
      {"COMM", chunkReader<&AIFFDoctor::entryForCOMMChunkWithLength>},
      {"SSND", chunkReader<&AIFFDoctor::entryForSSNDChunkWithLength>},
      {"INST", chunkReader<&AIFFDoctor::entryForINSTChunkWithLength>},
      {"MARK", chunkReader<&AIFFDoctor::entryForMARKChunkWithLength>},
      {"APPL", chunkReader<&AIFFDoctor::entryForAPPLChunkWithLength>},
      {"COMT", chunkReader<&AIFFDoctor::entryForCOMTChunkWithLength>},
      {"NAME", chunkReader<&AIFFDoctor::entryForNAMEChunkWithLength>},
      {"AUTH", chunkReader<&AIFFDoctor::entryForAUTHChunkWithLength>},
      {"(c) ", chunkReader<&AIFFDoctor::entryForCOPYChunkWithLength>},
      {"COPY", chunkReader<&AIFFDoctor::entryForCOPYChunkWithLength>},
      {"ANNO", chunkReader<&AIFFDoctor::entryForANNOChunkWithLength>},
      {"MIDI", chunkReader<&AIFFDoctor::entryForMIDIChunkWithLength>},
      {"AESD", chunkReader<&AIFFDoctor::entryForAESDChunkWithLength>},
  };
  return kReaders;
}

// -- Header

// The FORM size is judged after the walk, which tells which chunks a cut at
// the declared end would lose; its finding then moves ahead of the walk's rows.
bool AIFFDoctor::diagnose()
{
  facts().container = FileContainer::AIFF;
  existingMarkers_.clear();
  requestedMarkers_.clear();
  soundBytesRecorded_ = false;
  commFramesPosition_.reset();
  const uint32_t formSize = readBigEndianIntAt(4);  // S
  const Place walkStart = place();
  bool walked = false;
  if (walksAfter(formSize)) {
    const uint32_t formType = readBigEndianIntAt(8);  // T
    if (formType == kAIFC)
      facts().container = FileContainer::AIFFC;
    walked = checkFormType(formType) && walkChunks(formType);
  }
  const Place afterWalk = place();
  checkFormSize(formSize);
  moveAhead(afterWalk, walkStart);
  completeMetadata();
  return walked;
}

// The chunks are walked whatever the FORM size declares, in a file that
// holds the FORM header; one that ends inside it has no form type and no
// chunk, and its size finding says all there is.
bool AIFFDoctor::walksAfter(uint32_t formSize) const
{
  const uint64_t fileLength = patient()->length();
  return fileLength >= kFirstChunkPosition || formSize + uint64_t{8} == fileLength;
}

// The FORM size S counts every byte after its field: L − 8.
void AIFFDoctor::checkFormSize(uint32_t formSize)
{
  // L − 8 wraps for a file under 8 bytes, which then counts as too small.
  const uint64_t sizeOfWholeFile = patient()->length() - 8;
  if (formSize > sizeOfWholeFile)
    appendIffSizeTooBigFinding(formSize);
  else if (formSize < sizeOfWholeFile)
    appendIffSizeTooSmallFinding(formSize);
}

bool AIFFDoctor::checkFormType(uint32_t formType)
{
  if (formType == kAIFC || formType == kAIFF)
    return true;
  appendBadFORMTypeFinding(formType);
  return false;
}

uint32_t AIFFDoctor::readBigEndianIntAt(uint64_t position)
{
  uint32_t value = 0;  // unreadable counts as 0
  patient()->setPosition(position);
  patient()->getIntValue(value);
  return byteReversed(value);
}

// -- Walk. The form type was read, so L ≥ 12; the walk covers the file,
// whatever the FORM size declares. Positions lie within the file and sizes
// below 2^32, so no sum below wraps; a size written from a position goes
// through sizeField(), as the file may pass 4 GiB.

bool AIFFDoctor::walkChunks(uint32_t formType)
{
  // A FORM header with nothing after it has no chunk to read; the required
  // chunk checks then tell what is missing. A chunk is read wherever a byte
  // of it stands; after it, fewer than 8 bytes cannot hold a chunk header,
  // and exactly 8 are the header of an empty chunk at the end of the file
  // only when they start with a chunk ID, and stray bytes otherwise.
  ChunkWalkPolicy policy;
  policy.firstChunk = ChunkWalkPolicy::FirstChunk::whereAByteIs;
  ChunkWalk walk = chunkWalk(policy);
  uint64_t position = kFirstChunkPosition;  // P
  uint64_t previous = 0;                    // Q: the FORM header stands before the first chunk
  uint64_t chunks = 0;
  while (const std::optional<WalkedChunk> chunk = walk.next()) {
    position = chunk->position;
    if (++chunks > kMostChunksRead) {
      appendEntry(tooManyChunksEntry(position));
      return false;
    }
    const uint32_t code = chunk->identifier.code;
    const auto size = static_cast<uint32_t>(chunk->sizeField);
    if (!isChunkTypeValid(code)) {
      appendBadChunkNameFinding(code, position, previous);
      return false;
    }
    patient()->setPosition(chunk->dataOffset);
    std::shared_ptr<ChartEntry> entry = readChunk(code, size);
    locateRow(*entry, position, size);
    appendEntry(entry);
    if (entry->level() == ChartEntryLevelError)
      return false;
    resumeWalkPastMissingPad(walk);
    previous = position;
  }
  if (walk.endedOnStrayBytes()) {
    appendLastChunkTooShortFinding(position, walk.position());
    return false;
  }
  return checkRequiredChunks(formType) && checkFrameCount() && checkMarkers();
}

bool AIFFDoctor::checkRequiredChunks(uint32_t formType)
{
  // Past a broken chunk the walk cannot see what the file holds.
  if (lostTrackOfChunks())
    return true;
  if (!metChunk(fourCharCode("COMM"))) {
    appendMissingChunkFinding("AIFFDoctor_error_missingCOMM_title", "AIFFDoctor_error_missingCOMM_description");
    return false;
  }
  if (!metChunk(fourCharCode("SSND"))) {
    appendMissingChunkFinding("AIFFDoctor_error_missingSSND_title", "AIFFDoctor_error_missingSSND_description");
    return false;
  }
  // Every reader plays an AIFF-C file without its version chunk, and many
  // writers leave it out: worth a word, not a defect.
  if (formType == kAIFC && !metChunk(fourCharCode("FVER")))
    appendEntry(makeNote("AIFFDoctor_note_noFVER_title", localized("AIFFDoctor_note_noFVER_description")));
  return true;
}

// COMM's frame count against what SSND holds: more frames than the sound
// data hold make readers read past them (or stop); the patch writes the
// whole frames there are. Bytes after the last whole frame are named in a
// note and stay.
bool AIFFDoctor::checkFrameCount()
{
  const AudioFacts& audio = facts();
  if (!audio.frames || !audio.audioLength || !audio.blockAlignment || *audio.blockAlignment == 0 ||
      !commFramesPosition_)
    return true;
  const uint64_t wholeFrames = *audio.audioLength / *audio.blockAlignment;
  if (*audio.frames > wholeFrames) {
    auto finding = makeFinding("AIFFDoctor_error_framesPastSound_title",
                               localizedFormat("AIFFDoctor_error_framesPastSound_description", *audio.frames,
                                               wholeFrames),
                               ChartEntryLevelWarning);
    finding->setIndented(true);
    auto treatment = makeTreatment("AIFFDoctor_treatment_framesPastSound_name",
                                   "AIFFDoctor_treatment_framesPastSound_description", TreatmentPrognosisGood);
    addPatch(*treatment, *commFramesPosition_, bigEndianBytes(static_cast<uint32_t>(wholeFrames)));
    addTreatment(treatment, *finding);
    appendEntry(finding);
  }
  return true;
}

// One finding per request: a marker requested twice and missing is reported
// twice. Missing markers are warnings: the diagnosis goes on.
bool AIFFDoctor::checkMarkers()
{
  // Sorted once: a MARK and a COMT chunk may each list 65535 IDs, whose
  // pairwise comparison would take billions of steps.
  std::vector<int16_t> existing = existingMarkers_;
  std::sort(existing.begin(), existing.end());
  for (const int16_t marker : requestedMarkers_) {
    if (!std::binary_search(existing.begin(), existing.end(), marker))
      appendMissingMarkerFinding(marker);
  }
  return true;
}

void AIFFDoctor::requestMarker(int16_t marker)
{
  if (marker != 0)
    requestedMarkers_.push_back(marker);
}

// -- Findings and their treatments

std::shared_ptr<ErrorChartEntry> AIFFDoctor::appendFinding(const char* titleKey, LocalizedText description,
                                                           uint32_t level)
{
  auto entry = makeFinding(titleKey, std::move(description), level);
  appendEntry(entry);
  return entry;
}

std::shared_ptr<ErrorChartEntry> AIFFDoctor::appendIffSizeTooBigFinding(uint32_t formSize)
{
  auto entry = appendFinding("AIFFDoctor_error_iffSizeTooBig_title",
                             localizedFormat("AIFFDoctor_error_iffSizeTooBig_description", formSize),
                             ChartEntryLevelError);
  // S > L − 8 with a 32-bit S, so L − 8 fits in the field.
  auto treatment = makeTreatment("AIFFDoctor_treatment_iffSizeTooBig_name",
                                 "AIFFDoctor_treatment_iffSizeTooBig_description", TreatmentPrognosisGood);
  addPatch(*treatment, 4, bigEndianBytes(static_cast<uint32_t>(patient()->length() - 8)));
  addTreatment(treatment, *entry);
  return entry;
}

std::shared_ptr<ErrorChartEntry> AIFFDoctor::appendIffSizeTooSmallFinding(uint32_t formSize)
{
  auto entry = appendFinding("AIFFDoctor_error_iffSizeTooSmall_title",
                             localizedFormat("AIFFDoctor_error_iffSizeTooSmall_description", formSize),
                             ChartEntryLevelWarning);
  const uint64_t fileLength = patient()->length();
  // A file under 8 bytes has no FORM size to agree with: nothing to cut
  // back to and no size to write.
  if (fileLength < 8)
    return entry;
  const uint64_t declaredEnd = uint64_t{formSize} + 8;
  auto truncate = makeTreatment("AIFFDoctor_treatment_iffSizeTooSmall_truncate_name",
                                "AIFFDoctor_treatment_iffSizeTooSmall_truncate_description", TreatmentPrognosisGood);
  truncate->setFileLength(declaredEnd);
  // A file of more than 2^32 + 7 bytes cannot be covered by a 32-bit FORM
  // size; its low 32 bits would declare an arbitrary, smaller file.
  if (fileLength - 8 > kLargestSize) {
    addTreatment(truncate, *entry);
    return entry;
  }
  auto extend = makeTreatment("AIFFDoctor_treatment_iffSizeTooSmall_extend_name",
                              "AIFFDoctor_treatment_iffSizeTooSmall_extend_description", TreatmentPrognosisFair);
  addPatch(*extend, 4, bigEndianBytes(static_cast<uint32_t>(fileLength - 8)));
  // Where the declared end falls inside a chunk (the sound of a recording
  // whose header was never completed), the cut comes after the size that
  // keeps every byte.
  const bool cutLosesChunks = declaredEnd < endOfChunksRead();
  addTreatment(cutLosesChunks ? extend : truncate, *entry);
  addTreatment(cutLosesChunks ? truncate : extend, *entry);
  return entry;
}

std::shared_ptr<ErrorChartEntry> AIFFDoctor::appendBadFORMTypeFinding(uint32_t formType)
{
  auto entry = appendFinding("AIFFDoctor_error_badFORMType_title",
                             localizedFormat("AIFFDoctor_error_badFORMType_description", escapedCode(formType)),
                             ChartEntryLevelError);
  // A file too short to hold a form type gains nothing from one written past
  // its end.
  if (patient()->length() < kFirstChunkPosition)
    return entry;
  auto treatment = makeTreatment("AIFFDoctor_treatment_badFORMType_name",
                                 "AIFFDoctor_treatment_badFORMType_description", TreatmentPrognosisGood);
  addPatch(*treatment, 8, bigEndianBytes(kAIFF));
  addTreatment(treatment, *entry);
  return entry;
}

std::shared_ptr<ErrorChartEntry> AIFFDoctor::appendBadChunkNameFinding(uint32_t code, uint64_t chunkPosition,
                                                                       uint64_t previousPosition)
{
  auto entry = appendFinding("AIFFDoctor_error_badChunkName_title",
                             localizedFormat("AIFFDoctor_error_badChunkName_description", escapedCode(code)),
                             ChartEntryLevelError);
  if (auto rename = renameChunkTreatment(chunkPosition))
    addTreatment(rename, *entry);
  auto truncate = makeTreatment("AIFFDoctor_treatment_badChunkName_truncate_name",
                                "AIFFDoctor_treatment_badChunkName_truncate_description", TreatmentPrognosisFair);
  truncate->setFileLength(chunkPosition);
  addPatch(*truncate, 4, sizeField(chunkPosition - 8));
  addTreatment(truncate, *entry);
  // Before the first chunk stands only the FORM header, whose size already
  // reaches the end of the file: there is nothing to extend.
  if (previousPosition == 0)
    return entry;
  addTreatment(extendToEndTreatment("AIFFDoctor_treatment_badChunkName_extend_name",
                                    "AIFFDoctor_treatment_badChunkName_extend_description", TreatmentPrognosisFair,
                                    previousPosition),
               *entry);
  return entry;
}

std::shared_ptr<ErrorChartEntry> AIFFDoctor::appendLastChunkTooShortFinding(uint64_t chunkPosition,
                                                                            uint64_t endPosition)
{
  auto entry = appendFinding("AIFFDoctor_error_lastChunkTooShort_title",
                             localized("AIFFDoctor_error_lastChunkTooShort_description"), ChartEntryLevelWarning);
  auto truncate = makeTreatment("AIFFDoctor_treatment_lastChunkTooShort_truncate_name",
                                "AIFFDoctor_treatment_lastChunkTooShort_truncate_description", TreatmentPrognosisGood);
  truncate->setFileLength(endPosition);
  addPatch(*truncate, 4, sizeField(endPosition - 8));
  addTreatment(truncate, *entry);
  addTreatment(extendToEndTreatment("AIFFDoctor_treatment_lastChunkTooShort_extend_name",
                                    "AIFFDoctor_treatment_lastChunkTooShort_extend_description",
                                    TreatmentPrognosisGood, chunkPosition),
               *entry);
  return entry;
}

// Sets the size of the chunk at CHUNK_POSITION so that its data reaches the
// end of the file. Data of odd size needs a pad byte after it: the copy then
// grows by one zero byte and the FORM size by one, unless the FORM size is
// already at its largest.
std::shared_ptr<Treatment> AIFFDoctor::extendToEndTreatment(const char* nameKey, const char* descriptionKey,
                                                            uint32_t prognosis, uint64_t chunkPosition)
{
  const uint64_t fileLength = patient()->length();
  const uint64_t size = fileLength - kChunkHeaderSize - chunkPosition;  // below L − 8
  auto treatment = makeTreatment(nameKey, descriptionKey, prognosis);
  addPatch(*treatment, chunkPosition + 4, sizeField(size));
  if (size % 2 == 1 && fileLength - 7 <= kLargestSize) {
    treatment->setFileLength(fileLength + 1);
    addPatch(*treatment, 4, bigEndianBytes(static_cast<uint32_t>(fileLength - 7)));
  }
  return treatment;
}

std::shared_ptr<ErrorChartEntry> AIFFDoctor::appendMissingChunkFinding(const char* titleKey,
                                                                       const char* descriptionKey)
{
  return appendFinding(titleKey, localized(descriptionKey), ChartEntryLevelError);
}

std::shared_ptr<ErrorChartEntry> AIFFDoctor::appendMissingMarkerFinding(int16_t marker)
{
  return appendFinding("AIFFDoctor_error_missingMarker_title",
                       localizedFormat("AIFFDoctor_error_missingMarker_description", marker), ChartEntryLevelWarning);
}

}  // namespace auscult
