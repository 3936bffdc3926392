/*
 * Stands in for a real window when a test drives a Clinic: requests are stored or counted in
 * public members, and nothing is drawn. Alerts and treating states keep their order, while
 * particulars and buttons hold only the latest value.
 */
#pragma once

#include "clinic/ClinicWindow.h"

#include <array>
#include <string>
#include <vector>

namespace auscult {

// Records what the clinic asks of its window.
class RecordingWindow : public ClinicWindow {
public:
  void showAlert(const std::string& message) override { alerts.push_back(message); }
  void showParticulars(const PatientParticulars& shown) override
  {
    particulars = shown;
    ++particularsShown;
  }
  // An index past the third button throws std::out_of_range, which fails the test.
  void setRepairButton(size_t index, const RepairButton& button) override { buttons.at(index) = button; }
  void reloadChart() override { ++reloads; }
  void updateDetails() override { ++detailUpdates; }
  void showTreating(bool treating) override { treatingShown.push_back(treating); }

  std::vector<std::string> alerts;
  PatientParticulars particulars;
  int particularsShown = 0;
  std::array<RepairButton, 3> buttons;
  int reloads = 0;
  int detailUpdates = 0;
  std::vector<bool> treatingShown;
};

}  // namespace auscult
