#pragma once

// Shared by the fuzz targets: admits bytes the way the clinic does, then
// renders everything a person could look at, so a fault anywhere between the
// reader and the detail pages shows up under the sanitizers.

#include "chart/ErrorChartEntry.h"
#include "chart/SummaryChartEntry.h"
#include "chart/Treatment.h"
#include "doctors/DoctorTable.h"
#include "platform/QORFileReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace auscult::fuzz {

// Touches every text a chart shows; the sum keeps the work from being dropped.
inline size_t render(const Chart& chart, const std::vector<std::shared_ptr<Treatment>>& treatments)
{
  size_t characters = 0;
  for (const auto& entry : chart) {
    characters += entry->kind().size();
    characters += entry->contents().size() + entry->errors().size();
    if (entry->hasDetails())
      if (auto page = entry->details())
        characters += page->size();
  }
  for (const auto& treatment : treatments)
    characters += treatment->name().text.size() + treatment->description().text.size();
  return characters;
}

// Runs the doctor named ONLY (or the first that recognises the bytes when
// ONLY is empty) on DATA, adds the summary and renders the chart.
inline void admit(const uint8_t* data, size_t size, std::string_view only = {})
{
  // A doctor reads at least a magic number, as in the clinic.
  if (size < 4)
    return;
  auto patient = QORFileReader::fromBytes(std::vector<uint8_t>(data, data + size), "fuzz");
  if (!patient)
    return;
  std::unique_ptr<Doctor> doctor;
  for (const DoctorClass& doctorClass : doctorClasses()) {
    if (!only.empty() && doctorClass.name != only)
      continue;
    if (doctorClass.canDiagnosePatient != nullptr && doctorClass.canDiagnosePatient(*patient)) {
      doctor = doctorClass.create();
      break;
    }
  }
  if (!doctor)
    return;
  Chart chart;
  doctor->setChart(&chart);
  doctor->setPatient(patient.get());
  const bool completed = doctor->diagnose();
  auto summary = SummaryChartEntry::entry();
  const auto& treatments = doctor->treatments();
  summary->setLevel(!treatments.empty() ? ChartEntryLevelWarning
                                        : (completed ? ChartEntryLevelDone : ChartEntryLevelError));
  summary->setTreatments(treatments);
  chart.push_back(summary);
  volatile size_t sink = render(chart, treatments);
  (void)sink;
}

}  // namespace auscult::fuzz
