#pragma once

#include "app/HeaderBackgroundView.h"
#include "clinic/ClinicWindow.h"
#include "containers/FileContainer.h"

#include <array>
#include <optional>

class QLabel;
class QPushButton;

namespace auscult {

class Clinic;
class IconView;

// The band at the top of the window: the patient's icon (which takes dropped
// files), its name and particulars (size, folder, last change), or a hint
// while no file is admitted, and the button that chooses a file.
class PatientHeader : public HeaderBackgroundView {
  Q_OBJECT
public:
  explicit PatientHeader(Clinic& clinic, QWidget* parent = nullptr);

  // Shows PARTICULARS; those of no path show the hint.
  void showParticulars(const PatientParticulars& particulars);
  // Once diagnosed: the icon of the file's CONTAINER, when a doctor knew it.
  void showContainer(std::optional<FileContainer> container);

  IconView* iconView() const { return iconView_; }
  QLabel* nameText() const { return nameText_; }
  QLabel* sizeText() const { return sizeText_; }
  QLabel* locationText() const { return locationText_; }
  QLabel* modifiedText() const { return modifiedText_; }
  QPushButton* chooseButton() const { return chooseButton_; }

private:
  IconView* iconView_ = nullptr;
  QLabel* nameText_ = nullptr;
  QLabel* sizeText_ = nullptr;
  QLabel* locationText_ = nullptr;
  QLabel* modifiedText_ = nullptr;
  std::array<QLabel*, 3> particularNames_{};
  QLabel* noPatientHint_ = nullptr;
  QPushButton* chooseButton_ = nullptr;
};

}  // namespace auscult
