/*
 * Turns the chunks of a file into chart rows or findings, and builds the patches that mend chunk
 * IDs and size fields. readChunk() notes the code, looks for a reader in the format's own table
 * and then in the shared one, and falls back on a generic row. The steps of a reader depend on
 * order: chunkFinding() first, then chunkEntry(), then fieldsOf(), which finds the row again by
 * the chunk's start. They share the patient's read position, so the patch builders that read a
 * size elsewhere in the file put it back. Facts met on the way wait in metadata_ until
 * completeMetadata() runs after the walk.
 */
#include "doctors/ChunkDoctor.h"

#include "chart/Html.h"
#include "containers/ContainerHeaders.h"
#include "containers/KnownChunks.h"
#include "containers/SharedChunkKinds.h"
#include "doctors/MetadataRows.h"
#include "metadata/TimeText.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <utility>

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
  // IDs stand here as in the file; the ChunkReader constructor turns blanks into underscores, so
  // four blanks get the key "____". Case still counts, hence a row each for "id3 " and "ID3 ".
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
  // The format's table is searched first, so a row there takes the place of a shared reader with
  // the same key. The pointer returned points into the table itself, which must therefore be
  // static.
  for (const std::span<const ChunkReader> table : {chunkReaders(), sharedChunkReaders()}) {
    const auto found = std::find_if(table.begin(), table.end(), [key](const ChunkReader& r) { return r.key == key; });
    if (found != table.end())
      return &*found;
  }
  return nullptr;
}

std::shared_ptr<ChartEntry> ChunkDoctor::readChunk(uint32_t code, uint64_t length)
{
  // Recorded before the reader runs, so the chunk counts as met even when a finding takes the
  // place of its row. A reader that asks metChunk() about its own code thus gets true.
  recordChunkMet(code);
  // The position lies within the file and a RIFF or AIFF size below 2^32: no wrap.
  endOfChunksRead_ = std::max(endOfChunksRead_, patientPosition() + length);
  // The lookup uses the key, with blanks as underscores, while the generic entry gets the code
  // unchanged and so shows the ID as the file has it.
  if (const ChunkReader* reader = chunkReaderForKey(chunkReaderKey(code)))
    return callChunkReader(*reader, length);
  return entryForChunk(code, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForChunk(uint32_t code, uint64_t length)
{
  // A chunk without a reader has no size rule of its own, so what is tested here is whether it
  // fits the file and keeps the pad rule. The check leaves the patient at the first data byte,
  // where firstBytesOfChunk() then reads.
  if (auto error = lengthErrorForChunk(escapedCode(code), length, ChunkSizeRange::unlimited()))
    return error;
  auto entry = ChunkChartEntry::entryWithChunkName(code, length);
  // A known chunk without a reader gets its title and texts from the table; its data is still
  // shown as raw bytes.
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
  // The row is not in the entry yet, so the current size is the index it will get: with three rows
  // present, 3 is stored. Call this just before adding the row, with no other row in between, or
  // the time lands on the wrong one.
  if (!facts().sampleRate)
    metadata_.untimedPositions.push_back({entry, entry->contents().size(), frame});
  return framesWithTime(frame, facts().sampleRate);
}

void ChunkDoctor::completeMetadata()
{
  // Waits for the end of the walk because the sample rate and the iXML timecode rate may come from
  // chunks that follow bext.
  if (metadata_.bextEntry && metadata_.bextTimeReference && facts().sampleRate)
    addBextTimeRows(*metadata_.bextEntry, *metadata_.bextTimeReference, *facts().sampleRate,
                    metadata_.ixml.timecodeRate);
  for (auto& note : completeMarkerRows(metadata_, facts()))
    appendEntry(std::move(note));
  for (auto& note : crossCheckNotes(metadata_, facts()))
    appendEntry(std::move(note));
  // Emptied once used, so that facts of this walk cannot reach a later one.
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
  // Keeps one key per kind of chunk, however often it occurs, so the linear search in metChunk()
  // stays short.
  if (!metChunk(code))
    chunksMet_.push_back(chunkReaderKey(code));
}

bool ChunkDoctor::hasEntryForChunk(uint32_t code) const
{
  if (!chart())
    return false;
  // Compares whole codes, unlike metChunk(), which compares reader keys. Rows made by chunkEntry()
  // carry the code of their kind, not the spelling met in the file.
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
  // Data at 44 gives a patch at 36. Below 8 the subtraction would wrap to a huge position, so the
  // patch stays null and the treatment is made without one.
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

// -- Chunk length (ChunkLengthDiagnosis)

std::shared_ptr<ErrorChartEntry> ChunkDoctor::lengthErrorForChunk(std::string_view name, uint64_t length,
                                                                  ChunkSizeRange range)
{
  return lengthDiagnosis_.findingFor(name, length, range);
}

// -- The patches and treatments the formats share

std::shared_ptr<Treatment> ChunkDoctor::renameChunkTreatment(uint64_t position) const
{
  const ChunkLayout& layout = chunkLayout();
  const uint64_t fileLength = patient()->length();
  // The first test keeps the subtraction from wrapping. The whole header must lie in the file:
  // with 8 header bytes and a file of 100, position 92 passes and 93 does not.
  if (position > fileLength || fileLength - position < layout.headerSize())
    return nullptr;
  const uint64_t at = patientPosition();
  uint32_t field = 0;
  patient()->setPosition(position + layout.idWidth);
  patient()->getIntValue(field);
  patient()->setPosition(at);
  // getIntValue() reads little-endian. The big-endian bytes 00 00 00 10 arrive as 0x10000000 and,
  // reversed, give 16.
  const uint32_t size = layout.byteOrder == ByteOrder::big ? byteReversed(field) : field;
  // Only where the size still leads to a chunk, or to the end of the file.
  if (!chunkWalk().leadsOn(position, size))
    return nullptr;
  auto treatment = makeTreatment("Doctor_badChunkName_rename_name", "Doctor_badChunkName_rename_description",
                                 TreatmentPrognosisFair);
  // Overwrites the ID and leaves the size field alone, since that size is what leads to the next
  // chunk.
  addPatch(*treatment, position, {'J', 'U', 'N', 'K'});
  return treatment;
}

// A chunk that now ends the file gets its pad byte, and the RIFF or FORM
// size covers the copy: one step leaves no size to mend after it.
void ChunkDoctor::coverWithContainer(Treatment& treatment, uint64_t copyLength) const
{
  // Sets the length just when the copy grows, as from 101 to 102 bytes for a pad byte. A caller
  // that shortens the copy sets the length itself, as cutBeforeChunkTreatment() does.
  if (copyLength > patient()->length())
    treatment.setFileLength(copyLength);
  // Null when the size field already fits the copy; then there is nothing to patch.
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
  // The size leaves out the ID and the field itself: a file of 1000 bytes declares 992. The first
  // test keeps a file shorter than that from wrapping the subtraction.
  if (fileLength < riff::kPreamble || size == fileLength - riff::kPreamble)
    return nullptr;
  // A size past the field's reach is its largest: low bits would declare less.
  const uint64_t wanted = std::min<uint64_t>(fileLength - riff::kPreamble, 0xFFFFFFFF);
  // Without the cap, a file of 2^32 + 108 bytes would need 2^32 + 100, whose low four bytes
  // declare a mere 100.
  return std::make_shared<DataTreatment>(riff::kSizePosition, bytesOfUnsigned(wanted, 4, order));
}

std::shared_ptr<DataTreatment> ChunkDoctor::lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const
{
  if (dataPosition < 4)
    return nullptr;  // no length field ahead of the data
  // Data at 44 with a length of 16 gives a patch at 40: 10 00 00 00 in little-endian order, 00 00
  // 00 10 in big-endian.
  return std::make_shared<DataTreatment>(
      dataPosition - 4, fourBytes(static_cast<uint32_t>(dataLength), lengthFieldIsLittleEndian()));
}

// -- Shared readers (SharedChunkReaders)

std::shared_ptr<ChartEntry> ChunkDoctor::entryForiXMLChunkWithLength(uint64_t length)
{
  return sharedReaders_.entryForiXMLChunk(length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForid3_ChunkWithLength(uint64_t length)
{
  // Being constexpr, the reference is bound at compile time, so no table search happens per chunk.
  // The shared readers below do the same.
  static constexpr const ChunkKind& kId3 = chunkKindWithID(kSharedChunkKinds, "id3 ");
  return sharedReaders_.entryForID3Tag(kId3, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForID3_ChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kID3 = chunkKindWithID(kSharedChunkKinds, "ID3 ");
  return sharedReaders_.entryForID3Tag(kID3, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForQOAnChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kQOAn = chunkKindWithID(kSharedChunkKinds, "QOAn");
  return sharedReaders_.entryForChunkOfKind(kQOAn, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForanalChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kAnal = chunkKindWithID(kSharedChunkKinds, "anal");
  return sharedReaders_.entryForChunkOfKind(kAnal, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForQOmdChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kQOmd = chunkKindWithID(kSharedChunkKinds, "QOmd");
  return sharedReaders_.entryForChunkOfKind(kQOmd, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForUnusedChunkWithLength(uint64_t length)
{
  // Four blanks would vanish from a page; the name keeps them visible.
  static constexpr const ChunkKind& kUnused = chunkKindWithID(kSharedChunkKinds, "    ");
  return sharedReaders_.entryForChunkOfKind(kUnused, length);
}

std::shared_ptr<ChartEntry> ChunkDoctor::entryForJUNKChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kJunk = chunkKindWithID(kSharedChunkKinds, "JUNK");
  return sharedReaders_.entryForChunkOfKind(kJunk, length);
}

// -- Where chunks stand

bool ChunkDoctor::followedByAChunkOrTheEnd(uint64_t length) const
{
  const uint64_t start = patientPosition();
  const uint64_t fileLength = patient()->length();
  // True for a chunk that ends with the file or runs past it: in a file of 100 bytes, data at 60
  // with a length of 40 stops here. Past this test the end lies inside the file, so the sum below
  // cannot wrap.
  if (start > fileLength || length >= fileLength - start)
    return true;
  const uint64_t end = start + length;
  // Fewer than four bytes cannot hold an ID and count as stray; the size test comes first so that
  // codeAt() is not asked for them.
  const bool chunk = fileLength - end >= 4 && isChunkIDValid(codeAt(end));
  // codeAt() has moved the patient, and the reader asking still has its chunk to decode.
  patient()->setPosition(start);
  return chunk;
}

uint32_t ChunkDoctor::codeAt(uint64_t position) const
{
  uint32_t code = 0;  // unreadable: 0, which is no ID
  patient()->setPosition(position);
  // The bytes of "fmt ", 66 6D 74 20, are read as 0x20746D66 and reversed to 0x666D7420. The
  // patient is left moved, so a caller in the middle of a chunk has to restore it.
  if (patient()->getIntValue(code))
    code = byteReversed(code);  // read little-endian, the code is big-endian
  return code;
}

// -- The reader skeleton

std::shared_ptr<ErrorChartEntry> ChunkDoctor::chunkFinding(const ChunkKind& kind, uint64_t length)
{
  // Asked before the length, so a second chunk is reported as a duplicate whatever its length.
  // Chunk rows are what counts: if a finding replaced the first chunk's row, the next one of the
  // kind is read as the first.
  if (kind.onceOnly && hasEntryForChunk(kind.code))
    return entryForDuplicateChunk(kind.code);
  // Null does not always mean that nothing was found: for a missing pad byte the diagnosis queues
  // its finding to follow the chunk's row and lets the reader go on.
  return lengthFindingForChunk(kind.name, length, kind.sizes);
}

std::shared_ptr<ChunkChartEntry> ChunkDoctor::chunkEntry(const ChunkKind& kind, uint64_t length)
{
  auto entry = ChunkChartEntry::entryWithChunkName(entryCodeFor(kind.code), length);
  entry->setChunkTitle(localized(kind.titleKey));
  entry->setUsage(localized(kind.usageKey));
  entry->setDescription(localized(kind.descriptionKey));
  // Held weakly, so remembering the row does not keep it alive. The start is stored with it to
  // tell fieldsOf() which chunk the row belongs to, so the patient must still be at the first data
  // byte here.
  lastChunkEntry_ = entry;
  lastChunkEntryStart_ = patientPosition();
  return entry;
}

ChunkFieldReader ChunkDoctor::fieldsOf(uint64_t length)
{
  ChunkFieldReader fields(*patient(), patientPosition(), length, chunkLayout().byteOrder);
  // The start must match, or fields of one chunk would be noted on the row of another. With a row
  // made at 20, a reader starting at 28 describes nothing.
  if (std::shared_ptr<ChartEntry> entry = lastChunkEntry_.lock(); entry && lastChunkEntryStart_ == fields.start())
    fields.describe(std::move(entry));
  return fields;
}

void ChunkDoctor::locateRow(ChartEntry& entry, uint64_t position, uint64_t dataLength) const
{
  // Done before the region test, so the field reads are dropped even for a row that already has
  // its region.
  entry.forgetFieldReads();
  if (entry.region())
    return;
  const ChunkLayout& layout = chunkLayout();
  // Takes in header, data and padding. The file length goes along because a damaged length may
  // reach past the end.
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

std::vector<uint8_t> ChunkDoctor::firstBytesOfChunk(uint64_t length)
{
  std::vector<uint8_t> bytes;
  // The cap keeps a huge declared length from asking for that much memory: a chunk of 5 bytes asks
  // for 5, one of 1000 for 18. The read moves the patient off the chunk's start.
  patient()->getData(bytes, std::min(length, kChunkPreviewLength));
  return bytes;
}

}  // namespace auscult
