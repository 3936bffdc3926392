/*
 * Builds the page of an error row from its title, its description and the rendered fragments of
 * its treatments.
 */
#include "chart/ErrorChartEntry.h"

#include "chart/Html.h"
#include "chart/PageTemplate.h"

namespace auscult {

ErrorChartEntry::ErrorChartEntry() : description_("(put a description here)")
{
  // A virtual call in a constructor does not reach overrides of classes derived from this one.
  setLevel(ChartEntryLevelError);
}

std::string ErrorChartEntry::plainDescription() const
{
  return htmlUnescape(description_.text);
}

std::optional<std::string> ErrorChartEntry::details() const
{
  std::optional<PageTemplate> page = PageTemplate::load("Clinic_error");
  if (!page)
    return std::nullopt;
  page->replace("%title%", title().text).replace("%description%", description_.text);
  if (treatments_.empty()) {
    // Both placeholders are emptied, so a page without treatments shows neither their heading nor
    // the marker text.
    page->replace("%hasTreatments%", "").replace("%treatments%", "");
  } else {
    std::string fragments;
    for (const auto& treatment : treatments_)
      fragments += treatment->render();
    page->replace("%hasTreatments%", QORLocalizedString("ErrorChartEntry_treatments")).replace("%treatments%", fragments);
  }
  return page->text();
}

}  // namespace auscult
