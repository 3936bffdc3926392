#pragma once

#include "chart/AudioFacts.h"
#include "chart/ChartEntry.h"
#include "chart/Treatment.h"
#include "clinic/ClinicRepair.h"
#include "clinic/ClinicSalvage.h"
#include "clinic/ClinicWindow.h"
#include "clinic/DeepCheck.h"
#include "clinic/TreatmentTrials.h"
#include "doctors/DoctorTable.h"
#include "platform/QORFileReader.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace auscult {

// Admits a patient: opens the file, finds the doctor that recognises it, lets
// it fill the chart, closes the chart with a summary and offers the doctor's
// treatments on the repair buttons. Its repair writes the repaired copy and
// admits it.
class Clinic {
public:
  static constexpr size_t kRepairButtonCount = 3;

  // DOCTORS: the doctor classes in the order they are asked; the fixed table
  // unless a test brings its own.
  explicit Clinic(ClinicWindow& window, std::span<const DoctorClass> doctors = doctorClasses())
      : window_(window), doctors_(doctors)
  {
  }

  void admitPatient(const std::filesystem::path& url);
  // Diagnoses PATIENT, a file open already (bytes in memory, say), into a new
  // chart, as admission does once it has opened the patient's file. The
  // particulars and the patient's URL stay as they are.
  void diagnosePatient(QORFileReader& patient);

  // Set while a repair reads the patient's file; admission is refused then.
  bool treating() const { return treating_; }
  void setTreating(bool treating);
  // The repair of the patient with one of its treatments.
  ClinicRepair& repair() { return repair_; }
  const ClinicRepair& repair() const { return repair_; }

  const std::filesystem::path& patientURL() const { return patientURL_; }
  const Chart& chart() const { return chart_; }
  const std::array<RepairButton, kRepairButtonCount>& repairButtons() const { return repairButtons_; }
  // Every treatment of the last diagnosis, in the summary's order; a fourth
  // and later one has no button but is listed here.
  const std::vector<std::shared_ptr<Treatment>>& treatments() const { return treatments_; }
  // The repair plan that trials found to reach a clean copy keeping the most
  // audio, written in one pass; null when none does. It is not one of
  // treatments(), which counts only the single treatments.
  const std::shared_ptr<Treatment>& repairPlan() const { return repairPlan_; }
  // Trials of the treatments run with every diagnosis unless turned off (to
  // measure what they cost); without them prognoses are the tables' and
  // there is no repair plan.
  void setTrialsEnabled(bool enabled) { trialsEnabled_ = enabled; }
  // Fewer trials or plan steps than the defaults (where many files must go
  // fast, as under a fuzzer).
  void setTrialLimits(TreatmentTrials::Limits limits) { trialLimits_ = limits; }

  // How a patient whose header is gone is salvaged: the reference named, or
  // whether to look beside it.
  void setSalvageOptions(SalvageOptions options) { salvageOptions_ = std::move(options); }
  // What the last diagnosis found of a patient whose header is gone; empty
  // for any other patient.
  const std::optional<Salvage>& salvage() const { return salvage_; }
  // Offers TREATMENT, a salvage the person chose (a reading or another
  // reference), as one of the patient's treatments so that it can be
  // carried out; it is not tried first.
  void offerSalvage(std::shared_ptr<Treatment> treatment);

  // The name of the doctor that diagnosed the last patient, or empty.
  const std::string& doctorName() const { return doctorName_; }
  // What the last patient's audio is, as far as its diagnosis could tell.
  const AudioFacts& audioFacts() const { return audioFacts_; }

  // Reads the patient's audio once (the deep check) on the calling thread
  // and joins what it found to the chart.
  void checkAudio();
  // Joins RESULT, a deep check of the patient's audio made elsewhere (on a
  // worker thread), to the chart: its rows go before the summary, and a
  // finding in the audio turns a clean verdict into a flawed one. A
  // cancelled check joins nothing.
  void addDeepCheck(DeepCheckResult result);
  // The deep check joined to the chart; empty until one is.
  const std::optional<DeepCheckResult>& deepCheck() const { return deepCheck_; }

private:
  void showParticulars();
  void resetRepairButtons();
  void setRepairButton(size_t index, RepairButton button);
  void appendError(LocalizedText title, LocalizedText description);
  // Empties the chart and the buttons and puts the heading row in.
  void beginChart();
  void showChart();
  void showOpenError(const QORError& error);
  void diagnose(QORFileReader& patient);
  void setRepairButtons();

  ClinicWindow& window_;
  std::span<const DoctorClass> doctors_;
  bool treating_ = false;
  std::filesystem::path patientURL_;
  Chart chart_;
  std::array<RepairButton, kRepairButtonCount> repairButtons_;
  std::vector<std::shared_ptr<Treatment>> treatments_;
  std::shared_ptr<Treatment> repairPlan_;
  bool trialsEnabled_ = true;
  TreatmentTrials::Limits trialLimits_;
  std::string doctorName_;
  AudioFacts audioFacts_;
  std::optional<DeepCheckResult> deepCheck_;
  SalvageOptions salvageOptions_;
  std::optional<Salvage> salvage_;
  // Last: it ends a running repair before the rest goes.
  ClinicRepair repair_{*this};
};

}  // namespace auscult
