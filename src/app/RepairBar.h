#pragma once

#include "clinic/Clinic.h"
#include "clinic/ClinicWindow.h"

#include <QWidget>

#include <array>

class QLabel;
class QProgressBar;
class QPushButton;

namespace auscult {

// The bar at the bottom of the window: the progress of a running repair
// (hidden but holding its place otherwise, so the buttons never move) and
// the repair buttons, the plan's first.
class RepairBar : public QWidget {
  Q_OBJECT
public:
  // The bar counts in thousandths of the copy.
  static constexpr int kProgressSteps = 1000;

  explicit RepairBar(QWidget* parent = nullptr);

  // Button INDEX as the clinic describes it; none is enabled while TREATING.
  void setButton(size_t index, const RepairButton& button, bool treating);
  // Treating: every button disabled (their titles and visibility stay; they
  // come back with the next admission), the progress shown.
  void showTreating(bool treating);
  // PROGRESS of the copy, from 0 to 1.
  void setProgress(double progress);

  QWidget* progressView() const { return progressView_; }
  QProgressBar* progressIndicator() const { return progressIndicator_; }
  QPushButton* button(size_t index) const { return buttons_.at(index); }

signals:
  // Repair button INDEX was clicked.
  void repairClicked(size_t index);

private:
  QWidget* progressView_ = nullptr;
  QLabel* progressText_ = nullptr;
  QProgressBar* progressIndicator_ = nullptr;
  std::array<QPushButton*, Clinic::kRepairButtonCount> buttons_{};
};

}  // namespace auscult
