#pragma once

#include "chart/Treatment.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace auscult {

// What the window shows about the file under examination.
struct PatientParticulars {
  std::filesystem::path path;
  std::string name;
  uint64_t size = 0;
  std::string folder;
  std::optional<std::chrono::system_clock::time_point> modificationDate;
};

// One of the three repair buttons.
struct RepairButton {
  bool enabled = false;
  bool hidden = true;
  std::string title;
  std::shared_ptr<Treatment> treatment;
};

// The window operations admission and repair need. The Qt window, the command
// line and the tests each implement them.
class ClinicWindow {
public:
  virtual ~ClinicWindow() = default;

  virtual void showAlert(const std::string& message) = 0;
  virtual void showParticulars(const PatientParticulars& particulars) = 0;
  virtual void setRepairButton(size_t index, const RepairButton& button) = 0;
  virtual void reloadChart() = 0;
  virtual void updateDetails() = 0;
  // The clinic has entered (true) or left (false) its treating state, in
  // which a repair reads the patient and no admission is taken.
  virtual void showTreating(bool treating) = 0;
};

// The window of a clinic that nobody looks at: for tools that want the chart
// alone (benchmarks, fuzzing, tests).
class SilentWindow : public ClinicWindow {
public:
  void showAlert(const std::string&) override {}
  void showParticulars(const PatientParticulars&) override {}
  void setRepairButton(size_t, const RepairButton&) override {}
  void reloadChart() override {}
  void updateDetails() override {}
  void showTreating(bool) override {}
};

}  // namespace auscult
