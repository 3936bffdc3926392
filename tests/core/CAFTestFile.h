#pragma once

// CAF files for the CAF doctor's tests (built with support/CAFFile.h), and
// their diagnosis.

#include "chart/ChunkChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "doctors/CAFDoctor.h"
#include "support/Bytes.h"
#include "support/CAFFile.h"
#include "support/TreatmentChecks.h"

#include <memory>
#include <string_view>
#include <vector>

namespace auscult::test {

// The smallest sound file: desc and data.
inline CAFFile soundFile(const Desc& desc = {})
{
  CAFFile file;
  file.chunk("desc", desc).chunk("data", soundData());
  return file;
}

// What one diagnosis gave.
struct CAFDiagnosis {
  bool result = false;
  Chart chart;
  std::vector<std::shared_ptr<Treatment>> treatments;
  CAFAudioDescription desc;
  AudioFacts facts;

  // The rows the doctor appended (it appends every row of the chart).
  size_t size() const { return chart.size(); }
  const ChartEntry& at(size_t index) const { return *chart.at(index); }
  // The first chunk row with ID, or nullptr.
  const ChunkChartEntry* chunk(const char (&id)[5]) const
  {
    for (const auto& entry : chart) {
      const auto* chunk = dynamic_cast<const ChunkChartEntry*>(entry.get());
      if (chunk != nullptr && chunk->code() == fourCharCode(id))
        return chunk;
    }
    return nullptr;
  }
  const ErrorChartEntry* error(size_t index) const { return dynamic_cast<const ErrorChartEntry*>(chart.at(index).get()); }
};

inline CAFDiagnosis diagnoseCAF(const ByteList& bytes)
{
  CAFDiagnosis diagnosis;
  auto patient = QORFileReader::fromBytes(bytes);
  CAFDoctor doctor;
  doctor.setChart(&diagnosis.chart);
  doctor.setPatient(patient.get());
  diagnosis.result = doctor.diagnose();
  diagnosis.treatments = doctor.treatments();
  diagnosis.desc = doctor.desc();
  diagnosis.facts = doctor.audioFacts();
  return diagnosis;
}

}  // namespace auscult::test
