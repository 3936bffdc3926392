#pragma once

#include "chart/ChartEntry.h"
#include "containers/ChunkKind.h"

#include <cstdint>
#include <memory>

namespace auscult {

class ChunkDoctor;

// The readers of the chunk kinds that several formats share (iXML, ID3 tags,
// JUNK, the unused chunk of four blanks, the private QOAn, anal and QOmd),
// from kSharedChunkKinds. A ChunkDoctor holds one and lists a member of its
// own that calls each; what the iXML reader decodes goes to the doctor's
// metadata facts.
class SharedChunkReaders {
public:
  explicit SharedChunkReaders(ChunkDoctor& doctor) : doctor_(doctor) {}

  // Each is called with the patient at the chunk's first data byte and
  // returns exactly one entry, as every chunk reader does.
  std::shared_ptr<ChartEntry> entryForiXMLChunk(uint64_t length);
  // An ID3v2 tag in a chunk of KIND ("id3 " or "ID3 ").
  std::shared_ptr<ChartEntry> entryForID3Tag(const ChunkKind& kind, uint64_t length);
  // A chunk of KIND shown as its first bytes, after the duplicate and length
  // diagnoses.
  std::shared_ptr<ChartEntry> entryForChunkOfKind(const ChunkKind& kind, uint64_t length);

private:
  ChunkDoctor& doctor_;
};

}  // namespace auscult
