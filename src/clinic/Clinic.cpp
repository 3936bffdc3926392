#include "clinic/Clinic.h"

#include "chart/ErrorChartEntry.h"
#include "chart/Html.h"
#include "chart/SummaryChartEntry.h"
#include "chart/Verdict.h"
#include "doctors/DoctorTable.h"
#include "platform/FileURL.h"
#include "platform/QORFileReader.h"
#include "rebuild/QORAudioFileReader.h"

namespace auscult {
namespace {

// A doctor reads at least a magic number.
constexpr uint64_t kMinimumPatientLength = 4;

// Where the doctor could not find the audio (a damaged file whose walk
// stopped early), the rebuild's lenient reader often still can: it takes
// what the doctor left empty.
void completeFromLenientReader(AudioFacts& facts, const std::filesystem::path& path)
{
  if (facts.container.empty() || (facts.audioOffset && facts.audioLength))
    return;
  const std::unique_ptr<QORAudioFileReader> reader = QORAudioFileReader::open(path);
  if (!reader)
    return;
  facts.encoding = facts.encoding.value_or(reader->format().encoding);
  facts.channels = facts.channels.value_or(reader->numberOfChannels());
  facts.sampleRate = facts.sampleRate.value_or(reader->sampleRate());
  facts.bitsPerSample = facts.bitsPerSample.value_or(reader->bitDepth());
  if (!facts.blockAlignment && reader->format().bytesPerPacket != 0)
    facts.blockAlignment = reader->format().bytesPerPacket;
  facts.audioOffset = reader->audioOffset();
  facts.audioLength = reader->audioLength();
  if (reader->length() > 0)
    facts.frames = static_cast<uint64_t>(reader->length());
}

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
  if (patient) {
    diagnosePatient(*patient);
    completeFromLenientReader(audioFacts_, patientURL_);
  } else {
    showOpenError(error);
  }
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
  audioFacts_ = {};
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
  audioFacts_ = doctor->audioFacts();
  auto summary = SummaryChartEntry::entry();
  treatments_ = doctor->treatments();
  summary->setVerdict(verdictOnChart(chart_, completed, !treatments_.empty()));
  summary->setTreatments(treatments_);
  chart_.push_back(summary);
  for (const auto& treatment : treatments_)
    treatment->setClinic(this);
  for (size_t i = 0; i < treatments_.size() && i < kRepairButtonCount; ++i)
    setRepairButton(i, RepairButton{true, false, treatments_[i]->plainName(), treatments_[i]});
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
