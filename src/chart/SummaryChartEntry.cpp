/*
 * Keeps the closing row's verdict, level and title in step and picks its page from them. Levels
 * that stand for a verdict are passed on to setVerdict, which sets all three. details then chooses
 * one of three templates, and only the one for repairs takes in rendered treatments.
 */
#include "chart/SummaryChartEntry.h"

#include "chart/PageTemplate.h"

namespace auscult {

// Warning gives repairable here, so flawed, which has the same level, is reached only through
// setVerdict.
void SummaryChartEntry::setLevel(uint32_t level)
{
  switch (level) {
  case ChartEntryLevelError: setVerdict(Verdict::broken); break;
  case ChartEntryLevelWarning: setVerdict(Verdict::repairable); break;
  case ChartEntryLevelDone: setVerdict(Verdict::done); break;
  // Such a level leaves the verdict and the title as they were.
  default: ChartEntry::setLevel(level); break;
  }
}

void SummaryChartEntry::setVerdict(Verdict verdict)
{
  verdict_ = verdict;
  // The base class's setLevel is called by name: this class's own would come back here without
  // end.
  switch (verdict) {
  case Verdict::broken:
    ChartEntry::setLevel(ChartEntryLevelError);
    setTitle(localized("SummaryChartEntry_level_error"));
    break;
  case Verdict::repairable:
    ChartEntry::setLevel(ChartEntryLevelWarning);
    setTitle(localized("SummaryChartEntry_level_warning"));
    break;
  case Verdict::flawed:
    ChartEntry::setLevel(ChartEntryLevelWarning);
    setTitle(localized("SummaryChartEntry_level_flawed"));
    break;
  case Verdict::done:
    ChartEntry::setLevel(ChartEntryLevelDone);
    setTitle(localized("SummaryChartEntry_level_done"));
    break;
  }
}

std::optional<std::string> SummaryChartEntry::details() const
{
  // Tested by verdict, because its level, Warning, is also that of repairable.
  if (verdict_ == Verdict::flawed) {
    std::optional<PageTemplate> page = PageTemplate::load("Clinic_flawed");
    return page ? std::optional(page->text()) : std::nullopt;
  }
  if (level() == ChartEntryLevelError) {
    std::optional<PageTemplate> page = PageTemplate::load("Clinic_noTreatment");
    return page ? std::optional(page->text()) : std::nullopt;
  }
  std::optional<PageTemplate> page = PageTemplate::load("Clinic_canFix");
  if (!page)
    return std::nullopt;
  if (!treatments_.empty()) {
    std::string fragments = repairPlan_ ? repairPlan_->render() : std::string();
    for (const auto& treatment : treatments_)
      fragments += treatment->render();
    page->replace("%treatments%", fragments);
  }
  return page->text();
}

}  // namespace auscult
