#pragma once

#include "clinic/ClinicWindow.h"

#include <optional>
#include <string>
#include <utility>

namespace auscult {

// The clinic's window on a terminal: it keeps the last alert and the
// particulars; the chart is printed once the admission is over.
class ConsoleWindow : public ClinicWindow {
public:
  void showAlert(const std::string& message) override { alert_ = message; }
  void showParticulars(const PatientParticulars& particulars) override { particulars_ = particulars; }
  void setRepairButton(size_t, const RepairButton&) override {}
  void reloadChart() override {}
  void updateDetails() override {}
  void showTreating(bool) override {}

  // The alert of the last admission, if it raised one; clears it.
  std::optional<std::string> takeAlert() { return std::exchange(alert_, std::nullopt); }
  const PatientParticulars& particulars() const { return particulars_; }

private:
  std::optional<std::string> alert_;
  PatientParticulars particulars_;
};

}  // namespace auscult
