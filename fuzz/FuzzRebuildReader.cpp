// The rebuild's lenient reader of damaged files: it must open or refuse any
// bytes without reading past the end, and its copy plan must describe only
// bytes the source holds.
#include "rebuild/AudioContainerWriter.h"
#include "rebuild/QORAudioFileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace auscult;
  auto file = QORFileReader::fromBytes(std::vector<uint8_t>(data, data + size), "fuzz");
  if (!file)
    return 0;
  std::unique_ptr<QORAudioFileReader> reader = QORAudioFileReader::withFile(std::move(file));
  if (!reader)
    return 0;
  if (reader->audioOffset() > size || reader->audioLength() > size - reader->audioOffset())
    std::abort();
  AudioContainerWriter writer;
  AudioContainerWriter::Input input{reader->format(), reader->labels(), reader->metadata(), reader->audioOffset(),
                                    reader->audioLength()};
  if (!writer.prepare(std::move(input), nullptr))
    return 0;
  uint64_t length = 0;
  for (const CopyPlan::Piece& piece : writer.plan().pieces()) {
    if (piece.kind == CopyPlan::Piece::Kind::source && (piece.offset > size || piece.length > size - piece.offset))
      std::abort();
    length += piece.length;
  }
  if (length != writer.fileLength())
    std::abort();
  return 0;
}
