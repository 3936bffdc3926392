#pragma once

#include "chart/AudioFacts.h"
#include "doctors/MetadataFacts.h"

#include <memory>
#include <vector>

namespace auscult {

class ChartEntry;

// The markers and regions of a file, once the walk has read them all: the
// cue points joined with the labels, notes and labelled texts of the adtl
// list, each with its position as a time, as rows of the cue chunk; a
// position past the audio is a note.
class MarkerList {
public:
  MarkerList(const MetadataFacts& metadata, const AudioFacts& audio) : metadata_(metadata), audio_(audio) {}

  // Adds the rows to the chunks' entries and returns the notes.
  std::vector<std::shared_ptr<ChartEntry>> complete() const;

private:
  void addCueRows(std::vector<std::shared_ptr<ChartEntry>>& notes) const;
  // Whether FRAME lies past the audio's end (a position at the end is not).
  bool pastAudio(uint64_t frame) const { return audio_.frames && frame > *audio_.frames; }

  const MetadataFacts& metadata_;
  const AudioFacts& audio_;
};

}  // namespace auscult
