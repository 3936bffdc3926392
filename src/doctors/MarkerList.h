#pragma once

#include "chart/AudioFacts.h"
#include "doctors/MetadataFacts.h"

#include <memory>
#include <string_view>
#include <vector>

namespace auscult {

class ChartEntry;

// The markers and regions of a file, once the walk has read them all: the
// cue points joined with the labels, notes and labelled texts of the adtl
// list, each with its position as a time, as rows of the cue chunk; the
// times of positions read before the format; the positions of the AIFF
// markers that INST loops and COMT comments name. Positions past the audio
// are a note for each chunk that holds them.
class MarkerList {
public:
  MarkerList(const MetadataFacts& metadata, const AudioFacts& audio) : metadata_(metadata), audio_(audio) {}

  // Adds the rows to the chunks' entries and returns the notes.
  std::vector<std::shared_ptr<ChartEntry>> complete() const;

private:
  void addCueRows(std::vector<std::shared_ptr<ChartEntry>>& notes) const;
  void addTimes() const;
  void addPositionNotes(std::vector<std::shared_ptr<ChartEntry>>& notes) const;
  void addMarkerPositions(std::vector<std::shared_ptr<ChartEntry>>& notes) const;
  static std::shared_ptr<ChartEntry> positionsPastAudioNote(std::string_view chunkID, uint64_t past, uint64_t frames);
  // Whether FRAME lies past the audio's end (a position at the end is not).
  bool pastAudio(uint64_t frame) const { return audio_.frames && frame > *audio_.frames; }

  const MetadataFacts& metadata_;
  const AudioFacts& audio_;
};

}  // namespace auscult
