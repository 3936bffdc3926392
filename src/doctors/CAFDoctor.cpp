#include "doctors/CAFDoctor.h"

#include "chart/Html.h"
#include "containers/CAFChunkKinds.h"
#include "containers/ChunkLayout.h"
#include "containers/ContainerHeaders.h"
#include "platform/ByteOrder.h"
#include "metadata/ChunkRecordCap.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <utility>

namespace auscult {
namespace {

// The file header: "caff", then the 16-bit version and flags, which are not read.
constexpr uint64_t kFirstChunkPosition = kCAFLayout.firstChunkOffset;
// A chunk header: the 4-byte ID and the 8-byte size.
constexpr uint64_t kChunkHeaderLength = kCAFLayout.headerSize();
// The size with all bits set: the chunk runs to the end of the file.
constexpr uint64_t kSizeToEndOfFile = caf::kSizeToEndOfFile;

// A four-character code as it enters a page: its text comes from the file.
std::string escapedCode(uint32_t code)
{
  return htmlEscape(stringWithFourCharCode(code));
}

// The fields of the COUNT bytes from POSITION, as far as the file holds them:
// a field cut off by the end of the file reads as 0.
ChunkFieldReader fieldsInFile(QORFileReader& file, uint64_t position, uint64_t count)
{
  const uint64_t fileLength = file.length();
  return ChunkFieldReader(file, position, position < fileLength ? std::min(count, fileLength - position) : 0);
}

}  // namespace

bool CAFDoctor::canDiagnosePatient(QORFileReader& patient)
{
  uint32_t magic = 0;
  patient.setPositionToBeginning();
  patient.getIntValue(magic);
  return byteReversed(magic) == caf::kMagic;
}

std::span<const ChunkReader> CAFDoctor::chunkReaders() const
{
  static constexpr ChunkReader kReaders[] = {
      {"desc", chunkReader<&CAFDoctor::entryFordescChunkWithLength>},
      {"data", chunkReader<&CAFDoctor::entryFordataChunkWithLength>},
      {"chan", chunkReader<&CAFDoctor::entryForchanChunkWithLength>},
      {"free", chunkReader<&CAFDoctor::entryForfreeChunkWithLength>},
      {"mark", chunkReader<&CAFDoctor::entryFormarkChunkWithLength>},
      {"regn", chunkReader<&CAFDoctor::entryForregnChunkWithLength>},
      {"inst", chunkReader<&CAFDoctor::entryForinstChunkWithLength>},
      {"kuki", chunkReader<&CAFDoctor::entryForkukiChunkWithLength>},
      {"info", chunkReader<&CAFDoctor::entryForinfoChunkWithLength>},
      {"edct", chunkReader<&CAFDoctor::entryForedctChunkWithLength>},
      {"pakt", chunkReader<&CAFDoctor::entryForpaktChunkWithLength>},
      {"strg", chunkReader<&CAFDoctor::entryForstrgChunkWithLength>},
      {"uuid", chunkReader<&CAFDoctor::entryForuuidChunkWithLength>},
      {"peak", chunkReader<&CAFDoctor::entryForpeakChunkWithLength>},
      {"ovvw", chunkReader<&CAFDoctor::entryForovvwChunkWithLength>},
      {"midi", chunkReader<&CAFDoctor::entryFormidiChunkWithLength>},
      {"umid", chunkReader<&CAFDoctor::entryForumidChunkWithLength>},
      {"ldsc", chunkReader<&CAFDoctor::entryForldscChunkWithLength>},
  };
  return kReaders;
}

bool CAFDoctor::diagnose()
{
  facts().container = FileContainer::CAF;
  if (!checkDescIsFirst())
    return false;
  const bool walked = walkChunks();
  setFramesFact();  // the walk may have read desc, pakt and data before it stopped
  return walked && checkRequiredChunks();
}

bool CAFDoctor::checkDescIsFirst()
{
  // Offset 8, 4 bytes: the first chunk's ID; unreadable counts as 0, which is not "desc".
  const uint32_t first = fieldsInFile(*patient(), kFirstChunkPosition, 4).code(0);
  if (first == fourCharCode("desc"))
    return true;
  appendErrorFinding("CAFDoctor_error_descNotFirst_title",
                     localizedFormat("CAFDoctor_error_descNotFirst_description", escapedCode(first)));
  return false;
}

// Each chunk header is read as far as the file holds it (a field cut off
// reads as 0), and a header's worth of bytes at the end is a chunk whatever
// its ID. Fewer zero bytes than a header after the last chunk carry nothing
// and are no chunk: some writers pad the file to an even length with one
// zero byte, though CAF chunks have no pad byte. Fewer other bytes after a
// chunk are stray bytes, which the cut removes.
bool CAFDoctor::walkChunks()
{
  ChunkWalkPolicy policy;
  policy.bareHeaderAtEnd = ChunkWalkPolicy::BareHeader::always;
  policy.readsCutHeaderUnlessZeros = true;
  ChunkWalk walk = chunkWalk(policy);
  uint64_t chunks = 0;
  while (const std::optional<WalkedChunk> chunk = walk.next()) {
    if (++chunks > kMostChunksRead) {
      appendEntry(tooManyChunksEntry(chunk->position));
      return false;
    }
    if (chunks > 1 && patient()->length() - chunk->position < chunkLayout().headerSize()) {
      appendStrayBytesFinding(chunk->position);
      return true;
    }
    const uint32_t code = chunk->identifier.code;
    const uint64_t size = chunk->sizeField;
    // Readers start at the data, even when the header is cut short; a data
    // position past 2^64 stays past the end of the file.
    const uint64_t dataPosition = chunk->dataOffset;
    patient()->setPosition(dataPosition);

    const std::shared_ptr<ChartEntry> entry = entryForCAFChunk(code, size);
    // Audio of size -1 runs to the end of the file or to the chunks after it.
    const bool toTheEnd = size == kSizeToEndOfFile;
    locateRow(*entry, chunk->position,
              toTheEnd && chunksAfterAudio_ && *chunksAfterAudio_ >= dataPosition ? *chunksAfterAudio_ - dataPosition
                                                                                  : size);
    appendEntry(entry);
    if (entry->level() == ChartEntryLevelError)
      return false;

    // A chunk that runs to the end of the file is the last one, unless its
    // reader found chunks after its audio.
    if (toTheEnd) {
      if (!chunksAfterAudio_)
        return true;
      walk.goOnAt(*std::exchange(chunksAfterAudio_, std::nullopt));
    }
  }
  return true;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForCAFChunk(uint32_t code, uint64_t size)
{
  recordChunkMet(code);
  // IDs are matched exactly: no blank stands for an underscore here.
  if (const ChunkReader* reader = chunkReaderForKey(code))
    return callChunkReader(*reader, size);
  // Level Error: without a reader's knowledge of the chunk the walk cannot go on.
  return makeFinding("CAFDoctor_error_unknownChunk_title",
                     localizedFormat("CAFDoctor_error_unknownChunk_description", escapedCode(code)),
                     ChartEntryLevelError);
}

bool CAFDoctor::checkRequiredChunks()
{
  if (!metChunk(fourCharCode("data"))) {
    appendErrorFinding("CAFDoctor_error_dataMissing_title", localized("CAFDoctor_error_dataMissing_description"));
    return false;
  }
  if (desc_.mChannelsPerFrame >= 3 && !metChunk(fourCharCode("chan"))) {
    appendErrorFinding("CAFDoctor_error_chanMissing_title", localized("CAFDoctor_error_chanMissing_description"));
    return false;
  }
  // Packets of constant size and length need no packet table.
  if (desc_.mBytesPerPacket != 0 && desc_.mFramesPerPacket != 0)
    return true;
  if (hasEntryForChunk(fourCharCode("pakt")))
    return true;
  appendErrorFinding("CAFDoctor_error_paktMissing_title", localized("CAFDoctor_error_paktMissing_description"));
  return false;
}

std::shared_ptr<ErrorChartEntry> CAFDoctor::appendErrorFinding(std::string_view titleKey, LocalizedText description)
{
  auto finding = makeFinding(titleKey, std::move(description), ChartEntryLevelError);
  appendEntry(finding);
  return finding;
}

// Packets of constant size and length give the frames from the audio's
// bytes; packets that vary are counted in the packet table.
void CAFDoctor::setFramesFact()
{
  AudioFacts& audio = facts();
  if (desc_.mBytesPerPacket == 0 || desc_.mFramesPerPacket == 0) {
    audio.frames = paktValidFrames_;
    return;
  }
  if (!audio.audioLength)
    return;
  uint64_t frames = 0;
  // A product past 2^64 tells no frame count.
  if (!__builtin_mul_overflow(*audio.audioLength / desc_.mBytesPerPacket, uint64_t{desc_.mFramesPerPacket}, &frames))
    audio.frames = frames;
}

std::shared_ptr<ErrorChartEntry> CAFDoctor::entryForDuplicateChunk(uint32_t code)
{
  // The ID lies 12 bytes before the data, ahead of the 8-byte size; as
  // "free" the chunk keeps its place and is skipped by every reader.
  const uint64_t position = patientPosition();
  std::shared_ptr<DataTreatment> patch;
  if (position >= kChunkHeaderLength)
    patch = std::make_shared<DataTreatment>(position - kChunkHeaderLength, std::vector<uint8_t>{'f', 'r', 'e', 'e'});
  return duplicateChunkEntry(code, "CAFDoctor_duplicateChunk_treatment_name",
                             localizedFormat("CAFDoctor_duplicateChunk_treatment_description", escapedCode(code)),
                             std::move(patch));
}

std::shared_ptr<ErrorChartEntry> CAFDoctor::lengthFindingForChunk(std::string_view name, uint64_t length,
                                                                  ChunkSizeRange range)
{
  // The shared diagnosis with this doctor's hooks is CAF's: no pad test
  // (chunksHavePadByte), the 8-byte size patch (lengthFieldPatch), and so
  // every finding is of level Error.
  return lengthErrorForChunk(name, length, range);
}

std::shared_ptr<ChunkChartEntry> CAFDoctor::chunkEntry(const ChunkKind& kind, uint64_t length)
{
  auto entry = ChunkDoctor::chunkEntry(kind, length);
  // CAF sizes are 64-bit: all eight bytes are shown.
  entry->setLengthString(ChartEntry::hexStringForLongLongValue(static_cast<int64_t>(length)));
  return entry;
}

std::shared_ptr<DataTreatment> CAFDoctor::lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const
{
  if (dataPosition < 8)
    return nullptr;  // no size field ahead of the data
  // The 8-byte size just ahead of the data.
  return std::make_shared<DataTreatment>(dataPosition - 8, bytesOfUnsigned(dataLength, 8, ByteOrder::big));
}

}  // namespace auscult
