#include "clinic/Clinic.h"

#include "chart/ErrorChartEntry.h"
#include "chart/Html.h"
#include "chart/SummaryChartEntry.h"
#include "doctors/DoctorTable.h"
#include "platform/FileURL.h"
#include "platform/QORFileReader.h"

namespace auscult {
namespace {

// A doctor reads at least a magic number.
constexpr uint64_t kMinimumPatientLength = 4;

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
  if (patient.length() < kMinimumPatientLength)
    appendError(localized("Clinic_error_notEnoughData_title"),
                localizedFormat("Clinic_error_notEnoughData_description", patient.length()));
  else
    diagnose(patient);
  showChart();
}

void Clinic::showOpenError(const QORError& error)
{
  beginChart();
  appendError(localized("Clinic_error_openFile_title"), LocalizedText(htmlEscape(error.localizedDescription())));
  showChart();
}

void Clinic::setTreating(bool treating)
{
  if (treating == treating_)
    return;
  treating_ = treating;
  window_.showTreating(treating);
}

void Clinic::beginChart()
{
  resetRepairButtons();
  chart_.clear();
  treatments_.clear();
  doctorName_.clear();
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
  std::unique_ptr<Doctor> doctor;
  for (const DoctorClass& doctorClass : doctors_) {
    if (doctorClass.canDiagnosePatient != nullptr && doctorClass.canDiagnosePatient(patient)) {
      doctor = doctorClass.create();
      break;
    }
  }
  if (!doctor) {
    appendError(localized("Clinic_unidentified_title"), localized("Clinic_unidentified_description"));
    return;
  }
  doctor->setChart(&chart_);
  doctor->setPatient(&patient);
  doctorName_ = doctor->name();

  auto identification = ChartEntry::entry();
  identification->setTitle(localizedFormat("Clinic_identifiedAs", doctorName_));
  chart_.push_back(identification);

  const bool completed = doctor->diagnose();
  auto summary = SummaryChartEntry::entry();
  treatments_ = doctor->treatments();
  if (!treatments_.empty()) {
    summary->setLevel(ChartEntryLevelWarning);
    summary->setTreatments(treatments_);
    chart_.push_back(summary);
    for (const auto& treatment : treatments_)
      treatment->setClinic(this);
    for (size_t i = 0; i < treatments_.size() && i < kRepairButtonCount; ++i)
      setRepairButton(i, RepairButton{true, false, treatments_[i]->plainName(), treatments_[i]});
  } else {
    summary->setLevel(completed ? ChartEntryLevelDone : ChartEntryLevelError);
    chart_.push_back(summary);
  }
}

void Clinic::showParticulars()
{
  PatientParticulars particulars;
  particulars.path = patientURL_;
  particulars.name = patientURL_.filename().string();
  FileURL::getSizeOfFile(patientURL_, particulars.size);
  particulars.folder = patientURL_.parent_path().string();
  particulars.modificationDate = FileURL::modificationDate(patientURL_);
  window_.showParticulars(particulars);
}

void Clinic::resetRepairButtons()
{
  for (size_t i = 0; i < kRepairButtonCount; ++i)
    setRepairButton(i, RepairButton{});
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
