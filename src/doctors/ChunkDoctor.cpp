#include "doctors/ChunkDoctor.h"

#include "chart/Html.h"
#include "containers/ContainerHeaders.h"
#include "containers/KnownChunks.h"
#include "containers/SharedChunkKinds.h"
#include "doctors/MetadataRows.h"
#include "metadata/ID3Tag.h"
#include "metadata/IXML.h"
#include "metadata/TimeText.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <utility>
#include <fmt/format.h>

namespace auscult {
namespace {

// The four bytes of VALUE in the given byte order.
std::vector<uint8_t> fourBytes(uint32_t value, bool littleEndian)
{
  return bytesOfUnsigned(value, 4, littleEndian ? ByteOrder::little : ByteOrder::big);
}

// The text of a code as it enters a page: it comes from the file.
std::string escapedCode(uint32_t code)
{
  return htmlEscape(stringWithFourCharCode(code));
}

}  // namespace

// -- Dispatch

std::span<const ChunkReader> ChunkDoctor::sharedChunkReaders()
{
  static constexpr ChunkReader kShared[] = {
      {"iXML", chunkReader<&ChunkDoctor::entryForiXMLChunkWithLength>},
      {"QOAn", chunkReader<&ChunkDoctor::entryForQOAnChunkWithLength>},
      {"anal", chunkReader<&ChunkDoctor::entryForanalChunkWithLength>},
      {"QOmd", chunkReader<&ChunkDoctor::entryForQOmdChunkWithLength>},
      {"    ", chunkReader<&ChunkDoctor::entryForUnusedChunkWithLength>},
      {"JUNK", chunkReader<&ChunkDoctor::entryForJUNKChunkWithLength>},
      {"id3 ", chunkReader<&ChunkDoctor::entryForid3_ChunkWithLength>},
      {"ID3 ", chunkReader<&ChunkDoctor::entryForID3_ChunkWithLength>},
  };
  return kShared;
}

const ChunkReader* ChunkDoctor::chunkReaderForKey(uint32_t key) const
{
  for (const std::span<const ChunkReader> table : {chunkReaders(), sharedChunkReaders()}) {
    const auto found = std::find_if(table.begin(), table.end(), [key](const ChunkReader& r) { return r.key == key; });
    if (found != table.end())
      return &*found;
  }
  return nullptr;
}

std::shared_ptr<ChartEntry> ChunkDoctor::readChunk(uint32_t code, uint64_t length)
{
  recordChunkMet(code);
  // The position lies within the file and a RIFF or AIFF size below 2^32: no wrap.
  endOfChunksRead_ = std::max(endOfChunksRead_, patientPosition() + length);
  if (const ChunkReader* reader = chunkReaderForKey(chunkReaderKey(code)))
    return callChunkReader(*reader, length);
  return entryForChunk(code, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForChunk(uint32_t code, uint64_t length)
{
  if (auto error = lengthErrorForChunk(escapedCode(code), length, ChunkSizeRange::unlimited()))
    return error;
  auto entry = ChunkChartEntry::entryWithChunkName(code, length);
  if (const KnownChunk* known = findKnownChunk(code)) {
    entry->setChunkTitle(localized(known->titleKey));
    entry->setUsage(localized("Doctor_knownChunk_usage"));
    entry->setDescription(localized(known->descriptionKey));
    entry->addGenericDataItem(localized("Doctor_dataItem_title"), firstBytesOfChunk(length));
    return entry;
  }
  entry->addGenericDataItem(localized("Doctor_dataItem_unknown"), firstBytesOfChunk(length));
  return entry;
}

std::string ChunkDoctor::positionValue(const std::shared_ptr<ChartEntry>& entry, uint64_t frame)
{
  if (!facts().sampleRate)
    metadata_.untimedPositions.push_back({entry, entry->contents().size(), frame});
  return framesWithTime(frame, facts().sampleRate);
}

void ChunkDoctor::completeMetadata()
{
  if (metadata_.bextEntry && metadata_.bextTimeReference && facts().sampleRate)
    addBextTimeRows(*metadata_.bextEntry, *metadata_.bextTimeReference, *facts().sampleRate,
                    metadata_.ixml.timecodeRate);
  for (auto& note : completeMarkerRows(metadata_, facts()))
    appendEntry(std::move(note));
  for (auto& note : crossCheckNotes(metadata_, facts()))
    appendEntry(std::move(note));
  metadata_ = {};
}

// Met chunks are kept by their reader's key, so that "fmt_", which the fmt
// reader reads, counts as a format chunk.
bool ChunkDoctor::metChunk(uint32_t code) const
{
  return std::find(chunksMet_.begin(), chunksMet_.end(), chunkReaderKey(code)) != chunksMet_.end();
}

void ChunkDoctor::recordChunkMet(uint32_t code)
{
  if (!metChunk(code))
    chunksMet_.push_back(chunkReaderKey(code));
}

bool ChunkDoctor::hasEntryForChunk(uint32_t code) const
{
  if (!chart())
    return false;
  return std::any_of(chart()->begin(), chart()->end(), [code](const std::shared_ptr<ChartEntry>& entry) {
    const auto* chunk = dynamic_cast<const ChunkChartEntry*>(entry.get());
    return chunk && chunk->code() == code;
  });
}

// -- Duplicate chunk

std::shared_ptr<ErrorChartEntry> ChunkDoctor::entryForDuplicateChunk(uint32_t code)
{
  // The ID lies 8 bytes before the data; renamed to four blanks, the chunk
  // reads as an unused one and no longer counts as a duplicate.
  const uint64_t position = patientPosition();
  std::shared_ptr<DataTreatment> patch;
  if (position >= 8)
    patch = std::make_shared<DataTreatment>(position - 8, fourBytes(kFourBlanks, false));
  return duplicateChunkEntry(code, "Doctor_duplicateChunk_treatment_name",
                             localizedFormat("Doctor_duplicateChunk_treatment_description", escapedCode(code)),
                             std::move(patch));
}

std::shared_ptr<ErrorChartEntry> ChunkDoctor::duplicateChunkEntry(uint32_t code, std::string_view treatmentNameKey,
                                                                  LocalizedText treatmentDescription,
                                                                  std::shared_ptr<DataTreatment> patch)
{
  const std::string text = escapedCode(code);
  auto entry = ErrorChartEntry::entry();
  entry->setTitle(localizedFormat("Doctor_duplicateChunk_title", text));
  entry->setLevel(ChartEntryLevelWarning);
  entry->setDescription(localizedFormat("Doctor_duplicateChunk_description", text));

  auto treatment = std::make_shared<Treatment>();
  treatment->setName(localizedFormat(treatmentNameKey, text));
  treatment->setDescription(std::move(treatmentDescription));
  treatment->setPrognosis(TreatmentPrognosisGood);
  if (patch)
    treatment->insertObjectInDataTreatmentsAtIndex(std::move(patch), 0);
  addTreatment(treatment, *entry);
  return entry;
}

// -- Chunk length

enum class ChunkDoctor::LengthOutcome {
  fits,
  pastEnd,
  badPad,
  brokenChunk,
  tooSmall,
  tooLarge,
  lastPadMissing,     // an odd chunk ends the file without its pad byte
  padMissingMidFile,  // the next chunk's ID stands where the pad byte belongs
};

ChunkDoctor::LengthOutcome ChunkDoctor::lengthOutcome(uint64_t position, uint64_t length, ChunkSizeRange range)
{
  const uint64_t fileLength = patient()->length();
  // p + L > F, tested as L > F − p so that no sum wraps; a p beyond F counts
  // as past the end too.
  if (position > fileLength || length > fileLength - position)
    return LengthOutcome::pastEnd;
  if (length % 2 == 1 && chunksHavePadByte())
    return padOutcome(position, length);
  if (length < range.minimum)
    return LengthOutcome::tooSmall;
  return length <= range.maximum ? LengthOutcome::fits : LengthOutcome::tooLarge;
}

ChunkDoctor::LengthOutcome ChunkDoctor::padOutcome(uint64_t position, uint64_t length)
{
  QORFileReader& file = *patient();
  const uint64_t fileLength = file.length();
  const uint64_t padPosition = position + length;  // never wraps: the data fits the file

  // Writers that leave the pad byte out end the file with the odd chunk.
  if (padPosition == fileLength)
    return LengthOutcome::lastPadMissing;
  uint8_t pad = 0xFF;  // a pad byte that cannot be read is a wrong one
  file.setPosition(padPosition);
  file.getCharValue(pad);
  if (pad == 0) {
    file.setPosition(position);
    return LengthOutcome::fits;
  }
  // Or go on with the next chunk right after the data: its ID stands where
  // the pad byte belongs, and none stands a byte later.
  if (chunkWalk().padByteIsMissingAt(padPosition)) {
    file.setPosition(position);
    return LengthOutcome::padMissingMidFile;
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
  return isChunkTypeValid(following) ? LengthOutcome::badPad : LengthOutcome::brokenChunk;
}

std::shared_ptr<ErrorChartEntry> ChunkDoctor::lengthErrorForChunk(std::string_view name, uint64_t length,
                                                                  ChunkSizeRange range)
{
  const uint64_t position = patientPosition();
  const LengthOutcome outcome = lengthOutcome(position, length, range);
  if (outcome == LengthOutcome::fits)
    return nullptr;
  if (outcome == LengthOutcome::lastPadMissing) {
    lastPadFoundMissing_ = true;
    appendAfterNextEntry(lastPadMissingNote());
    return nullptr;
  }
  if (outcome == LengthOutcome::padMissingMidFile) {
    appendAfterNextEntry(padMissingFinding(name));
    nextChunkOverride_ = position + length;  // the walk goes on from the next chunk's ID
    return nullptr;
  }

  auto entry = ErrorChartEntry::entry();  // level Error unless lowered below
  auto treatment = std::make_shared<Treatment>();
  std::shared_ptr<Treatment> cut;
  std::string suffix;
  switch (outcome) {
  case LengthOutcome::pastEnd: {
    // A header cut by the end of the file is most often stray bytes after
    // the last chunk: cutting them is offered first.
    if (position > patient()->length() && position - patient()->length() < chunkLayout().headerSize())
      cut = cutBeforeChunkTreatment(position - chunkLayout().headerSize());
    suffix = QORLocalizedString("Doctor_lengthError_descriptionSuffix");
    treatment->setName(localized("Doctor_lengthError_treatment_name"));
    treatment->setDescription(localized("Doctor_lengthError_treatment_description"));
    treatment->setPrognosis(TreatmentPrognosisPoor);
    const uint64_t fileLength = patient()->length();
    // A header that itself runs past the end: the copy is extended to the
    // end of the header and the chunk made empty.
    if (position > fileLength)
      treatment->setFileLength(position);
    const uint64_t remaining = position > fileLength ? 0 : fileLength - position;
    if (auto patch = lengthFieldPatch(position, remaining))
      treatment->insertObjectInDataTreatmentsAtIndex(std::move(patch), 0);
    if (chunksHavePadByte())
      coverWithContainer(*treatment, position > fileLength ? position : fileLength + remaining % 2);
    break;
  }
  case LengthOutcome::badPad:
    entry->setLevel(ChartEntryLevelWarning);
    suffix = QORLocalizedString("Doctor_padError_descriptionSuffix");
    // Named after the chunk: the walk goes on, and another chunk may need its own.
    treatment->setName(localizedFormat("Doctor_padError_treatment_name", name));
    treatment->setDescription(localized("Doctor_padError_treatment_description"));
    treatment->setPrognosis(TreatmentPrognosisGood);
    treatment->insertObjectInDataTreatmentsAtIndex(std::make_shared<DataTreatment>(position + length, std::vector<uint8_t>{0}), 0);
    break;
  case LengthOutcome::brokenChunk:
    lostTrackOfChunks_ = true;
    entry->setLevel(ChartEntryLevelWarning);
    suffix = QORLocalizedString("Doctor_chunkError_descriptionSuffix");
    treatment->setName(localized("Doctor_chunkError_treatment_name"));
    treatment->setDescription(localized("Doctor_chunkError_treatment_description"));
    treatment->setPrognosis(TreatmentPrognosisGood);
    treatment->setRewrite(true);
    break;
  case LengthOutcome::tooSmall:
    suffix = QORLocalizedFormat("Doctor_chunkTooSmallError_descriptionSuffix", range.minimum);
    treatment->setName(localized("Doctor_chunkTooSmallError_treatment_name"));
    treatment->setDescription(localized("Doctor_chunkTooSmallError_treatment_description"));
    treatment->setPrognosis(TreatmentPrognosisFair);
    treatment->setRewrite(true);
    break;
  case LengthOutcome::tooLarge:
    suffix = QORLocalizedFormat("Doctor_chunkTooLargeError_descriptionSuffix", range.maximum);
    treatment->setName(localized("Doctor_chunkTooLargeError_treatment_name"));
    treatment->setDescription(localized("Doctor_chunkTooLargeError_treatment_description"));
    treatment->setPrognosis(TreatmentPrognosisFair);
    treatment->setRewrite(true);
    break;
  case LengthOutcome::fits:
  case LengthOutcome::lastPadMissing:
  case LengthOutcome::padMissingMidFile:
    break;
  }
  if (cut)
    addTreatment(cut, *entry);
  addTreatment(treatment, *entry);
  if (outcome == LengthOutcome::tooSmall) {
    if (auto reach = reachNextChunkTreatment(position, length, range))
      addTreatment(reach, *entry);
    else if (auto extend = extendOverStrayBytesTreatment(position, length, range))
      addTreatment(extend, *entry);
  }
  entry->setTitle(localizedFormat("Doctor_error_title", name));
  entry->setDescription(localizedFormat("Doctor_error_descriptionPrefix", length, suffix));
  entry->setIndented(true);
  return entry;
}

// Nothing follows the chunk for a reader to misplace: a note, and no
// treatment. Recorders write such files on every take of odd data size.
std::shared_ptr<ChartEntry> ChunkDoctor::lastPadMissingNote()
{
  auto note = makeNote("Doctor_note_lastPadMissing_title", localized("Doctor_note_lastPadMissing_description"));
  note->setIndented(true);
  return note;
}

std::shared_ptr<Treatment> ChunkDoctor::renameChunkTreatment(uint64_t position) const
{
  const ChunkLayout& layout = chunkLayout();
  const uint64_t fileLength = patient()->length();
  if (position > fileLength || fileLength - position < layout.headerSize())
    return nullptr;
  const uint64_t at = patientPosition();
  uint32_t field = 0;
  patient()->setPosition(position + layout.idWidth);
  patient()->getIntValue(field);
  patient()->setPosition(at);
  const uint32_t size = layout.byteOrder == ByteOrder::big ? byteReversed(field) : field;
  // Only where the size still leads to a chunk, or to the end of the file.
  if (!chunkWalk().leadsOn(position, size))
    return nullptr;
  auto treatment = makeTreatment("Doctor_badChunkName_rename_name", "Doctor_badChunkName_rename_description",
                                 TreatmentPrognosisFair);
  addPatch(*treatment, position, {'J', 'U', 'N', 'K'});
  return treatment;
}

std::shared_ptr<Treatment> ChunkDoctor::cutBeforeChunkTreatment(uint64_t chunkPosition) const
{
  auto treatment = makeTreatment("Doctor_lengthError_cutTreatment_name", "Doctor_lengthError_cutTreatment_description",
                                 TreatmentPrognosisGood);
  treatment->setFileLength(chunkPosition);
  if (chunksHavePadByte())
    coverWithContainer(*treatment, chunkPosition);
  return treatment;
}

// A chunk that now ends the file gets its pad byte, and the RIFF or FORM
// size covers the copy: one step leaves no size to mend after it.
void ChunkDoctor::coverWithContainer(Treatment& treatment, uint64_t copyLength) const
{
  if (copyLength > patient()->length())
    treatment.setFileLength(copyLength);
  if (auto patch = containerSizePatch(copyLength))
    treatment.insertObjectInDataTreatmentsAtIndex(std::move(patch), 0);
}

std::shared_ptr<DataTreatment> ChunkDoctor::containerSizePatch(uint64_t fileLength) const
{
  const ByteOrder order = lengthFieldIsLittleEndian() ? ByteOrder::little : ByteOrder::big;
  // Read from the header and put back: the reader asking goes on decoding
  // its chunk from where it stood.
  const uint64_t position = patientPosition();
  uint32_t field = 0;
  patient()->setPosition(riff::kSizePosition);
  patient()->getIntValue(field);
  patient()->setPosition(position);
  const uint32_t size = order == ByteOrder::big ? byteReversed(field) : field;
  if (fileLength < riff::kPreamble || size == fileLength - riff::kPreamble)
    return nullptr;
  // A size past the field's reach is its largest: low bits would declare less.
  const uint64_t wanted = std::min<uint64_t>(fileLength - riff::kPreamble, 0xFFFFFFFF);
  return std::make_shared<DataTreatment>(riff::kSizePosition, bytesOfUnsigned(wanted, 4, order));
}

// The walk goes on from the next chunk; a rebuild writes every pad byte.
std::shared_ptr<ErrorChartEntry> ChunkDoctor::padMissingFinding(std::string_view name)
{
  auto finding = makeFinding("Doctor_padMissing_midFile_title",
                             localizedFormat("Doctor_padMissing_midFile_description", name), ChartEntryLevelWarning);
  finding->setIndented(true);
  auto treatment = makeTreatment("Doctor_padMissing_midFile_treatment_name",
                                 "Doctor_padMissing_midFile_treatment_description", TreatmentPrognosisGood);
  treatment->setRewrite(true);
  addTreatment(treatment, *finding);
  return finding;
}

// A chunk too small for its kind whose length was damaged downwards (a fmt
// length of 0): where a chunk this doctor knows starts soon after it, at a
// distance the kind allows, the length is set to reach it. RIFF and AIFF
// layouts only: their IDs are four characters and odd data is padded.
std::shared_ptr<Treatment> ChunkDoctor::reachNextChunkTreatment(uint64_t position, uint64_t length,
                                                                ChunkSizeRange range)
{
  constexpr uint64_t kSearched = 65536;
  const uint64_t header = chunkLayout().headerSize();
  const uint64_t fileLength = patient()->length();
  if (!chunksHavePadByte() || fileLength - position < header)
    return nullptr;
  const uint64_t searched = range.maximum >= kSearched ? kSearched : range.maximum + 1;
  const uint64_t last = std::min(fileLength - header, position + searched);
  for (uint64_t next = position + length + 1; next <= last; ++next) {
    const uint64_t reach = next - position;
    if (reach < range.minimum || chunkReaderForKey(chunkReaderKey(codeAt(next))) == nullptr)
      continue;
    // Odd data ends one byte before the next chunk, at its zero pad byte.
    const uint64_t dataLength = reach % 2 == 0 ? reach : reach - 1;
    if (dataLength < range.minimum || dataLength <= length)
      continue;
    auto patch = lengthFieldPatch(position, dataLength);
    if (!patch)
      return nullptr;
    auto treatment = makeTreatment("Doctor_chunkTooSmallError_reachTreatment_name",
                                   "Doctor_chunkTooSmallError_reachTreatment_description", TreatmentPrognosisFair);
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
std::shared_ptr<Treatment> ChunkDoctor::extendOverStrayBytesTreatment(uint64_t position, uint64_t length,
                                                                      ChunkSizeRange range)
{
  QORFileReader& file = *patient();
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
  auto patch = lengthFieldPatch(position, remaining);
  if (isChunkTypeValid(following) || !patch)
    return nullptr;
  auto treatment = makeTreatment("Doctor_chunkTooSmallError_extendTreatment_name",
                                 "Doctor_chunkTooSmallError_extendTreatment_description", TreatmentPrognosisFair);
  treatment->insertObjectInDataTreatmentsAtIndex(std::move(patch), 0);
  if (chunksHavePadByte())
    coverWithContainer(*treatment, file.length() + remaining % 2);
  return treatment;
}

std::shared_ptr<DataTreatment> ChunkDoctor::lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const
{
  if (dataPosition < 4)
    return nullptr;  // no length field ahead of the data
  return std::make_shared<DataTreatment>(
      dataPosition - 4, fourBytes(static_cast<uint32_t>(dataLength), lengthFieldIsLittleEndian()));
}

// -- Shared readers

std::shared_ptr<ChartEntry> ChunkDoctor::entryForiXMLChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kIXML = chunkKindWithID(kSharedChunkKinds, "iXML");
  ChunkFieldReader fields = fieldsOf(length);
  auto entry = entryForSharedChunk(kIXML, length);
  if (entry->kind() != "chunk")
    return entry;
  if (length > IXML::kMostBytesRead) {
    entry->addContentItem(localized("Doctor_iXML_notRead"), "", fmt::format("{}", IXML::kMostBytesRead), false);
    return entry;
  }
  const std::vector<uint8_t> text = fields.upTo(0, IXML::kMostBytesRead);
  const IXML ixml = IXML::decode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  addIXMLRows(*entry, ixml);
  metadata_.ixml = ixml.facts;
  metadata_.ixmlEntry = entry;
  return entry;
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForid3_ChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kId3 = chunkKindWithID(kSharedChunkKinds, "id3 ");
  return entryForID3Tag(kId3, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForID3_ChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kID3 = chunkKindWithID(kSharedChunkKinds, "ID3 ");
  return entryForID3Tag(kID3, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForID3Tag(const ChunkKind& kind, uint64_t length)
{
  ChunkFieldReader fields = fieldsOf(length);
  auto entry = entryForSharedChunk(kind, length);
  if (entry->kind() == "chunk")
    addID3TagRows(*entry, ID3Tag::decode(fields.upTo(0, ID3Tag::kMostBytesRead), length));
  return entry;
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForQOAnChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kQOAn = chunkKindWithID(kSharedChunkKinds, "QOAn");
  return entryForSharedChunk(kQOAn, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForanalChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kAnal = chunkKindWithID(kSharedChunkKinds, "anal");
  return entryForSharedChunk(kAnal, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForQOmdChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kQOmd = chunkKindWithID(kSharedChunkKinds, "QOmd");
  return entryForSharedChunk(kQOmd, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForUnusedChunkWithLength(uint64_t length)
{
  // Four blanks would vanish from a page; the name keeps them visible.
  static constexpr const ChunkKind& kUnused = chunkKindWithID(kSharedChunkKinds, "    ");
  return entryForSharedChunk(kUnused, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForJUNKChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kJunk = chunkKindWithID(kSharedChunkKinds, "JUNK");
  return entryForSharedChunk(kJunk, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForSharedChunk(const ChunkKind& kind, uint64_t length)
{
  if (kind.onceOnly && hasEntryForChunk(kind.code))
    return entryForDuplicateChunk(kind.code);
  if (auto error = lengthErrorForChunk(kind.name, length, kind.sizes))
    return error;
  auto entry = ChunkChartEntry::entryWithChunkName(kind.code, length);
  entry->setChunkTitle(localized(kind.titleKey));
  entry->setUsage(localized(kind.usageKey));
  entry->setDescription(localized(kind.descriptionKey));
  entry->addGenericDataItem(localized("Doctor_dataItem_title"), firstBytesOfChunk(length));
  return entry;
}

bool ChunkDoctor::followedByAChunkOrTheEnd(uint64_t length) const
{
  const uint64_t start = patientPosition();
  const uint64_t fileLength = patient()->length();
  if (start > fileLength || length >= fileLength - start)
    return true;
  const uint64_t end = start + length;
  const bool chunk = fileLength - end >= 4 && isChunkIDValid(codeAt(end));
  patient()->setPosition(start);
  return chunk;
}

uint32_t ChunkDoctor::codeAt(uint64_t position) const
{
  uint32_t code = 0;  // unreadable: 0, which is no ID
  patient()->setPosition(position);
  if (patient()->getIntValue(code))
    code = byteReversed(code);  // read little-endian, the code is big-endian
  return code;
}

void ChunkDoctor::steerWalk(ChunkWalk& walk)
{
  if (nextChunkOverride_)
    walk.goOnAt(*std::exchange(nextChunkOverride_, std::nullopt));
}

// -- The reader skeleton

std::shared_ptr<ErrorChartEntry> ChunkDoctor::chunkFinding(const ChunkKind& kind, uint64_t length)
{
  if (kind.onceOnly && hasEntryForChunk(kind.code))
    return entryForDuplicateChunk(kind.code);
  return lengthFindingForChunk(kind.name, length, kind.sizes);
}

std::shared_ptr<ChunkChartEntry> ChunkDoctor::chunkEntry(const ChunkKind& kind, uint64_t length)
{
  auto entry = ChunkChartEntry::entryWithChunkName(entryCodeFor(kind.code), length);
  entry->setChunkTitle(localized(kind.titleKey));
  entry->setUsage(localized(kind.usageKey));
  entry->setDescription(localized(kind.descriptionKey));
  lastChunkEntry_ = entry;
  lastChunkEntryStart_ = patientPosition();
  return entry;
}

ChunkFieldReader ChunkDoctor::fieldsOf(uint64_t length)
{
  ChunkFieldReader fields(*patient(), patientPosition(), length, chunkLayout().byteOrder);
  if (std::shared_ptr<ChartEntry> entry = lastChunkEntry_.lock(); entry && lastChunkEntryStart_ == fields.start())
    fields.describe(std::move(entry));
  return fields;
}

void ChunkDoctor::locateRow(ChartEntry& entry, uint64_t position, uint64_t dataLength) const
{
  entry.forgetFieldReads();
  if (entry.region())
    return;
  const ChunkLayout& layout = chunkLayout();
  entry.setRegion(FileRegion::clamped(position, layout.headerSize(), dataLength, layout.paddingAfter(dataLength),
                                      patient()->length()));
}

// -- Patient helpers

uint64_t ChunkDoctor::patientPosition() const
{
  uint64_t position = 0;
  patient()->getPosition(position);
  return position;
}

// Bytes after the last chunk, too few for a chunk header: the cut ends the
// copy where the chunks end, with SIZE_PATCH (none when null) for the
// container's size.
std::shared_ptr<ErrorChartEntry> ChunkDoctor::appendStrayBytesFinding(uint64_t endOfChunks,
                                                                      std::shared_ptr<DataTreatment> sizePatch)
{
  auto finding = makeFinding("Doctor_strayBytes_title",
                             localizedFormat("Doctor_strayBytes_description", patient()->length() - endOfChunks),
                             ChartEntryLevelWarning);
  appendEntry(finding);
  auto cut = makeTreatment("Doctor_strayBytes_treatment_name", "Doctor_strayBytes_treatment_description",
                           TreatmentPrognosisGood);
  cut->setFileLength(endOfChunks);
  if (sizePatch)
    cut->insertObjectInDataTreatmentsAtIndex(std::move(sizePatch), 0);
  addTreatment(cut, *finding);
  return finding;
}

// The pad byte of an odd last chunk, which some writers leave out of the
// container's size.
bool ChunkDoctor::lastByteIsZero() const
{
  const uint64_t at = patientPosition();
  uint8_t last = 0xFF;
  const uint64_t fileLength = patient()->length();
  if (fileLength != 0 && patient()->setPosition(fileLength - 1))
    patient()->getCharValue(last);
  patient()->setPosition(at);
  return last == 0;
}

std::optional<uint64_t> ChunkDoctor::chunkSizeAt(uint64_t position) const
{
  const ChunkLayout& layout = chunkLayout();
  const uint64_t fileLength = patient()->length();
  if (position > fileLength || fileLength - position < layout.headerSize() || layout.idWidth != 4)
    return std::nullopt;
  const uint64_t at = patientPosition();
  uint32_t field = 0;
  patient()->setPosition(position + layout.idWidth);
  const bool read = patient()->getIntValue(field);
  patient()->setPosition(at);
  if (!read)
    return std::nullopt;
  return layout.byteOrder == ByteOrder::big ? byteReversed(field) : field;
}

std::shared_ptr<Treatment> ChunkDoctor::restoreChunkIDTreatment(uint32_t code, uint64_t position,
                                                                const char (&kind)[5]) const
{
  const uint32_t restored = fourCharCode(kind);
  int differing = 0;
  for (int shift = 0; shift < 32; shift += 8)
    differing += ((code >> shift) & 0xFF) != ((restored >> shift) & 0xFF);
  if (differing == 0 || differing > 2 || metChunk(restored))
    return nullptr;
  auto treatment = std::make_shared<Treatment>();
  treatment->setPrognosis(TreatmentPrognosisFair);
  treatment->setName(localizedFormat("Doctor_restoreChunkID_treatment_name", escapedCode(restored)));
  treatment->setDescription(localizedFormat("Doctor_restoreChunkID_treatment_description", escapedCode(restored)));
  addPatch(*treatment, position, {uint8_t(kind[0]), uint8_t(kind[1]), uint8_t(kind[2]), uint8_t(kind[3])});
  return treatment;
}

std::vector<uint8_t> ChunkDoctor::firstBytesOfChunk(uint64_t length)
{
  std::vector<uint8_t> bytes;
  patient()->getData(bytes, std::min(length, kChunkPreviewLength));
  return bytes;
}

}  // namespace auscult
