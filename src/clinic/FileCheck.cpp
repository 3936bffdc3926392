/*
 * Condenses one examined file into the flat record that lists and reports show. The chart, the
 * treatments, the audio facts and the deep check, if there was one, are read from the clinic into
 * plain fields; a file that was not diagnosed gets a record with the reason instead. The format
 * text is not stored but built from the copied facts at each call.
 */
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
  // Stands only when the chart has no summary entry; the loop overwrites it otherwise.
  check.verdict = "failed";
  for (const auto& entry : clinic.chart()) {
    if (const auto* summary = dynamic_cast<const SummaryChartEntry*>(entry.get()))
      check.verdict = nameOfVerdict(summary->verdict());
    if (entry->kind() != "error")
      continue;
    // Each error row counts, but only the first names the finding: three rows give findings = 3
    // and the first row's title.
    if (check.findings++ == 0) {
      check.firstFindingKey = entry->title().key;
      check.firstFindingTitle = entry->plainTitle();
    }
  }
  check.treatments = clinic.treatments().size();
  const Treatment* best = clinic.repairPlan().get();
  if (best == nullptr && !clinic.treatments().empty())
    best = clinic.treatments().front().get();
  // With neither a plan nor a treatment both fields stay empty; "none" appears only for a
  // treatment without one of the three prognoses.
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
  if (!facts.container)
    return {};
  const std::string container = facts.containerText();
  if (!facts.encoding)
    return container;
  const uint32_t encoding = *facts.encoding;
  // The WAVE family leaves the switch for the hexadecimal form below, so an encoding of 85 reads
  // 0x0055 there but 85 in an AU file.
  switch (*facts.container) {
  case FileContainer::AIFF:
  case FileContainer::AIFFC:
  case FileContainer::CAF: return fmt::format("{} {}", container, stringWithFourCharCode(encoding));
  case FileContainer::AU:
  case FileContainer::AULittleEndian: return fmt::format("{} {}", container, encoding);
  case FileContainer::WAVE:
  case FileContainer::RIFX:
  case FileContainer::RF64:
  case FileContainer::BW64:
  case FileContainer::Wave64: break;
  }
  return fmt::format("{} 0x{:04X}", container, encoding);  // a WAVE format tag
}

}  // namespace auscult
