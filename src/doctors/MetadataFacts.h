#pragma once

#include "chart/ChartEntry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace auscult {

// The parts of one coding-history line: A= algorithm, F= sampling frequency,
// B= bit rate, W= word length, M= mode, T= free text.
struct CodingHistoryLine {
  std::string text;
  std::map<char, std::string> parts;
};

// What an iXML document says of the audio.
struct IXMLFacts {
  std::optional<double> timecodeRate;  // frames a second
  std::optional<std::string> timecodeFlag;  // "DF" or "NDF"
  std::optional<uint32_t> fileSampleRate;
  std::optional<uint32_t> bitDepth;
  std::optional<uint64_t> timestampSamples;  // since midnight
  std::optional<uint32_t> trackCount;
};

// One cue point: its ID and its position in sample frames of the audio.
struct CuePoint {
  uint32_t id = 0;
  uint32_t position = 0;
};

// A labelled-text record of an adtl list: a region of LENGTH frames from
// the cue point with its ID.
struct Region {
  uint32_t id = 0;
  uint32_t length = 0;
  std::string text;  // a page fragment
};

// A row whose value is a position in frames, read before the walk met the
// format: its time is added once the rate is known.
struct UntimedPosition {
  std::shared_ptr<ChartEntry> entry;
  size_t row = 0;
  uint64_t frame = 0;
};

// The positions of one chunk's records (smpl loops, AIFF markers), held
// against the audio's end after the walk.
struct RecordPositions {
  std::string chunkID;
  std::vector<uint64_t> frames;
};

// A row that names an AIFF marker by its ID (an INST loop's start or end, a
// COMT comment's marker): the marker's position is added after the walk.
struct MarkerReference {
  std::shared_ptr<ChartEntry> entry;
  size_t row = 0;
  int16_t marker = 0;
  bool loopPoint = false;  // an INST loop's, whose place past the audio is a note
};

// One entry of a chna chunk.
struct ChnaTrack {
  uint16_t trackIndex = 0;
  std::string uid;
};

// What the metadata readers saw during the walk, for the rows and the
// cross-checks that need the whole file (the format chunk often follows
// bext and iXML): the rows to complete, and the facts to compare.
struct MetadataFacts {
  std::shared_ptr<ChartEntry> bextEntry;
  std::optional<int64_t> bextTimeReference;
  std::optional<CodingHistoryLine> lastCodingHistoryLine;

  std::shared_ptr<ChartEntry> ixmlEntry;
  IXMLFacts ixml;

  std::shared_ptr<ChartEntry> cueEntry;
  std::vector<CuePoint> cuePoints;
  std::map<uint32_t, std::string> labels;  // cue ID -> page fragment
  std::map<uint32_t, std::string> notes;
  std::vector<Region> regions;

  std::vector<UntimedPosition> untimedPositions;
  std::vector<RecordPositions> recordPositions;
  std::map<int16_t, uint32_t> markerPositions;  // AIFF marker ID -> position, the first of an ID
  std::vector<MarkerReference> markerReferences;

  std::shared_ptr<ChartEntry> chnaEntry;
  std::vector<ChnaTrack> chnaTracks;
  std::shared_ptr<ChartEntry> admXMLEntry;  // the first axml or bxml read
  std::optional<std::set<std::string>> admTrackUIDs;

  std::optional<uint32_t> factSampleCount;
};

}  // namespace auscult
