#pragma once

#include "doctors/MetadataFacts.h"

#include <string_view>
#include <vector>

namespace auscult {

class ChartEntry;

// A bext coding history: one line per step the audio went through, each a
// list of comma-separated parts such as "A=PCM,F=48000,W=24,M=stereo,T=...".
class CodingHistory {
public:
  explicit CodingHistory(std::string_view text);

  const std::vector<CodingHistoryLine>& lines() const { return lines_; }
  // A row per line, then a row per part of it under a name that says what
  // the part holds.
  void addRows(ChartEntry& entry) const;

private:
  std::vector<CodingHistoryLine> lines_;
};

}  // namespace auscult
