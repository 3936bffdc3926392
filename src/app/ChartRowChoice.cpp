/*
 * Finds a row again in a rebuilt chart by its content instead of its index. The key has to be
 * taken with keyOf while the old chart is still there; choose then looks it up in the new one.
 */
#include "app/ChartRowChoice.h"

namespace auscult {

std::optional<ChartRowChoice::RowKey> ChartRowChoice::keyOf(const Chart& chart, int row)
{
  if (row < 0 || static_cast<size_t>(row) >= chart.size())
    return std::nullopt;
  RowKey key{std::string(chart[static_cast<size_t>(row)]->kind()), chart[static_cast<size_t>(row)]->plainTitle(), 0};
  // The third row with the same kind and title gets occurrence 2.
  for (int i = 0; i < row; ++i) {
    if (chart[static_cast<size_t>(i)]->kind() == key.kind && chart[static_cast<size_t>(i)]->plainTitle() == key.title)
      ++key.occurrence;
  }
  return key;
}

int ChartRowChoice::rowOf(const Chart& chart, const RowKey& key)
{
  int seen = 0;
  for (size_t i = 0; i < chart.size(); ++i) {
    if (chart[i]->kind() != key.kind || chart[i]->plainTitle() != key.title)
      continue;
    // seen is compared before it is incremented, so occurrence 0 stops at the first match.
    if (seen++ == key.occurrence)
      return static_cast<int>(i);
  }
  return -1;
}

int ChartRowChoice::choose(const Chart& chart, const std::optional<RowKey>& kept)
{
  if (kept) {
    if (const int row = rowOf(chart, *kept); row >= 0)
      return row;
  }
  for (size_t i = 0; i < chart.size(); ++i) {
    const uint32_t level = chart[i]->level();
    if (level == ChartEntryLevelWarning || level == ChartEntryLevelError)
      return static_cast<int>(i);
  }
  // Searching backwards picks the last summary row.
  for (size_t i = chart.size(); i-- > 0;) {
    if (chart[i]->kind() == "summary")
      return static_cast<int>(i);
  }
  return chart.empty() ? -1 : 0;
}

}  // namespace auscult
