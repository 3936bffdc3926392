#pragma once

#include "chart/ChunkChartEntry.h"
#include "chart/DataTreatment.h"
#include "chart/ErrorChartEntry.h"
#include "containers/ChunkKind.h"
#include "containers/ChunkLayout.h"
#include "containers/ChunkSizeRange.h"
#include "containers/ChunkWalk.h"
#include "metadata/ChunkFieldReader.h"
#include "doctors/ChunkLengthDiagnosis.h"
#include "doctors/Doctor.h"
#include "doctors/MetadataFacts.h"
#include "doctors/SharedChunkReaders.h"
#include "platform/FourCharCode.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace auscult {

class ChunkDoctor;

// The key of a chunk code in a reader table: the code with each blank (0x20)
// made an underscore, so the IDs "fmt " and "fmt_" reach the same reader.
constexpr uint32_t chunkReaderKey(uint32_t code)
{
  uint32_t key = code;
  for (int shift = 0; shift < 32; shift += 8) {
    if (((code >> shift) & 0xFF) == 0x20)
      key = (key & ~(0xFFu << shift)) | (0x5Fu << shift);
  }
  return key;
}

// One row of a doctor's reader table: a chunk ID, written as it stands in the
// file, and the reader of that kind of chunk, named with chunkReader<&member>.
struct ChunkReader {
  using Read = std::shared_ptr<ChartEntry> (*)(ChunkDoctor& doctor, uint64_t length);

  constexpr ChunkReader(const char (&id)[5], Read reader) : key(chunkReaderKey(fourCharCode(id))), read(reader) {}

  uint32_t key;  // the ID with each blank as an underscore
  Read read;
};

// The base of the doctors whose files are a run of chunks (WAVE, Wave64,
// AIFF, CAF): reader dispatch by chunk code, the duplicate and length
// diagnoses every reader asks first (the length one is ChunkLengthDiagnosis),
// the generic entry of a chunk without a reader, the metadata completed after
// the walk, and the readers of the chunk kinds that several formats share
// (SharedChunkReaders).
//
// The chunk layout the diagnoses patch by default is that of RIFF and AIFF: a
// 4-byte ID and a 4-byte length just ahead of the data, and one pad byte after
// data of odd length. Formats that differ override the hooks below.
class ChunkDoctor : public Doctor {
public:
  // -- Dispatch. Every reader is called with the patient at the chunk's first
  // data byte and the chunk's data length, and returns exactly one entry.

  // Called at a chunk's first data byte: whether the file ends after its
  // LENGTH bytes or a chunk ID follows them. An empty audio chunk so followed
  // is an empty recording; followed by stray bytes, a size never written.
  bool followedByAChunkOrTheEnd(uint64_t length) const;

  // The reader for KEY (see chunkReaderKey): the doctor's own first, then the
  // shared ones; nullptr when there is none.
  const ChunkReader* chunkReaderForKey(uint32_t key) const;
  std::shared_ptr<ChartEntry> callChunkReader(const ChunkReader& reader, uint64_t length)
  {
    return reader.read(*this, length);
  }
  // The entry of a RIFF or AIFF chunk: its reader's, found with blanks as
  // underscores, or the generic entry made with CODE as read.
  std::shared_ptr<ChartEntry> readChunk(uint32_t code, uint64_t length);
  // The generic entry of a chunk without a reader: the length check, then a
  // row of its first bytes.
  std::shared_ptr<ChartEntry> entryForChunk(uint32_t code, uint64_t length);
  // Whether the chart already holds a chunk row with CODE; error rows made in
  // a chunk's place do not count.
  bool hasEntryForChunk(uint32_t code) const;
  // Whether the walk met a chunk with CODE, whatever row it got: a chunk whose
  // length finding took the place of its row is there all the same.
  bool metChunk(uint32_t code) const;
  // Records that the walk met a chunk with CODE; readChunk() does so itself.
  void recordChunkMet(uint32_t code);
  // Where the data of the chunks readChunk() was given ends, the furthest
  // (pad bytes left out): a file cut short of it loses chunk bytes.
  uint64_t endOfChunksRead() const { return endOfChunksRead_; }
  // Whether a length finding said the chunk structure is broken from a chunk
  // on: the walk then cannot tell which chunks follow, and no required chunk
  // may be called missing.
  bool lostTrackOfChunks() const { return lengthDiagnosis_.lostTrackOfChunks(); }

  // What the metadata readers saw, for the rows and cross-checks made after
  // the walk (completeMetadata()).
  MetadataFacts& metadata() { return metadata_; }
  // The value of the row about to be added to ENTRY for a position of FRAME:
  // with its time once the walk has met the format; before, the frames
  // alone, and the time is added after the walk.
  std::string positionValue(const std::shared_ptr<ChartEntry>& entry, uint64_t frame);
  // Completes the metadata rows that need the whole walk (times, the marker
  // list) and appends the cross-checks' notes and findings; called once the
  // walk is over, however it ended, after the audio facts are complete.
  void completeMetadata();

  // -- The shared diagnoses. Both expect the patient at the chunk's first data
  // byte and leave it there.

  // The finding for a second chunk of a kind that may occur once: level
  // Warning, and a treatment that renames the duplicate to four blanks.
  virtual std::shared_ptr<ErrorChartEntry> entryForDuplicateChunk(uint32_t code);
  // Nothing when LENGTH fits the file, the pad rule and RANGE; otherwise the
  // finding with its treatment, to be returned in place of the chunk's entry.
  // NAME is an HTML fragment: a fixed name or the escaped text of the code.
  // The diagnosis is ChunkLengthDiagnosis's.
  std::shared_ptr<ErrorChartEntry> lengthErrorForChunk(std::string_view name, uint64_t length, ChunkSizeRange range);

  // -- The reader skeleton. A reader asks chunkFinding() first and returns
  // the finding when there is one (finding or entry); otherwise it makes
  // chunkEntry() and reads the chunk's fields through fieldsOf().

  // The duplicate finding for a second chunk of a kind that occurs once, the
  // length finding for a length the file or the kind does not allow, or null.
  std::shared_ptr<ErrorChartEntry> chunkFinding(const ChunkKind& kind, uint64_t length);
  // The chunk's row with its kind's three texts.
  virtual std::shared_ptr<ChunkChartEntry> chunkEntry(const ChunkKind& kind, uint64_t length);
  // The chunk's fields, from the patient's position for LENGTH bytes; the
  // row chunkEntry() made for the chunk there hears where each field lies.
  ChunkFieldReader fieldsOf(uint64_t length);
  // Gives ENTRY, the row of the chunk at POSITION with DATA_LENGTH bytes of
  // data, the chunk's region in the file, unless it has one; the walk calls
  // it once the chunk's reader is done.
  void locateRow(ChartEntry& entry, uint64_t position, uint64_t dataLength) const;

  // -- The readers of the chunk kinds several formats share: each calls the
  // doctor's SharedChunkReaders.
  std::shared_ptr<ChartEntry> entryForiXMLChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForQOAnChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForanalChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForQOmdChunkWithLength(uint64_t length);
  // The chunk whose ID is four blanks (a repaired duplicate). Named in words:
  // C++ reserves identifiers holding a double underscore.
  std::shared_ptr<ChartEntry> entryForUnusedChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForJUNKChunkWithLength(uint64_t length);
  // An ID3v2 tag: "id3 " and "ID3 " (WAVE), "ID3 " (AIFF).
  std::shared_ptr<ChartEntry> entryForid3_ChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForID3_ChunkWithLength(uint64_t length);

  // The table of the shared readers, found after every doctor's own.
  static std::span<const ChunkReader> sharedChunkReaders();

  // A generic data row shows at most 16 bytes; reading 18 makes its "..."
  // appear whenever the chunk holds more than 16.
  static constexpr uint64_t kChunkPreviewLength = 18;

protected:
  // This doctor's own readers, as a static constexpr table of {ID, reader}.
  virtual std::span<const ChunkReader> chunkReaders() const { return {}; }

  // The byte order of the 4-byte length field ahead of the data: big-endian
  // (AIFF) unless the format says otherwise (WAVE).
  virtual bool lengthFieldIsLittleEndian() const { return false; }
  // The patch that sets the length field of the chunk whose data starts at
  // DATA_POSITION to DATA_LENGTH. By default the low 32 bits, 4 bytes ahead of
  // the data; formats with another header override it.
  virtual std::shared_ptr<DataTreatment> lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const;
  // The container's chunk layout: AIFF's unless the format says otherwise.
  virtual const ChunkLayout& chunkLayout() const { return kIFFLayout; }
  // Whether data of odd length is followed by a pad byte, which the length
  // check then tests: the layouts that align chunks to 2 bytes.
  bool chunksHavePadByte() const { return chunkLayout().alignment == 2; }

  // The patch that sets the container's size field for a file of
  // FILE_LENGTH bytes; none when the field says so already. The containers
  // with pad bytes (RIFF, FORM) keep it at 4, counting what follows it, in
  // their chunk sizes' byte order.
  void coverWithContainer(Treatment& treatment, uint64_t copyLength) const;
  // A chunk whose ID was overwritten but whose size still leads to the next
  // chunk or the end of the file: renamed "JUNK", which readers skip, it
  // keeps every chunk after it. Null where the size leads nowhere.
  std::shared_ptr<Treatment> renameChunkTreatment(uint64_t position) const;
  // The patch of the container's size for a file of FILE_LENGTH bytes;
  // formats whose size lives elsewhere (RF64's ds64) override it.
  virtual std::shared_ptr<DataTreatment> containerSizePatch(uint64_t fileLength) const;
  // The walk over the patient's chunks, on this doctor's layout with POLICY.
  ChunkWalk chunkWalk(ChunkWalkPolicy policy = {}) const { return ChunkWalk(*patient(), chunkLayout(), policy); }
  // Tells WALK where it goes on after the chunk just read, when its reader
  // found its pad byte missing: right after its data.
  void resumeWalkPastMissingPad(ChunkWalk& walk) { lengthDiagnosis_.resumeWalkPastMissingPad(walk); }
  // Whether the last chunk was found to lack its pad byte at the end of the file.
  bool lastPadFoundMissing() const { return lengthDiagnosis_.lastPadFoundMissing(); }
  // The four-character code at POSITION; 0 where it cannot be read.
  uint32_t codeAt(uint64_t position) const;

  // The length finding chunkFinding() asks for: lengthErrorForChunk() unless
  // the format has its own.
  virtual std::shared_ptr<ErrorChartEntry> lengthFindingForChunk(std::string_view name, uint64_t length,
                                                                 ChunkSizeRange range)
  {
    return lengthErrorForChunk(name, length, range);
  }
  // The code a chunk row carries: the kind's own unless the format names its
  // chunks otherwise (Wave64's rows carry 0).
  virtual uint32_t entryCodeFor(uint32_t code) const { return code; }

  // The duplicate finding with its title and description, and one treatment
  // named by TREATMENT_NAME_KEY (formatted with the chunk's ID, as a chart may
  // hold several duplicates) with TREATMENT_DESCRIPTION and PATCH (none when
  // null), prognosis Good. For formats whose duplicate repair patches another
  // place.
  std::shared_ptr<ErrorChartEntry> duplicateChunkEntry(uint32_t code, std::string_view treatmentNameKey,
                                                       LocalizedText treatmentDescription,
                                                       std::shared_ptr<DataTreatment> patch);

  // The patient's read position, 0 when it cannot be had.
  uint64_t patientPosition() const;
  // The chunk's first min(LENGTH, kChunkPreviewLength) bytes from the current
  // position; none when they cannot be read.
  std::vector<uint8_t> firstBytesOfChunk(uint64_t length);

private:
  // Both work with the format's hooks and the patient helpers above.
  friend class ChunkLengthDiagnosis;
  friend class SharedChunkReaders;

  ChunkLengthDiagnosis lengthDiagnosis_{*this};
  SharedChunkReaders sharedReaders_{*this};
  MetadataFacts metadata_;
  std::vector<uint32_t> chunksMet_;
  // The last row chunkEntry() made and its chunk's first data byte.
  std::weak_ptr<ChartEntry> lastChunkEntry_;
  uint64_t lastChunkEntryStart_ = 0;
  uint64_t endOfChunksRead_ = 0;
};

namespace detail {
template <typename Member>
struct ReaderClass;
template <typename SomeDoctor>
struct ReaderClass<std::shared_ptr<ChartEntry> (SomeDoctor::*)(uint64_t)> {
  using type = SomeDoctor;
};
}  // namespace detail

// A reader member as a table row holds it: {"fmt ", chunkReader<&WAVEDoctor::entryForfmt_ChunkWithLength>}.
// A table lists only readers of its own doctor class and of ChunkDoctor, so
// the doctor it is called with is always one of READER's class.
template <auto reader>
std::shared_ptr<ChartEntry> chunkReader(ChunkDoctor& doctor, uint64_t length)
{
  using SomeDoctor = typename detail::ReaderClass<decltype(reader)>::type;
  static_assert(std::derived_from<SomeDoctor, ChunkDoctor>, "a chunk reader is a member of a chunk doctor");
  return (static_cast<SomeDoctor&>(doctor).*reader)(length);
}

}  // namespace auscult
