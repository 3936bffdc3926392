#pragma once

#include "metadata/GatheredMetadata.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace auscult {

// Whether FRAME lies past the end of audio of AUDIO_FRAMES frames (a
// position at the end is not); nothing lies past audio of unknown length.
constexpr bool isPastAudio(uint64_t frame, std::optional<uint64_t> audioFrames)
{
  return audioFrames && frame > *audioFrames;
}

// How many of FRAMES lie past the audio.
uint64_t positionsPastAudio(const std::vector<uint64_t>& frames, std::optional<uint64_t> audioFrames);

// The markers and regions of a file once the walk has read them all: the cue
// points joined with the labels, notes and labelled texts of the adtl list,
// at most kMostRecordsShown of points and regions together, and the cue
// points and region ends past the audio.
struct Markers {
  struct Point {
    uint32_t id = 0;
    uint32_t position = 0;
    std::optional<std::string> label;  // page fragments
    std::optional<std::string> note;
  };
  struct Span {
    uint32_t id = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    uint32_t length = 0;
    std::string text;  // a page fragment
  };

  // Whether the adtl list says anything of the cue points: only then are
  // they joined (the cue chunk's own rows show the bare points).
  bool joined = false;
  std::vector<Point> points;
  std::vector<Span> regions;
  // The cue points and region ends past the audio, and the ID of the first.
  uint64_t pastAudio = 0;
  std::optional<uint32_t> firstPastAudio;

  static Markers join(const GatheredMetadata& metadata, std::optional<uint64_t> audioFrames);
};

}  // namespace auscult
