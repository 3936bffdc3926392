#pragma once

#include "chart/AudioFacts.h"
#include "metadata/GatheredMetadata.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// The checks of the metadata against itself and the audio, made after the
// walk; each holds what disagrees, nothing where all agrees:
//   bext time reference / iXML timestamp; fmt rate, depth, channels / iXML;
//   the last coding-history line / fmt; chna / channels and the ADM XML;
//   fact sample count / the data's frames (framed encodings in RIFF WAVE:
//   RF64 and BW64 take the count from ds64 and their fact may say -1, and
//   Wave64 files rarely carry one).
struct CrossChecks {
  // What a number the metadata states is checked against.
  enum class Quantity { sampleRate, bitDepth, channels };

  struct TimeReference {
    int64_t bext = 0;
    uint64_t ixml = 0;
  };
  struct NumberDisagreement {
    Quantity quantity;
    uint64_t said = 0;  // by the metadata
    uint64_t file = 0;  // by the format
  };
  struct HistoryDisagreement {
    Quantity quantity;
    std::string said;  // the part of the line, as written
    uint64_t file = 0;
  };
  struct TrackPastChannels {
    uint16_t trackIndex = 0;
    uint32_t channels = 0;
  };
  struct ChnaNotInXML {
    uint64_t missing = 0;
    std::string firstUID;
  };
  struct Fact {
    uint32_t sampleCount = 0;
    uint64_t frames = 0;
  };

  std::optional<TimeReference> timeReference;
  std::vector<NumberDisagreement> ixml;
  std::vector<HistoryDisagreement> codingHistory;
  // A chna track index past the channels damages the metadata; the rest are
  // stale facts.
  std::optional<TrackPastChannels> chnaTrackPastChannels;
  std::optional<ChnaNotInXML> chnaNotInXML;
  std::optional<Fact> fact;

  static CrossChecks of(const GatheredMetadata& metadata, const AudioFacts& audio);
};

}  // namespace auscult
