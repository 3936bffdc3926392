#include "clinic/CSVReport.h"

#include <fmt/format.h>

namespace auscult {
namespace {

template <typename Number>
std::string numberOrEmpty(const std::optional<Number>& value)
{
  return value ? fmt::format("{}", *value) : std::string();
}

}  // namespace

CSVReport::CSVReport(std::ostream& out) : out_(out)
{
  writeRow(kColumns);
}

void CSVReport::write(const FileCheck& check)
{
  writeRow(fieldsOf(check));
}

void CSVReport::writeRow(const auto& fields)
{
  bool first = true;
  for (const auto& field : fields) {
    if (!first)
      out_ << ',';
    first = false;
    out_ << quoted(field);
  }
  out_ << "\r\n";
}

std::array<std::string, CSVReport::kColumns.size()> CSVReport::fieldsOf(const FileCheck& check)
{
  const AudioFacts& facts = check.facts;
  const std::optional<double> duration = facts.duration();
  return {
      check.path.string(),
      check.skipped.empty() ? std::to_string(check.size) : std::string(),
      check.doctor,
      check.verdict,
      check.skipped.empty() ? std::to_string(check.findings) : std::string(),
      check.firstFindingKey,
      // A skipped file's reason stands where a finding would.
      check.skipped.empty() ? check.firstFindingTitle : check.skipped,
      check.skipped.empty() ? std::to_string(check.treatments) : std::string(),
      check.bestTreatment,
      check.bestPrognosis,
      check.format(),
      numberOrEmpty(facts.channels),
      numberOrEmpty(facts.sampleRate),
      numberOrEmpty(facts.bitsPerSample),
      numberOrEmpty(facts.frames),
      duration ? fmt::format("{:.6f}", *duration) : std::string(),
      check.audioMD5,
  };
}

std::string CSVReport::quoted(std::string_view field)
{
  if (field.find_first_of(",\"\r\n") == std::string_view::npos)
    return std::string(field);
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"')
      out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace auscult
