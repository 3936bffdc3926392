/*
 * Carries a patient from its file to a finished chart. Admission shows the particulars, opens the
 * file and runs a diagnosis, which clears what the last patient left, examines the file, tries the
 * treatments, adds the summary and fills the repair buttons. A deep check can join the chart later
 * and relies on the doctor name and audio facts the diagnosis stored. The treating flag blocks
 * admission, diagnosis and the audio check while a repair reads the file, so it must be cleared
 * before the repaired copy can be admitted.
 */
#include "clinic/Clinic.h"

#include "chart/ErrorChartEntry.h"
#include "chart/Html.h"
#include "chart/SummaryChartEntry.h"
#include "chart/Verdict.h"
#include "doctors/DoctorTable.h"
#include "platform/FileURL.h"
#include "platform/QORFileReader.h"
#include "clinic/Examination.h"
#include "clinic/TreatmentTrials.h"

#include <algorithm>

namespace auscult {
namespace {

// The diagnosis and the trials of its treatments share this time, within
// the bound on one file's diagnosis.
constexpr auto kTrialBudget = std::chrono::milliseconds(1500);

}  // namespace

void Clinic::admitPatient(const std::filesystem::path& url)
{
  if (treating_)
    return;
  if (!FileURL::existsAsFile(url)) {
    window_.showAlert(QORLocalizedFormat("Clinic_error_patientIsNotAFile", url.filename().string()));
    return;
  }
  if (url != patientURL_)
    patientURL_ = url;
  // Shown before the file is opened, so that the window names the patient even when opening fails.
  showParticulars();

  QORError error;
  std::unique_ptr<QORFileReader> patient = QORFileReader::open(patientURL_, &error);
  if (patient)
    diagnosePatient(*patient);
  else
    showOpenError(error);
}

void Clinic::diagnosePatient(QORFileReader& patient)
{
  if (treating_)
    return;
  beginChart();
  diagnose(patient);
  showChart();
}

void Clinic::showOpenError(const QORError& error)
{
  beginChart();
  // The error's text is escaped so that characters such as < in it are not read as markup.
  appendError(localized("Clinic_error_openFile_title"), LocalizedText(htmlEscape(error.localizedDescription())));
  showChart();
}

void Clinic::setTreating(bool treating)
{
  // A repeated value does not reach the window.
  if (treating == treating_)
    return;
  treating_ = treating;
  window_.showTreating(treating);
}

void Clinic::beginChart()
{
  // What the last diagnosis left is dropped before the new one begins, so that a patient that
  // cannot be opened or recognised does not show the old one's treatments, plan or facts.
  resetRepairButtons();
  chart_.clear();
  treatments_.clear();
  doctorName_.clear();
  audioFacts_ = {};
  deepCheck_.reset();
  salvage_.reset();
  repairPlan_.reset();
  auto heading = ChartEntry::entry();
  heading->setTitle(localized("Clinic_startingDiagnosis"));
  heading->setLevel(ChartEntryLevelHeading);
  chart_.push_back(heading);
}

void Clinic::showChart()
{
  window_.reloadChart();
  window_.updateDetails();
}

void Clinic::diagnose(QORFileReader& patient)
{
  // Taken before the examination, which thus uses up trial time: after 1,000 ms of examining, 500
  // ms remain for the trials.
  const auto start = TreatmentTrials::Clock::now();
  Examination examination = Examination::of(patient, doctors_);
  salvage_ = ClinicSalvage::offer(examination, patient, salvageOptions_, doctors_);
  if (trialsEnabled_ && !examination.treatments.empty()) {
    TreatmentTrials trials(patient, doctors_, start + kTrialBudget, trialLimits_);
    trials.run(examination);
    repairPlan_ = trials.bestPlan();
  }
  chart_.insert(chart_.end(), examination.chart.begin(), examination.chart.end());
  // A patient that no doctor recognised but that can be salvaged goes on to get a summary, with
  // doctorName_ left empty.
  if (examination.doctorName.empty() && !salvage_)
    return;  // too short or not recognised: the error row says so
  doctorName_ = examination.doctorName;
  audioFacts_ = examination.facts;
  treatments_ = examination.treatments;
  auto summary = SummaryChartEntry::entry();
  // Decided after the trials: a finding whose every treatment was withdrawn
  // counts as one without treatment.
  summary->setVerdict(examination.verdict());
  summary->setTreatments(treatments_);
  summary->setRepairPlan(repairPlan_);
  chart_.push_back(summary);
  for (const auto& treatment : treatments_)
    treatment->setClinic(this);
  if (repairPlan_)
    repairPlan_->setClinic(this);
  setRepairButtons();
}

void Clinic::offerSalvage(std::shared_ptr<Treatment> treatment)
{
  if (!salvage_ || !treatment)
    return;
  treatment->setClinic(this);
  // Being listed here is what lets ClinicRepair accept the treatment, since it looks for the same
  // object in this list. The repair buttons are not refilled.
  treatments_.push_back(std::move(treatment));
}

void Clinic::checkAudio()
{
  // A patient without a doctor name is not read, as addDeepCheck would drop the result anyway.
  if (treating_ || doctorName_.empty())
    return;
  std::unique_ptr<QORFileReader> patient = QORFileReader::open(patientURL_);
  if (!patient)
    return;
  addDeepCheck(DeepCheck::run(*patient, audioFacts_));
}

void Clinic::addDeepCheck(DeepCheckResult result)
{
  if (result.cancelled || doctorName_.empty())
    return;
  const std::vector<std::shared_ptr<ChartEntry>> rows = DeepCheck::rowsOf(result);
  const auto summaryAt = std::find_if(chart_.begin(), chart_.end(), [](const auto& entry) {
    return dynamic_cast<const SummaryChartEntry*>(entry.get()) != nullptr;
  });
  const auto* summary = summaryAt == chart_.end() ? nullptr : static_cast<const SummaryChartEntry*>(summaryAt->get());
  // Rows of another kind, or below warning level, join the chart but leave the verdict alone.
  const bool finding = std::any_of(rows.begin(), rows.end(), [](const auto& row) {
    return row->kind() == "error" && row->level() >= ChartEntryLevelWarning;
  });
  // Findings in the audio have no treatment: a clean file becomes flawed.
  // A new summary row takes the old one's place, which a window may still
  // hold as it was.
  if (summary != nullptr && finding && summary->verdict() == Verdict::done) {
    auto flawed = SummaryChartEntry::entry();
    flawed->setVerdict(Verdict::flawed);
    flawed->setTreatments(treatments_);
    flawed->setRepairPlan(repairPlan_);
    *summaryAt = flawed;
  }
  // Comes after the replacement above, since inserting may invalidate summaryAt. In a chart
  // without a summary summaryAt is the end, so the rows are appended.
  chart_.insert(summaryAt, rows.begin(), rows.end());
  deepCheck_ = std::move(result);
  showChart();
}

void Clinic::setRepairButtons()
{
  // The plan first, as "Repair"; then the single treatments, as many as fit.
  size_t button = 0;
  // With a plan and four treatments, the three buttons hold the plan and the first two treatments.
  if (repairPlan_)
    setRepairButton(button++, RepairButton{true, false, repairPlan_->plainName(), repairPlan_});
  for (size_t i = 0; i < treatments_.size() && button < kRepairButtonCount; ++i)
    setRepairButton(button++, RepairButton{true, false, treatments_[i]->plainName(), treatments_[i]});
}

void Clinic::showParticulars()
{
  PatientParticulars particulars;
  particulars.path = patientURL_;
  particulars.name = patientURL_.filename().string();
  particulars.folder = patientURL_.parent_path().string();
  // When the status cannot be read, size and date keep their defaults.
  if (const std::optional<FileURL::SizeAndDate> status = FileURL::sizeAndDate(patientURL_)) {
    particulars.size = status->size;
    particulars.modificationDate = status->modified;
  }
  window_.showParticulars(particulars);
}

void Clinic::resetRepairButtons()
{
  for (size_t i = 0; i < kRepairButtonCount; ++i)
    setRepairButton(i, RepairButton{});
  // The first button is set a second time, to keep a label while it has no treatment behind it.
  setRepairButton(0, RepairButton{false, false, QORLocalizedString("Clinic_repair"), nullptr});
}

void Clinic::setRepairButton(size_t index, RepairButton button)
{
  repairButtons_[index] = button;
  window_.setRepairButton(index, repairButtons_[index]);
}

void Clinic::appendError(LocalizedText title, LocalizedText description)
{
  auto entry = ErrorChartEntry::entry();
  entry->setTitle(std::move(title));
  entry->setDescription(std::move(description));
  chart_.push_back(entry);
}

}  // namespace auscult
