#include "doctors/CAFDoctor.h"

#include "chart/Html.h"
#include "containers/CAFChunkKinds.h"
#include "containers/ChunkLayout.h"
#include "containers/ContainerHeaders.h"
#include "platform/ByteOrder.h"
#include "doctors/ChunkRecordCap.h"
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

}  // namespace

bool CAFDoctor::canDiagnosePatient(QORFileReader& patient)
{
  uint32_t magic = 0;
  patient.setPositionToBeginning();
  patient.getIntValue(magic);
  return byteReversed(magic) == fourCharCode("caff");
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
  uint32_t first = 0;  // unreadable counts as 0, which is not "desc"
  patient()->setPosition(kFirstChunkPosition);
  patient()->getIntValue(first);  // offset 8, 4 bytes: the first chunk's ID
  first = byteReversed(first);
  if (first != fourCharCode("desc")) {
    appendError("CAFDoctor_error_descNotFirst_title",
                localizedFormat("CAFDoctor_error_descNotFirst_description", escapedCode(first)));
    return false;
  }
  return walkChunks() && requiredChunksArePresent();
}

bool CAFDoctor::walkChunks()
{
  const uint64_t fileLength = patient()->length();
  uint64_t position = kFirstChunkPosition;
  uint64_t chunks = 0;
  for (;;) {
    if (isPaddingToTheEnd(position))
      return true;
    if (++chunks > kMostChunksRead) {
      appendEntry(tooManyChunksEntry(position));
      return false;
    }
    uint32_t code = 0;  // unreadable counts as 0
    uint64_t size = 0;
    patient()->setPosition(position);
    patient()->getIntValue(code);      // offset 0, 4 bytes: chunk ID
    patient()->getLongLongValue(size);  // offset 4, 8 bytes: chunk size
    code = byteReversed(code);
    size = byteReversed(size);

    // Readers start at the data, even when the header is cut short; a data
    // position past 2^64 stays past the end of the file.
    uint64_t dataPosition = 0;
    if (__builtin_add_overflow(position, kChunkHeaderLength, &dataPosition))
      dataPosition = kSizeToEndOfFile;
    patient()->setPosition(dataPosition);

    const std::shared_ptr<ChartEntry> entry = entryForCAFChunk(code, size);
    appendEntry(entry);
    if (entry->level() == ChartEntryLevelError)
      return false;

    if (size == kSizeToEndOfFile)
      return true;  // the chunk runs to the end of the file
    // The next chunk at data position + size; a sum past 2^64 lies beyond the end.
    const uint64_t next = nextChunkPosition(kCAFLayout, position, size);
    if (next >= fileLength)
      return true;
    position = next;
  }
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForCAFChunk(uint32_t code, uint64_t size)
{
  // IDs are matched exactly: no blank stands for an underscore here.
  if (const ChunkReader* reader = chunkReaderForKey(code))
    return callChunkReader(*reader, size);
  auto unknown = ErrorChartEntry::entry();  // level Error: the walk cannot go on
  unknown->setTitle(localized("CAFDoctor_error_unknownChunk_title"));
  unknown->setDescription(localizedFormat("CAFDoctor_error_unknownChunk_description", escapedCode(code)));
  return unknown;
}

// Fewer zero bytes than a chunk header after the last chunk carry nothing
// and are no chunk: some writers (libsndfile's ALAC) pad the file to an even
// length with one zero byte, though CAF chunks have no pad byte.
bool CAFDoctor::isPaddingToTheEnd(uint64_t position)
{
  const uint64_t fileLength = patient()->length();
  if (position >= fileLength || fileLength - position >= kChunkHeaderLength)
    return false;
  std::vector<uint8_t> rest;
  patient()->setPosition(position);
  if (!patient()->getData(rest, fileLength - position))
    return false;
  return std::all_of(rest.begin(), rest.end(), [](uint8_t byte) { return byte == 0; });
}

bool CAFDoctor::requiredChunksArePresent()
{
  if (!hasEntryForChunk(fourCharCode("data"))) {
    appendError("CAFDoctor_error_dataMissing_title", localized("CAFDoctor_error_dataMissing_description"));
    return false;
  }
  if (desc_.mChannelsPerFrame >= 3 && !hasEntryForChunk(fourCharCode("chan"))) {
    appendError("CAFDoctor_error_chanMissing_title", localized("CAFDoctor_error_chanMissing_description"));
    return false;
  }
  // Packets of constant size and length need no packet table.
  if (desc_.mBytesPerPacket != 0 && desc_.mFramesPerPacket != 0)
    return true;
  if (hasEntryForChunk(fourCharCode("pakt")))
    return true;
  appendError("CAFDoctor_error_paktMissing_title", localized("CAFDoctor_error_paktMissing_description"));
  return false;
}

void CAFDoctor::appendError(std::string_view titleKey, LocalizedText description)
{
  auto entry = ErrorChartEntry::entry();  // level Error: it ends the diagnosis
  entry->setTitle(localized(titleKey));
  entry->setDescription(std::move(description));
  appendEntry(std::move(entry));
}

std::shared_ptr<ErrorChartEntry> CAFDoctor::entryForDuplicateChunk(uint32_t code)
{
  // The ID lies 12 bytes before the data, ahead of the 8-byte size; as
  // "free" the chunk keeps its place and is skipped by every reader.
  const uint64_t position = patientPosition();
  std::shared_ptr<DataTreatment> patch;
  if (position >= kChunkHeaderLength)
    patch = std::make_shared<DataTreatment>(position - kChunkHeaderLength, std::vector<uint8_t>{'f', 'r', 'e', 'e'});
  return duplicateChunkEntry(code, localizedFormat("CAFDoctor_duplicateChunk_treatment_description", escapedCode(code)),
                             std::move(patch));
}

std::shared_ptr<ErrorChartEntry> CAFDoctor::lengthErrorForCAFChunk(std::string_view name, uint64_t length,
                                                                   ChunkSizeRange range)
{
  // The shared diagnosis with this doctor's hooks is CAF's: no pad test
  // (chunksHavePadByte), the 8-byte size patch (lengthFieldPatch), and so
  // every finding is of level Error.
  return lengthErrorForChunk(name, length, range);
}

std::shared_ptr<DataTreatment> CAFDoctor::lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const
{
  if (dataPosition < 8)
    return nullptr;  // no size field ahead of the data
  std::vector<uint8_t> size(8);
  for (int i = 0; i < 8; ++i)
    size[i] = static_cast<uint8_t>(dataLength >> (8 * (7 - i)));  // big-endian
  return std::make_shared<DataTreatment>(dataPosition - 8, std::move(size));
}

}  // namespace auscult
