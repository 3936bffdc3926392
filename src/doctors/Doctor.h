#pragma once

#include "chart/ChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "chart/Treatment.h"
#include "platform/QORFileReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace auscult {

// Analyses one file of one container format: appends its findings to the
// chart and collects the treatments it proposes. A doctor never throws;
// every defect is an entry.
class Doctor {
public:
  Doctor() = default;
  virtual ~Doctor() = default;
  Doctor(const Doctor&) = delete;
  Doctor& operator=(const Doctor&) = delete;

  // The base class recognises nothing; each format doctor has its own static
  // canDiagnosePatient, listed in the doctor table.
  static bool canDiagnosePatient(QORFileReader& patient);

  Chart* chart() const { return chart_; }
  void setChart(Chart* chart) { chart_ = chart; }
  QORFileReader* patient() const { return patient_; }
  void setPatient(QORFileReader* patient) { patient_ = patient; }

  // The doctor's display name, put into the identification row.
  virtual std::string name() const { return {}; }
  // Walks the patient; true when the walk reached its end, false when it
  // stopped at an error.
  virtual bool diagnose() { return true; }

  uint64_t numberOfTreatments() const { return treatments_.size(); }
  const std::shared_ptr<Treatment>& treatmentAtIndex(uint64_t index) const { return treatments_.at(index); }
  const std::vector<std::shared_ptr<Treatment>>& treatments() const { return treatments_; }

  // Each byte of the code is printable ASCII, blank included.
  static bool isChunkTypeValid(uint32_t code);

protected:
  void appendEntry(std::shared_ptr<ChartEntry> entry) { chart_->push_back(std::move(entry)); }
  // Lists TREATMENT with the doctor and attaches it to the finding it repairs.
  void addTreatment(const std::shared_ptr<Treatment>& treatment, ErrorChartEntry& finding);

private:
  Chart* chart_ = nullptr;           // the clinic's chart, not owned
  QORFileReader* patient_ = nullptr;  // not owned
  std::vector<std::shared_ptr<Treatment>> treatments_;
};

}  // namespace auscult
