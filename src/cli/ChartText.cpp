#include "cli/ChartText.h"

#include "chart/ErrorChartEntry.h"
#include "chart/SummaryChartEntry.h"

#include <fmt/format.h>

namespace auscult {
namespace {

// A two-character mark in front of each row, by level; "i " for a note.
std::string_view levelMark(const ChartEntry& entry)
{
  if (entry.kind() == "note")
    return "i ";
  switch (entry.level()) {
  case ChartEntryLevelDone:
    return "ok";
  case ChartEntryLevelHeading:
    return "--";
  case ChartEntryLevelWarning:
    return " !";
  case ChartEntryLevelError:
    return "!!";
  default:
    return "  ";
  }
}

void appendEntry(std::string& out, const ChartEntry& entry)
{
  const std::string indent = entry.isIndented() ? "    " : "";
  out += fmt::format("{} {}{}\n", levelMark(entry), indent, entry.plainTitle());
  const std::string inner = "   " + indent + "    ";
  if (const auto* error = dynamic_cast<const ErrorChartEntry*>(&entry))
    out += fmt::format("{}{}\n", inner, error->plainDescription());
  size_t nameWidth = 0;
  for (const ChartEntryContent& content : entry.contents())
    nameWidth = std::max(nameWidth, content.plainName().size());
  for (const ChartEntryContent& content : entry.contents()) {
    out += fmt::format("{}{:<{}}  {:<42}  {}{}\n", inner, content.plainName(), nameWidth, content.bytesString(),
                       content.plainValue(), content.error() ? "  <- wrong" : "");
  }
  for (const ChartEntryError& note : entry.errors())
    out += fmt::format("{}Error: {}\n", inner, note.plainDescription());
}

void appendTreatments(std::string& out, const std::vector<std::shared_ptr<Treatment>>& treatments)
{
  if (treatments.empty())
    return;
  out += "\nTreatments:\n";
  for (size_t i = 0; i < treatments.size(); ++i) {
    const Treatment& treatment = *treatments[i];
    const char* key = Treatment::prognosisKey(treatment.prognosis());
    out += fmt::format("  {}. {} (prognosis: {})\n", i + 1, treatment.plainName(), key ? QORLocalizedString(key) : "");
    out += fmt::format("     {}\n", treatment.plainDescription());
  }
}

}  // namespace

std::string chartText(const Clinic& clinic, uint64_t size)
{
  std::string out = fmt::format("{} ({} bytes)\n", clinic.patientURL().string(), size);
  for (const auto& entry : clinic.chart())
    appendEntry(out, *entry);
  appendTreatments(out, clinic.treatments());
  return out;
}

}  // namespace auscult
