#include "chart/Treatment.h"

#include "chart/Html.h"
#include "chart/PageTemplate.h"

#include <algorithm>

namespace auscult {

Treatment::Treatment() : name_(localized("Treatment_name")) {}

std::string Treatment::plainName() const
{
  return htmlUnescape(name_.text);
}

std::string Treatment::plainDescription() const
{
  return htmlUnescape(description_.text);
}

void Treatment::insertObjectInDataTreatmentsAtIndex(std::shared_ptr<DataTreatment> patch, uint64_t index)
{
  index = std::min<uint64_t>(index, dataTreatments_.size());
  dataTreatments_.insert(dataTreatments_.begin() + static_cast<std::ptrdiff_t>(index), std::move(patch));
}

const char* Treatment::prognosisKey(uint32_t prognosis)
{
  static constexpr const char* kKeys[] = {"Treatment_prognosis_none", "Treatment_prognosis_good",
                                          "Treatment_prognosis_fair", "Treatment_prognosis_poor"};
  return prognosis < std::size(kKeys) ? kKeys[prognosis] : nullptr;
}

std::string Treatment::render() const
{
  std::optional<PageTemplate> page = PageTemplate::load("Clinic_treatment");
  if (!page)
    return {};
  const char* key = prognosisKey(prognosis_);
  page->replace("%description%", description_.text).replace("%prognosis%", key ? QORLocalizedString(key) : "");
  return page->text();
}

}  // namespace auscult
