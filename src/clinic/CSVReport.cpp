/*
 * Turns the checks of a batch into CSV text on a stream. The constructor writes the header at once
 * and each write() adds one row through the same row writer, so header and rows share one path for
 * quoting and line endings. Whether the policy columns are present is fixed at construction, which
 * keeps header and rows equally wide: 17 fields without them, 19 with them.
 */
#include "clinic/CSVReport.h"

#include <fmt/format.h>

namespace auscult {
namespace {

template <typename Number>
std::string numberOrEmpty(const std::optional<Number>& value)
{
  // An absent value gives an empty field while a present zero prints as "0", so the two stay
  // distinct.
  return value ? fmt::format("{}", *value) : std::string();
}

}  // namespace

CSVReport::CSVReport(std::ostream& out, bool policyColumns) : out_(out), policyColumns_(policyColumns)
{
  const std::array<std::string, kPolicyColumns.size()> policyHeader = {std::string(kPolicyColumns[0]),
                                                                       std::string(kPolicyColumns[1])};
  writeRow(kColumns, policyColumns_ ? std::span<const std::string>(policyHeader) : std::span<const std::string>());
}

void CSVReport::write(const FileCheck& check)
{
  if (!policyColumns_) {
    writeRow(fieldsOf(check));
    return;
  }
  // Three states: an empty result stays empty, "fail" becomes "false", and other text, such as
  // "pass", becomes "true".
  const std::array<std::string, kPolicyColumns.size()> policy = {
      check.policyResult.empty() ? "" : (check.policyResult == "fail" ? "false" : "true"), check.policyFailed};
  writeRow(fieldsOf(check), policy);
}

void CSVReport::writeRow(const auto& fields, std::span<const std::string> more)
{
  // Shared by both ranges, so that a comma also parts the last of FIELDS from the first of MORE.
  bool first = true;
  const auto writeField = [&](std::string_view field) {
    if (!first)
      out_ << ',';
    first = false;
    out_ << quoted(field);
  };
  for (const auto& field : fields)
    writeField(field);
  for (const std::string& field : more)
    writeField(field);
  out_ << "\r\n";
}

std::array<std::string, CSVReport::kColumns.size()> CSVReport::fieldsOf(const FileCheck& check)
{
  const AudioFacts& facts = check.facts;
  const std::optional<double> duration = facts.duration();
  // The order must follow kColumns: too many values do not compile, but too few would leave the
  // last fields empty without a word.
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
  // For example a"b,c becomes "a""b,c".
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
