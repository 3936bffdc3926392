#pragma once

#include "chart/ChartEntry.h"
#include "metadata/GatheredMetadata.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace auscult {

// A row whose value is a position in frames, read before the walk met the
// format: its time is added once the rate is known.
struct UntimedPosition {
  std::shared_ptr<ChartEntry> entry;
  size_t row = 0;
  uint64_t frame = 0;
};

// A row that names an AIFF marker by its ID (an INST loop's start or end, a
// COMT comment's marker): the marker's position is added after the walk.
struct MarkerReference {
  std::shared_ptr<ChartEntry> entry;
  size_t row = 0;
  int16_t marker = 0;
  bool loopPoint = false;  // an INST loop's, whose place past the audio is a note
};

// What the metadata readers saw during the walk: what the decoders found,
// and the rows to complete once the walk is done.
struct MetadataFacts : GatheredMetadata {
  std::shared_ptr<ChartEntry> bextEntry;
  std::shared_ptr<ChartEntry> ixmlEntry;
  std::shared_ptr<ChartEntry> cueEntry;
  std::shared_ptr<ChartEntry> chnaEntry;

  std::vector<UntimedPosition> untimedPositions;
  std::vector<MarkerReference> markerReferences;
};

}  // namespace auscult
