#pragma once

#include "chart/AudioFacts.h"
#include "chart/ByteRange.h"
#include "chart/ChartEntry.h"

#include <vector>

namespace auscult {

// One run of the file as the chunk map draws it.
struct ChunkMapSegment {
  enum class Content {
    containerHeader,  // the file header ahead of the first chunk
    chunkHeader,      // a chunk's ID and size
    data,             // a chunk's data
    pad,              // a chunk's pad byte or alignment
    audio,            // audio no row covers (the sound of an AU file)
    stray,            // bytes no chunk and no audio claim
  };
  ByteRange range;
  Content content = Content::data;
  int row = -1;  // the chart row the bytes belong to; -1 for none
  uint32_t level = 0;  // the row's level

  bool operator==(const ChunkMapSegment&) const = default;
};

// The file of FILE_LENGTH bytes cut into segments, in file order, with no
// gaps: the regions of the chart's rows, the file header before the first,
// the audio the facts locate, and stray bytes wherever nothing else lies.
std::vector<ChunkMapSegment> chunkMapSegments(const Chart& chart, uint64_t fileLength, const AudioFacts& audio);

}  // namespace auscult
