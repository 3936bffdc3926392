/*
 * Pins down how a chart is reduced to a single verdict and how that verdict is shown in the
 * summary. Small builders make the rows; verdictOnChart gets them with two flags, whether the walk
 * completed and whether treatments are offered, and the worst finding decides. The second test
 * feeds each verdict to a SummaryChartEntry and checks what it sets.
 */
#include "chart/ChunkChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "chart/NoteChartEntry.h"
#include "chart/SummaryChartEntry.h"
#include "chart/Verdict.h"

#include <gtest/gtest.h>

namespace auscult {
namespace {

// The field error and the row's level are set independently, so a row of level Normal can still
// hold a flawed field, which alone is enough for the verdict flawed.
std::shared_ptr<ChartEntry> chunkRow(uint32_t level = ChartEntryLevelNormal, bool fieldError = false)
{
  auto row = ChunkChartEntry::entryWithChunkName(0x64617461, 4);
  row->addContentItem(LocalizedText("Field"), "00", "0", fieldError);
  row->setLevel(level);
  return row;
}

std::shared_ptr<ChartEntry> finding(uint32_t level, bool treated)
{
  auto row = ErrorChartEntry::entry();
  row->setLevel(level);
  // An empty treatment will do: the cases vary only whether a finding has one, not what it does.
  if (treated)
    row->addTreatment(std::make_shared<Treatment>());
  return row;
}

std::shared_ptr<ChartEntry> note()
{
  return NoteChartEntry::entry();
}

TEST(Verdict, FollowsTheWorstOfTheChartInItsOrder)
{
  struct Case {
    const char* what;
    Chart chart;
    bool completed;
    bool treatmentsOffered;
    Verdict verdict;
  };
  // An untreated error outweighs a treatment offered elsewhere in the chart, while a treated error
  // is repairable even though the walk stopped. A stopped walk with nothing to offer is broken
  // although its rows are clean.
  const Case cases[] = {
      {"clean chunks", {chunkRow(), chunkRow()}, true, false, Verdict::done},
      {"notes never count", {chunkRow(), note(), note()}, true, false, Verdict::done},
      {"a field error", {chunkRow(ChartEntryLevelNormal, true)}, true, false, Verdict::flawed},
      {"a warning row", {chunkRow(ChartEntryLevelWarning, true)}, true, false, Verdict::flawed},
      {"an untreated warning finding", {finding(ChartEntryLevelWarning, false)}, true, false, Verdict::flawed},
      {"a treated finding", {finding(ChartEntryLevelWarning, true)}, true, true, Verdict::repairable},
      {"a treated error", {finding(ChartEntryLevelError, true)}, false, true, Verdict::repairable},
      {"an untreated error", {chunkRow(), finding(ChartEntryLevelError, false)}, false, false, Verdict::broken},
      {"an untreated error beside a treated finding",
       {finding(ChartEntryLevelWarning, true), finding(ChartEntryLevelError, false)}, false, true, Verdict::broken},
      {"a chunk row of level Error", {chunkRow(ChartEntryLevelError, true)}, false, false, Verdict::broken},
      {"a walk that stopped with nothing to offer", {chunkRow()}, false, false, Verdict::broken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(verdictOnChart(c.chart, c.completed, c.treatmentsOffered), c.verdict);
  }
}

TEST(Verdict, SetsTheSummarysLevelTitleAndPage)
{
  struct Case {
    Verdict verdict;
    uint32_t level;
    const char* titleKey;
    const char* name;
  };
  // Flawed and repairable share the level Warning, so the level alone does not give the verdict
  // back; the title tells them apart.
  const Case cases[] = {
      {Verdict::done, ChartEntryLevelDone, "SummaryChartEntry_level_done", "done"},
      {Verdict::flawed, ChartEntryLevelWarning, "SummaryChartEntry_level_flawed", "flawed"},
      {Verdict::repairable, ChartEntryLevelWarning, "SummaryChartEntry_level_warning", "repairable"},
      {Verdict::broken, ChartEntryLevelError, "SummaryChartEntry_level_error", "broken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto summary = SummaryChartEntry::entry();
    summary->setVerdict(c.verdict);
    EXPECT_EQ(summary->level(), c.level);
    EXPECT_EQ(summary->title().key, c.titleKey);
    EXPECT_EQ(nameOfVerdict(c.verdict), c.name);
    // Only a file that is done has no page of details.
    EXPECT_EQ(summary->hasDetails(), c.verdict != Verdict::done);
    if (summary->hasDetails()) {
      EXPECT_TRUE(summary->details().has_value());
    }
  }
}

}  // namespace
}  // namespace auscult
