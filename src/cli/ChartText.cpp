#include "cli/ChartText.h"

#include "chart/ErrorChartEntry.h"
#include "chart/SummaryChartEntry.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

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

// TEXT as lines for a terminal: CR LF and CR end lines as LF does; a tab
// stays; any other control byte shows as \xHH, so that text from the file
// can never move the cursor or change the terminal.
std::vector<std::string> printableLines(std::string_view text)
{
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    if (byte == '\n' || byte == '\r')
      lines.emplace_back();
    else if (byte < 0x20 && byte != '\t')
      lines.back() += fmt::format("\\x{:02X}", byte);
    else if (byte == 0x7F)
      lines.back() += "\\x7F";
    else
      lines.back() += static_cast<char>(byte);
  }
  while (lines.size() > 1 && lines.back().empty())
    lines.pop_back();
  return lines;
}

// TEXT's first line, then each further line on its own line at INDENT.
std::string indentedText(std::string_view text, std::string_view indent)
{
  const std::vector<std::string> lines = printableLines(text);
  std::string out = lines.front();
  for (size_t i = 1; i < lines.size(); ++i)
    out += fmt::format("\n{}{}", indent, lines[i]);
  return out;
}

void appendEntry(std::string& out, const ChartEntry& entry)
{
  const std::string indent = entry.isIndented() ? "    " : "";
  const std::string inner = "   " + indent + "    ";
  out += fmt::format("{} {}{}\n", levelMark(entry), indent, indentedText(entry.plainTitle(), inner));
  if (const auto* error = dynamic_cast<const ErrorChartEntry*>(&entry))
    out += fmt::format("{}{}\n", inner, indentedText(error->plainDescription(), inner));
  size_t nameWidth = 0;
  for (const ChartEntryContent& content : entry.contents())
    nameWidth = std::max(nameWidth, content.plainName().size());
  // A value of several lines (a bext description of key=value lines) goes on
  // under its first line, at the value column.
  const std::string valueColumn = inner + std::string(nameWidth + 2 + 42 + 2, ' ');
  for (const ChartEntryContent& content : entry.contents()) {
    out += fmt::format("{}{:<{}}  {:<42}  {}{}\n", inner, indentedText(content.plainName(), inner), nameWidth,
                       content.bytesString(), indentedText(content.plainValue(), valueColumn),
                       content.error() ? "  <- wrong" : "");
  }
  for (const ChartEntryError& note : entry.errors())
    out += fmt::format("{}Error: {}\n", inner, indentedText(note.plainDescription(), inner));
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
    if (const std::string outcome = treatment.outcomeText(); !outcome.empty())
      out += fmt::format("     {}\n", outcome);
  }
}

// The plan `repair` applies when no treatment is named.
void appendRepairPlan(std::string& out, const Treatment* plan)
{
  if (plan == nullptr)
    return;
  const char* key = Treatment::prognosisKey(plan->prognosis());
  out += fmt::format("\n{} (prognosis: {})\n", plan->plainName(), key ? QORLocalizedString(key) : "");
  out += fmt::format("     {}\n", plan->plainDescription());
  out += fmt::format("     {}\n", plan->outcomeText());
}

}  // namespace

std::string fingerprintsText(std::string_view source, std::string_view copy)
{
  const auto shown = [](std::string_view md5) { return md5.empty() ? std::string_view("none") : md5; };
  const bool equal = !source.empty() && source == copy;
  return fmt::format("\nAudio fingerprint (MD5)\n  source  {}\n  copy    {}\n  {}\n", shown(source), shown(copy),
                     equal ? "equal: every audio byte was kept" : "different: the copy's audio bytes are not the source's");
}

std::string chartText(const Clinic& clinic, uint64_t size)
{
  std::string out = fmt::format("{} ({} bytes)\n", clinic.patientURL().string(), size);
  for (const auto& entry : clinic.chart())
    appendEntry(out, *entry);
  appendTreatments(out, clinic.treatments());
  appendRepairPlan(out, clinic.repairPlan().get());
  return out;
}

}  // namespace auscult
