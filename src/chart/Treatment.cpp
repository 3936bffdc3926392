/*
 * Puts a treatment into words and into an HTML fragment for the pages. outcomeText turns the
 * figures of a trial into a sentence. render then fills that sentence into a template with the
 * name, the description and the prognosis.
 */
#include "chart/Treatment.h"

#include "chart/Html.h"
#include "chart/PageTemplate.h"

#include <algorithm>

namespace auscult {
namespace {

// 22050 as "22,050".
std::string grouped(uint64_t value)
{
  const std::string digits = std::to_string(value);
  std::string text;
  // A comma goes before a digit when the digits left, itself included, are a multiple of three: in
  // 22050 that is at i = 2, with 5 - 2 = 3 left. The test i > 0 keeps 123 from becoming ,123.
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0)
      text += ',';
    text += digits[i];
  }
  return text;
}

std::string joined(const std::vector<std::string>& names)
{
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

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
  // An index past the end appends: 5 in a list of two becomes 2.
  index = std::min<uint64_t>(index, dataTreatments_.size());
  dataTreatments_.insert(dataTreatments_.begin() + static_cast<std::ptrdiff_t>(index), std::move(patch));
}

const char* Treatment::prognosisKey(uint32_t prognosis)
{
  // Indexed by TreatmentPrognosis, so the order must follow the enum's values.
  static constexpr const char* kKeys[] = {"Treatment_prognosis_none", "Treatment_prognosis_good",
                                          "Treatment_prognosis_fair", "Treatment_prognosis_poor"};
  return prognosis < std::size(kKeys) ? kKeys[prognosis] : nullptr;
}

std::string Treatment::outcomeText() const
{
  const TreatmentOutcome& o = outcome_;
  // Without a trial, a treatment with a copy plan says nothing and any other says it was not
  // tried.
  if (!o.tried)
    return copyPlan_ ? std::string() : QORLocalizedString("Treatment_outcome_notTried");
  if (o.verdict == Verdict::done) {
    if (!o.keepsAllAudio())
      return QORLocalizedFormat("Treatment_outcome_cleanLosingAudio", grouped(o.audioBytesKept),
                                grouped(o.audioBytesInSource));
    // Lost audio was ruled out above, so the difference is extra bytes: 1004 in the copy with 1000
    // kept gives 4.
    if (!o.keepsExactlyTheAudio())
      return QORLocalizedFormat("Treatment_outcome_cleanWithExtra", grouped(o.audioBytesInCopy - o.audioBytesKept));
    if (o.frames)
      return QORLocalizedFormat("Treatment_outcome_cleanFrames", grouped(*o.frames));
    return QORLocalizedFormat("Treatment_outcome_cleanBytes", grouped(o.audioBytesKept));
  }
  // With no further treatment to name, the verdict itself is all there is to report.
  if (o.stillNeeds.empty())
    return QORLocalizedFormat("Treatment_outcome_unreadable", nameOfVerdict(o.verdict));
  if (o.steps > 1)
    return QORLocalizedFormat("Treatment_outcome_needsThenClean", joined(o.stillNeeds), o.steps);
  return QORLocalizedFormat("Treatment_outcome_needs", joined(o.stillNeeds));
}

std::string Treatment::render() const
{
  std::optional<PageTemplate> page = PageTemplate::load("Clinic_treatment");
  if (!page)
    return {};
  const char* key = prognosisKey(prognosis_);
  // Name and description go in as markup; the outcome is plain text and is escaped first.
  page->replace("%name%", name_.text)
      .replace("%description%", description_.text)
      .replace("%outcome%", htmlEscape(outcomeText()))
      .replace("%prognosis%", key ? QORLocalizedString(key) : "");
  return page->text();
}

}  // namespace auscult
