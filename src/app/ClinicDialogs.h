#pragma once

#include <QString>

#include <filesystem>
#include <functional>

class QWidget;

namespace auscult {

// The questions the window asks the user: which file, where the repaired
// copy goes, and the alerts. The window's own implementation shows them as
// window-modal dialogs; tests answer them without a dialog.
class ClinicDialogs {
public:
  using FileChosen = std::function<void(const std::filesystem::path&)>;

  virtual ~ClinicDialogs() = default;

  // One existing file; CHOSEN is called with it unless the user cancels.
  virtual void chooseFile(QWidget* window, FileChosen chosen) = 0;
  // Where the repaired copy goes, starting from PROPOSED (its folder and
  // name); CHOSEN is called unless the user cancels.
  virtual void chooseRepairDestination(QWidget* window, const std::filesystem::path& proposed,
                                       FileChosen chosen) = 0;
  virtual void showAlert(QWidget* window, const QString& message) = 0;
  // A folder to check; CHOSEN is called unless the user cancels.
  virtual void chooseFolder(QWidget* window, FileChosen chosen);
  // The folder Repair All writes its copies under; CHOSEN is called unless the user cancels.
  virtual void chooseCopiesFolder(QWidget* window, FileChosen chosen);
  // Where a folder's report goes, starting from PROPOSED.
  virtual void chooseReportDestination(QWidget* window, const std::filesystem::path& proposed, FileChosen chosen);
  // A policy file (TOML) to judge files by.
  virtual void choosePolicy(QWidget* window, FileChosen chosen);
};

// The dialogs as sheets on the window: they return at once and call back
// when the user has answered.
class WindowDialogs : public ClinicDialogs {
public:
  void chooseFile(QWidget* window, FileChosen chosen) override;
  void chooseRepairDestination(QWidget* window, const std::filesystem::path& proposed, FileChosen chosen) override;
  void showAlert(QWidget* window, const QString& message) override;
};

// Paths and Qt's strings meet in the file system's own encoding.
QString qStringFromPath(const std::filesystem::path& path);
std::filesystem::path pathFromQString(const QString& text);

}  // namespace auscult
