#include "chart/SummaryChartEntry.h"

#include "chart/PageTemplate.h"

namespace auscult {

void SummaryChartEntry::setLevel(uint32_t level)
{
  ChartEntry::setLevel(level);
  switch (level) {
  case ChartEntryLevelError:
    setTitle(localized("SummaryChartEntry_level_error"));
    break;
  case ChartEntryLevelWarning:
    setTitle(localized("SummaryChartEntry_level_warning"));
    break;
  case ChartEntryLevelDone:
    setTitle(localized("SummaryChartEntry_level_done"));
    break;
  default:
    break;
  }
}

std::optional<std::string> SummaryChartEntry::details() const
{
  if (level() == ChartEntryLevelError) {
    std::optional<PageTemplate> page = PageTemplate::load("Clinic_noTreatment");
    return page ? std::optional(page->text()) : std::nullopt;
  }
  std::optional<PageTemplate> page = PageTemplate::load("Clinic_canFix");
  if (!page)
    return std::nullopt;
  if (!treatments_.empty()) {
    std::string fragments;
    for (const auto& treatment : treatments_)
      fragments += treatment->render();
    page->replace("%treatments%", fragments);
  }
  return page->text();
}

}  // namespace auscult
