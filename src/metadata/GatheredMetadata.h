#pragma once

#include "metadata/ADM.h"
#include "metadata/CodingHistory.h"
#include "metadata/IXML.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace auscult {

// One cue point: its ID and its position in sample frames of the audio.
struct CuePoint {
  uint32_t id = 0;
  uint32_t position = 0;
};

// A labelled-text record of an adtl list: a region of LENGTH frames from
// the cue point with its ID.
struct LabelledRegion {
  uint32_t id = 0;
  uint32_t length = 0;
  std::string text;  // a page fragment
};

// The positions of one chunk's records (smpl loops, AIFF markers), held
// against the audio's end after the walk.
struct RecordPositions {
  std::string chunkID;
  std::vector<uint64_t> frames;
};

// What the metadata decoders found over a whole walk, for what needs the
// whole file (the format chunk often follows bext and iXML): the markers
// joined with their texts, and the checks of the metadata against itself
// and the audio.
struct GatheredMetadata {
  std::optional<int64_t> bextTimeReference;
  std::optional<CodingHistoryLine> lastCodingHistoryLine;

  IXMLFacts ixml;

  std::vector<CuePoint> cuePoints;
  std::map<uint32_t, std::string> labels;  // cue ID -> page fragment
  std::map<uint32_t, std::string> notes;
  std::vector<LabelledRegion> regions;

  std::vector<RecordPositions> recordPositions;
  std::map<int16_t, uint32_t> markerPositions;  // AIFF marker ID -> position, the first of an ID

  std::vector<ChnaTrack> chnaTracks;
  std::optional<std::set<std::string>> admTrackUIDs;  // of the first axml or bxml read

  std::optional<uint32_t> factSampleCount;
};

}  // namespace auscult
