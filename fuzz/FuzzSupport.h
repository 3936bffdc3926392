#pragma once

// Shared by the fuzz targets: the clinic diagnoses the bytes as it diagnoses
// an admitted file, then everything a person could look at is rendered, so a
// fault anywhere between the reader and the detail pages shows up under the
// sanitizers.

#include "clinic/Clinic.h"
#include "doctors/DoctorTable.h"
#include "platform/QORFileReader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace auscult::fuzz {

// Touches every text a chart shows; the sum keeps the work from being dropped.
inline size_t render(const Clinic& clinic)
{
  size_t characters = 0;
  for (const auto& entry : clinic.chart()) {
    characters += entry->kind().size();
    characters += entry->contents().size() + entry->errors().size();
    if (entry->hasDetails())
      if (auto page = entry->details())
        characters += page->size();
  }
  for (const auto& treatment : clinic.treatments())
    characters += treatment->name().text.size() + treatment->description().text.size();
  return characters;
}

// The doctor class named ONLY alone, or the whole table when ONLY is empty. A
// name not in the table stops the fuzzer at once rather than letting it fuzz
// no doctor at all.
inline std::span<const DoctorClass> doctorsNamed(std::string_view only)
{
  const std::span<const DoctorClass> all = doctorClasses();
  if (only.empty())
    return all;
  for (const DoctorClass& doctorClass : all) {
    if (doctorClass.name == only)
      return {&doctorClass, 1};
  }
  __builtin_trap();
}

// Lets the clinic diagnose DATA with the doctor named ONLY (or the first that
// recognises the bytes when ONLY is empty), then renders the chart.
inline void admit(const uint8_t* data, size_t size, std::string_view only = {})
{
  auto patient = QORFileReader::fromBytes(std::vector<uint8_t>(data, data + size), "fuzz");
  if (!patient)
    return;
  SilentWindow window;
  Clinic clinic(window, doctorsNamed(only));
  // Plans of three steps: the trials stay well inside the fuzzer's timeout.
  clinic.setTrialLimits({.trials = 27, .steps = 3});
  clinic.diagnosePatient(*patient);
  volatile size_t sink = render(clinic);
  (void)sink;
}

}  // namespace auscult::fuzz
