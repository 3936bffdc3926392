/*
 * Builds the page of the AU header row by filling a template with the header length, the field
 * rows and the error notes, or gives no page where the template does not load.
 */
#include "chart/AUHeaderChartEntry.h"

#include "chart/PageTemplate.h"

#include <fmt/format.h>

namespace auscult {

AUHeaderChartEntry::AUHeaderChartEntry()
{
  setTitle(localized("AUHeaderChartEntry_verified"));
  setIndented(true);
}

std::optional<std::string> AUHeaderChartEntry::details() const
{
  std::optional<PageTemplate> page = PageTemplate::load("Clinic_AUHeader");
  if (!page)
    return std::nullopt;
  page->replace("%length%", fmt::format("{}", length_))
      .replace("%contents%", renderContents())
      .replace("%errors%", renderErrors());
  return page->text();
}

}  // namespace auscult
