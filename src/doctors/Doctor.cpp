/*
 * Gives the format doctors their common ways to add rows to the chart and to collect treatments. A
 * walk appends rows through appendEntry, which also places the rows waiting in followers_, and can
 * use place and moveAhead to bring later results forward. Those three use chart_ without a null
 * check, so setChart must come first.
 */
#include "doctors/Doctor.h"

#include "chart/DataTreatment.h"
#include "chart/RowFlags.h"
#include "containers/ChunkLayout.h"

#include <algorithm>

namespace auscult {

bool Doctor::canDiagnosePatient(QORFileReader&)
{
  return false;
}

bool Doctor::isChunkTypeValid(uint32_t code)
{
  return isChunkIDValid(code);
}

void Doctor::appendEntry(std::shared_ptr<ChartEntry> entry)
{
  chart_->push_back(std::move(entry));
  std::vector<std::shared_ptr<ChartEntry>> followers;
  // Swapping empties followers_, so the waiting rows follow this entry only and are not appended
  // again after the next one.
  followers.swap(followers_);
  for (auto& follower : followers)
    chart_->push_back(std::move(follower));
}

Doctor::Place Doctor::place() const
{
  return {chart_->size(), treatments_.size()};
}

void Doctor::moveAhead(Place since, Place to)
{
  std::rotate(chart_->begin() + static_cast<std::ptrdiff_t>(to.rows),
              chart_->begin() + static_cast<std::ptrdiff_t>(since.rows), chart_->end());
  std::rotate(treatments_.begin() + static_cast<std::ptrdiff_t>(to.treatments),
              treatments_.begin() + static_cast<std::ptrdiff_t>(since.treatments), treatments_.end());
}

// The doctor's list and the finding share one treatment object, so a patch added to it later shows
// in both.
void Doctor::addTreatment(const std::shared_ptr<Treatment>& treatment, ErrorChartEntry& finding)
{
  treatments_.push_back(treatment);
  finding.addTreatment(treatment);
}

std::shared_ptr<ErrorChartEntry> Doctor::makeFinding(std::string_view titleKey, LocalizedText description,
                                                     uint32_t level)
{
  auto entry = ErrorChartEntry::entry();
  entry->setTitle(localized(titleKey));
  entry->setDescription(std::move(description));
  entry->setLevel(level);
  return entry;
}

std::shared_ptr<NoteChartEntry> Doctor::makeNote(std::string_view titleKey, LocalizedText description)
{
  return noteRow(titleKey, std::move(description));
}

std::shared_ptr<Treatment> Doctor::makeTreatment(std::string_view nameKey, std::string_view descriptionKey,
                                                 uint32_t prognosis)
{
  auto treatment = std::make_shared<Treatment>();
  if (!nameKey.empty())
    treatment->setName(localized(nameKey));
  treatment->setDescription(localized(descriptionKey));
  treatment->setPrognosis(prognosis);
  return treatment;
}

void Doctor::addPatch(Treatment& treatment, uint64_t position, std::vector<uint8_t> data)
{
  treatment.insertObjectInDataTreatmentsAtIndex(std::make_shared<DataTreatment>(position, std::move(data)), 0);
}

void Doctor::flagWithNote(ChartEntry& entry, LocalizedText note, uint32_t level)
{
  flagRowWithNote(entry, std::move(note), level);
}

void Doctor::flag(ChartEntry& entry, std::string_view noteKey, uint32_t level)
{
  flagRow(entry, noteKey, level);
}

}  // namespace auscult
