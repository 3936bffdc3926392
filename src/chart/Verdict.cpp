/*
 * Reduces the rows of a chart to one verdict. The conditions are tried from the worst verdict to
 * the best, so the first that holds decides.
 */
#include "chart/Verdict.h"

#include "chart/ErrorChartEntry.h"

#include <algorithm>

namespace auscult {
namespace {

// Told by kind, since NoteChartEntry derives from ErrorChartEntry and a cast would take notes for
// findings.
bool isNote(const ChartEntry& entry)
{
  return entry.kind() == "note";
}

bool isUntreatedError(const ChartEntry& entry)
{
  if (entry.level() != ChartEntryLevelError || isNote(entry))
    return false;
  const auto* finding = dynamic_cast<const ErrorChartEntry*>(&entry);
  // A row that is not an ErrorChartEntry has no treatments to look at, so its error counts as
  // untreated.
  return finding == nullptr || finding->treatments().empty();
}

bool isDefect(const ChartEntry& entry)
{
  if (isNote(entry))
    return false;
  if (entry.level() == ChartEntryLevelWarning || entry.level() == ChartEntryLevelError)
    return true;
  // One field in error is enough, even when the row's own level is neither Warning nor Error.
  return std::any_of(entry.contents().begin(), entry.contents().end(),
                     [](const ChartEntryContent& field) { return field.error(); });
}

}  // namespace

Verdict verdictOnChart(const Chart& chart, bool completed, bool treatmentsOffered)
{
  const auto has = [&chart](bool (*test)(const ChartEntry&)) {
    return std::any_of(chart.begin(), chart.end(), [test](const auto& entry) { return test(*entry); });
  };
  // One untreated error outweighs the treatments offered for other rows.
  if (has(isUntreatedError) || (!completed && !treatmentsOffered))
    return Verdict::broken;
  if (treatmentsOffered)
    return Verdict::repairable;
  return has(isDefect) ? Verdict::flawed : Verdict::done;
}

std::string_view nameOfVerdict(Verdict verdict)
{
  switch (verdict) {
  case Verdict::done: return "done";
  case Verdict::flawed: return "flawed";
  case Verdict::repairable: return "repairable";
  case Verdict::broken: return "broken";
  }
  return "";
}

}  // namespace auscult
