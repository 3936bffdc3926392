#pragma once

#include "chart/AudioFacts.h"
#include "doctors/MetadataFacts.h"

#include <memory>
#include <vector>

namespace auscult {

class ChartEntry;

// The checks of the metadata against itself and the audio, made after the
// walk. A disagreement is a note (many sound files carry a stale fact), save
// ADM track indexes past the channels, which damage the metadata (a level
// Warning flag on the chna row):
//   bext time reference / iXML timestamp; fmt rate, depth, channels / iXML;
//   the last coding-history line / fmt; chna / channels and the ADM XML;
//   fact sample count / the data's frames (framed encodings).
class MetadataCrossChecks {
public:
  MetadataCrossChecks(const MetadataFacts& metadata, const AudioFacts& audio) : metadata_(metadata), audio_(audio) {}

  std::vector<std::shared_ptr<ChartEntry>> notes() const;

private:
  void checkTimeReference(std::vector<std::shared_ptr<ChartEntry>>& notes) const;
  void checkIXMLFormat(std::vector<std::shared_ptr<ChartEntry>>& notes) const;
  void checkCodingHistory(std::vector<std::shared_ptr<ChartEntry>>& notes) const;
  void checkChna(std::vector<std::shared_ptr<ChartEntry>>& notes) const;
  void checkFact(std::vector<std::shared_ptr<ChartEntry>>& notes) const;

  const MetadataFacts& metadata_;
  const AudioFacts& audio_;
};

}  // namespace auscult
