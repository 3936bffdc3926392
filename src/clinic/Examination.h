#pragma once

#include "chart/AudioFacts.h"
#include "chart/ChartEntry.h"
#include "chart/Treatment.h"
#include "chart/Verdict.h"
#include "doctors/DoctorTable.h"
#include "platform/QORFileReader.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace auscult {

// One diagnosis of one file, by the first doctor that recognises it: the
// rows from the identification on (without the heading and the summary),
// the treatments proposed, and what the audio is. The file may be a copy
// that exists only as a plan.
struct Examination {
  Chart chart;
  std::vector<std::shared_ptr<Treatment>> treatments;
  AudioFacts facts;
  std::string doctorName;
  bool completed = false;  // the doctor's walk reached its end

  Verdict verdict() const { return verdictOnChart(chart, completed, !treatments.empty()); }
  // Withdraws TREATMENT from the list and from the finding that proposed it.
  void withdraw(const Treatment* treatment);

  static Examination of(QORFileReader& file, std::span<const DoctorClass> doctors);
};

// The audio's bytes in a file, as the rebuild's lenient reader finds them
// (it reads on where a damaged file's walk stopped); empty when it cannot.
struct AudioByteRange {
  uint64_t offset = 0;
  uint64_t length = 0;
  static std::optional<AudioByteRange> lenientlyRead(QORFileReader& file);
  // The lenient reader's range, else where FACTS (FILE's doctor's) put it.
  static std::optional<AudioByteRange> of(QORFileReader& file, const AudioFacts& facts);
  // The range of, or the most audio a reading of FILE supports where FACTS
  // hold more: what a copy may keep of the file's audio.
  static std::optional<AudioByteRange> heldBy(QORFileReader& file, const AudioFacts& facts);
};

}  // namespace auscult
