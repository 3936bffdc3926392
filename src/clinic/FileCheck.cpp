#include "clinic/FileCheck.h"

#include "chart/SummaryChartEntry.h"
#include "chart/Verdict.h"
#include "clinic/Clinic.h"
#include "platform/FourCharCode.h"

#include <fmt/format.h>

namespace auscult {
namespace {

// The prognosis in stable words, whatever the language of the chart.
std::string prognosisWord(uint32_t prognosis)
{
  switch (prognosis) {
  case TreatmentPrognosisGood:
    return "good";
  case TreatmentPrognosisFair:
    return "fair";
  case TreatmentPrognosisPoor:
    return "poor";
  default:
    return "none";
  }
}

}  // namespace

FileCheck FileCheck::of(const Clinic& clinic, uint64_t size)
{
  FileCheck check;
  check.path = clinic.patientURL();
  check.size = size;
  check.doctor = clinic.doctorName();
  check.verdict = "failed";
  for (const auto& entry : clinic.chart()) {
    if (const auto* summary = dynamic_cast<const SummaryChartEntry*>(entry.get()))
      check.verdict = nameOfVerdict(summary->verdict());
    if (entry->kind() != "error")
      continue;
    if (check.findings++ == 0) {
      check.firstFindingKey = entry->title().key;
      check.firstFindingTitle = entry->plainTitle();
    }
  }
  check.treatments = clinic.treatments().size();
  const Treatment* best = clinic.repairPlan().get();
  if (best == nullptr && !clinic.treatments().empty())
    best = clinic.treatments().front().get();
  if (best != nullptr) {
    check.bestTreatment = best->plainName();
    check.bestPrognosis = prognosisWord(best->prognosis());
  }
  check.facts = clinic.audioFacts();
  if (clinic.deepCheck())
    check.audioMD5 = clinic.deepCheck()->audioMD5Text();
  return check;
}

FileCheck FileCheck::skippedFile(std::filesystem::path path, std::filesystem::path relative, std::string why)
{
  FileCheck check;
  check.path = std::move(path);
  check.relative = std::move(relative);
  check.skipped = std::move(why);
  check.verdict = "skipped";
  return check;
}

std::string FileCheck::format() const
{
  if (facts.container.empty())
    return {};
  if (!facts.encoding)
    return facts.container;
  const uint32_t encoding = *facts.encoding;
  if (facts.container == "AIFF" || facts.container == "CAF")
    return fmt::format("{} {}", facts.container, stringWithFourCharCode(encoding));
  if (facts.container == "AU")
    return fmt::format("{} {}", facts.container, encoding);
  return fmt::format("{} 0x{:04X}", facts.container, encoding);  // a WAVE format tag
}

}  // namespace auscult
