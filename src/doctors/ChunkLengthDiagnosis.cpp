// The length diagnosis of a chunk and the treatments of its findings. The
// patient is left where each function found it: the reader asking goes on
// decoding its chunk from there.
#include "doctors/ChunkLengthDiagnosis.h"

#include "doctors/ChunkDoctor.h"
#include "platform/ByteOrder.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <utility>

namespace auscult {

ChunkLengthDiagnosis::Outcome ChunkLengthDiagnosis::outcomeOf(uint64_t position, uint64_t length, ChunkSizeRange range)
{
  const uint64_t fileLength = doctor_.patient()->length();
  // p + L > F, tested as L > F − p so that no sum wraps; a p beyond F counts
  // as past the end too.
  if (position > fileLength || length > fileLength - position)
    return Outcome::pastEnd;
  if (length % 2 == 1 && doctor_.chunksHavePadByte())
    return padOutcome(position, length);
  if (length < range.minimum)
    return Outcome::tooSmall;
  return length <= range.maximum ? Outcome::fits : Outcome::tooLarge;
}

ChunkLengthDiagnosis::Outcome ChunkLengthDiagnosis::padOutcome(uint64_t position, uint64_t length)
{
  QORFileReader& file = *doctor_.patient();
  const uint64_t fileLength = file.length();
  const uint64_t padPosition = position + length;  // never wraps: the data fits the file

  // Writers that leave the pad byte out end the file with the odd chunk.
  if (padPosition == fileLength)
    return Outcome::lastPadMissing;
  uint8_t pad = 0xFF;  // a pad byte that cannot be read is a wrong one
  file.setPosition(padPosition);
  file.getCharValue(pad);
  if (pad == 0) {
    file.setPosition(position);
    return Outcome::fits;
  }
  // Or go on with the next chunk right after the data: its ID stands where
  // the pad byte belongs, and none stands a byte later.
  if (doctor_.chunkWalk().padByteIsMissingAt(padPosition)) {
    file.setPosition(position);
    return Outcome::padMissingMidFile;
  }
  uint32_t following = 0;  // a code that cannot be read counts as 0, which is not valid
  // p + L + 4 < F, tested as a subtraction: the four bytes after the pad byte
  // lie inside the file.
  if (fileLength - padPosition > 4) {
    file.setPosition(padPosition + 1);
    if (file.getIntValue(following))
      following = byteReversed(following);  // read little-endian, the code is big-endian
  }
  file.setPosition(position);
  return Doctor::isChunkTypeValid(following) ? Outcome::badPad : Outcome::brokenChunk;
}

std::shared_ptr<ErrorChartEntry> ChunkLengthDiagnosis::findingFor(std::string_view name, uint64_t length,
                                                                 ChunkSizeRange range)
{
  const uint64_t position = doctor_.patientPosition();
  const Outcome outcome = outcomeOf(position, length, range);
  if (outcome == Outcome::fits)
    return nullptr;
  if (outcome == Outcome::lastPadMissing) {
    lastPadFoundMissing_ = true;
    doctor_.appendAfterNextEntry(lastPadMissingFinding(position + length));
    return nullptr;
  }
  if (outcome == Outcome::padMissingMidFile) {
    doctor_.appendAfterNextEntry(padMissingFinding(name));
    resumeWalkAt_ = position + length;  // the walk goes on from the next chunk's ID
    return nullptr;
  }

  auto entry = ErrorChartEntry::entry();  // level Error unless lowered below
  auto treatment = std::make_shared<Treatment>();
  std::shared_ptr<Treatment> cut;
  std::string suffix;
  switch (outcome) {
  case Outcome::pastEnd: {
    // A header cut by the end of the file is most often stray bytes after
    // the last chunk: cutting them is offered first.
    const uint64_t headerSize = doctor_.chunkLayout().headerSize();
    if (position > doctor_.patient()->length() && position - doctor_.patient()->length() < headerSize)
      cut = cutBeforeChunkTreatment(position - headerSize);
    suffix = QORLocalizedString("Doctor_lengthError_descriptionSuffix");
    treatment->setName(localized("Doctor_lengthError_treatment_name"));
    treatment->setDescription(localized("Doctor_lengthError_treatment_description"));
    treatment->setPrognosis(TreatmentPrognosisPoor);
    const uint64_t fileLength = doctor_.patient()->length();
    // A header that itself runs past the end: the copy is extended to the
    // end of the header and the chunk made empty.
    if (position > fileLength)
      treatment->setFileLength(position);
    const uint64_t remaining = position > fileLength ? 0 : fileLength - position;
    if (auto patch = doctor_.lengthFieldPatch(position, remaining))
      treatment->insertObjectInDataTreatmentsAtIndex(std::move(patch), 0);
    if (doctor_.chunksHavePadByte())
      doctor_.coverWithContainer(*treatment, position > fileLength ? position : fileLength + remaining % 2);
    break;
  }
  case Outcome::badPad:
    entry->setLevel(ChartEntryLevelWarning);
    suffix = QORLocalizedString("Doctor_padError_descriptionSuffix");
    // Named after the chunk: the walk goes on, and another chunk may need its own.
    treatment->setName(localizedFormat("Doctor_padError_treatment_name", name));
    treatment->setDescription(localized("Doctor_padError_treatment_description"));
    treatment->setPrognosis(TreatmentPrognosisGood);
    treatment->insertObjectInDataTreatmentsAtIndex(
        std::make_shared<DataTreatment>(position + length, std::vector<uint8_t>{0}), 0);
    break;
  case Outcome::brokenChunk:
    lostTrackOfChunks_ = true;
    entry->setLevel(ChartEntryLevelWarning);
    suffix = QORLocalizedString("Doctor_chunkError_descriptionSuffix");
    treatment->setName(localized("Doctor_chunkError_treatment_name"));
    treatment->setDescription(localized("Doctor_chunkError_treatment_description"));
    treatment->setPrognosis(TreatmentPrognosisGood);
    treatment->setRewrite(true);
    break;
  case Outcome::tooSmall:
    suffix = QORLocalizedFormat("Doctor_chunkTooSmallError_descriptionSuffix", range.minimum);
    treatment->setName(localized("Doctor_chunkTooSmallError_treatment_name"));
    treatment->setDescription(localized("Doctor_chunkTooSmallError_treatment_description"));
    treatment->setPrognosis(TreatmentPrognosisFair);
    treatment->setRewrite(true);
    break;
  case Outcome::tooLarge:
    suffix = QORLocalizedFormat("Doctor_chunkTooLargeError_descriptionSuffix", range.maximum);
    treatment->setName(localized("Doctor_chunkTooLargeError_treatment_name"));
    treatment->setDescription(localized("Doctor_chunkTooLargeError_treatment_description"));
    treatment->setPrognosis(TreatmentPrognosisFair);
    treatment->setRewrite(true);
    break;
  case Outcome::fits:
  case Outcome::lastPadMissing:
  case Outcome::padMissingMidFile:
    break;
  }
  if (cut)
    doctor_.addTreatment(cut, *entry);
  doctor_.addTreatment(treatment, *entry);
  if (outcome == Outcome::tooSmall) {
    if (auto reach = reachNextChunkTreatment(position, length, range))
      doctor_.addTreatment(reach, *entry);
    else if (auto extend = extendOverStrayBytesTreatment(position, length, range))
      doctor_.addTreatment(extend, *entry);
  }
  entry->setTitle(localizedFormat("Doctor_error_title", name));
  entry->setDescription(localizedFormat("Doctor_error_descriptionPrefix", length, suffix));
  entry->setIndented(true);
  return entry;
}
// The chunk is read as usual; the copy gets the zero byte at the end, and a
// container size that does not count it yet is set to.
std::shared_ptr<ErrorChartEntry> ChunkLengthDiagnosis::lastPadMissingFinding(uint64_t fileLength)
{
  auto finding = Doctor::makeFinding("Doctor_padMissing_lastChunk_title",
                                     localized("Doctor_padMissing_lastChunk_description"), ChartEntryLevelWarning);
  finding->setIndented(true);
  auto treatment = Doctor::makeTreatment("Doctor_padMissing_lastChunk_treatment_name",
                                         "Doctor_padMissing_lastChunk_treatment_description", TreatmentPrognosisGood);
  treatment->setFileLength(fileLength + 1);  // the added byte is zero
  if (auto patch = doctor_.containerSizePatch(fileLength + 1))
    treatment->insertObjectInDataTreatmentsAtIndex(std::move(patch), 0);
  doctor_.addTreatment(treatment, *finding);
  return finding;
}

std::shared_ptr<Treatment> ChunkLengthDiagnosis::cutBeforeChunkTreatment(uint64_t chunkPosition) const
{
  auto treatment = Doctor::makeTreatment("Doctor_lengthError_cutTreatment_name",
                                         "Doctor_lengthError_cutTreatment_description", TreatmentPrognosisGood);
  treatment->setFileLength(chunkPosition);
  if (doctor_.chunksHavePadByte())
    doctor_.coverWithContainer(*treatment, chunkPosition);
  return treatment;
}

// The walk goes on from the next chunk; a rebuild writes every pad byte.
std::shared_ptr<ErrorChartEntry> ChunkLengthDiagnosis::padMissingFinding(std::string_view name)
{
  auto finding = Doctor::makeFinding("Doctor_padMissing_midFile_title",
                                     localizedFormat("Doctor_padMissing_midFile_description", name),
                                     ChartEntryLevelWarning);
  finding->setIndented(true);
  auto treatment = Doctor::makeTreatment("Doctor_padMissing_midFile_treatment_name",
                                         "Doctor_padMissing_midFile_treatment_description", TreatmentPrognosisGood);
  treatment->setRewrite(true);
  doctor_.addTreatment(treatment, *finding);
  return finding;
}

// A chunk too small for its kind whose length was damaged downwards (a fmt
// length of 0): where a chunk this doctor knows starts soon after it, at a
// distance the kind allows, the length is set to reach it. RIFF and AIFF
// layouts only: their IDs are four characters and odd data is padded.
std::shared_ptr<Treatment> ChunkLengthDiagnosis::reachNextChunkTreatment(uint64_t position, uint64_t length,
                                                                         ChunkSizeRange range)
{
  constexpr uint64_t kSearched = 65536;
  const uint64_t header = doctor_.chunkLayout().headerSize();
  const uint64_t fileLength = doctor_.patient()->length();
  if (!doctor_.chunksHavePadByte() || fileLength - position < header)
    return nullptr;
  const uint64_t searched = range.maximum >= kSearched ? kSearched : range.maximum + 1;
  const uint64_t last = std::min(fileLength - header, position + searched);
  for (uint64_t next = position + length + 1; next <= last; ++next) {
    const uint64_t reach = next - position;
    if (reach < range.minimum || doctor_.chunkReaderForKey(chunkReaderKey(doctor_.codeAt(next))) == nullptr)
      continue;
    // Odd data ends one byte before the next chunk, at its zero pad byte.
    const uint64_t dataLength = reach % 2 == 0 ? reach : reach - 1;
    if (dataLength < range.minimum || dataLength <= length)
      continue;
    auto patch = doctor_.lengthFieldPatch(position, dataLength);
    if (!patch)
      return nullptr;
    auto treatment = Doctor::makeTreatment("Doctor_chunkTooSmallError_reachTreatment_name",
                                           "Doctor_chunkTooSmallError_reachTreatment_description",
                                           TreatmentPrognosisFair);
    treatment->insertObjectInDataTreatmentsAtIndex(std::move(patch), 0);
    return treatment;
  }
  return nullptr;
}

// A chunk too small for its kind that is followed by bytes that are no chunk
// is most often one whose length was never written, as a recording cut off by
// a power loss leaves its audio chunk: letting it run to the end of the file
// keeps those bytes, which a rebuild from the chunk as it stands would drop.
// Nothing when a chunk follows, or when the rest of the file does not fit the
// kind's range either (too small still, or past a kind of fixed size).
std::shared_ptr<Treatment> ChunkLengthDiagnosis::extendOverStrayBytesTreatment(uint64_t position,
                                                                               uint64_t length, ChunkSizeRange range)
{
  QORFileReader& file = *doctor_.patient();
  const uint64_t remaining = file.length() - position;  // never wraps: the data fits the file
  if (remaining < range.minimum || range.hasMaximum())
    return nullptr;
  uint32_t following = 0;  // a code that cannot be read counts as 0, which is not valid
  if (remaining - length >= 4) {
    file.setPosition(position + length);
    if (file.getIntValue(following))
      following = byteReversed(following);  // read little-endian, the code is big-endian
    file.setPosition(position);
  }
  auto patch = doctor_.lengthFieldPatch(position, remaining);
  if (Doctor::isChunkTypeValid(following) || !patch)
    return nullptr;
  auto treatment = Doctor::makeTreatment("Doctor_chunkTooSmallError_extendTreatment_name",
                                         "Doctor_chunkTooSmallError_extendTreatment_description",
                                         TreatmentPrognosisFair);
  treatment->insertObjectInDataTreatmentsAtIndex(std::move(patch), 0);
  if (doctor_.chunksHavePadByte())
    doctor_.coverWithContainer(*treatment, file.length() + remaining % 2);
  return treatment;
}

void ChunkLengthDiagnosis::resumeWalkPastMissingPad(ChunkWalk& walk)
{
  if (resumeWalkAt_)
    walk.goOnAt(*std::exchange(resumeWalkAt_, std::nullopt));
}

}  // namespace auscult
