#pragma once

#include "app/ClinicDialogs.h"
#include "app/RepairComparisonDialog.h"
#include "clinic/Clinic.h"
#include "clinic/ClinicWindow.h"
#include "policy/PolicySet.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

class QAction;
class QDockWidget;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QTextBrowser;

namespace auscult {

class ChartModel;
class DeepPass;
class ChunkMapView;
class EntryInspector;
class FolderView;
class IconView;
class PatientHeader;
class RecentFiles;
class RepairBar;

// The application's one window: the patient's particulars in the header
// (PatientHeader), the chart on the left, the selected row's page on the
// right, and the repair buttons with the progress of a running repair at the
// bottom (RepairBar). It asks the clinic for the admissions and the repairs
// the user picks.
class ClinicMainWindow : public QMainWindow, public ClinicWindow {
  Q_OBJECT
public:
  // DOCTORS: the doctor classes the clinic asks; the fixed table unless a
  // test brings its own.
  explicit ClinicMainWindow(QWidget* parent = nullptr, std::span<const DoctorClass> doctors = doctorClasses());
  ~ClinicMainWindow() override;  // waits for a running repair

  Clinic& clinic() { return clinic_; }
  // Replaces the choosers and alerts, e.g. by answers a test gives.
  void setDialogs(std::unique_ptr<ClinicDialogs> dialogs);

  void admitPatient(const std::filesystem::path& url) { clinic_.admitPatient(url); }
  // The file chooser, then admission of the chosen file.
  void choose();
  // Lists FOLDER's audio files beside the chart as workers check them; a
  // file selected in the list is admitted.
  void examineFolder(const std::filesystem::path& folder);
  // Policy › Load…: judges the patient (on its summary page) and the folder
  // list (checked again) by the policy FILE; a malformed policy is an alert
  // naming where it is wrong, and the policy in use stays. False then.
  bool loadPolicy(const std::filesystem::path& file);
  const PolicySet* policies() const { return policies_.get(); }
  // The folder chooser, then the folder's list.
  void chooseFolder();
  // The save chooser for the treatment of repair button INDEX, then the repair.
  void repair(size_t index);
  // Puts the clinic into or out of its treating state, which the window
  // follows (see showTreating).
  void setTreating(bool treating) { clinic_.setTreating(treating); }
  bool treating() const { return clinic_.treating(); }
  // Copies the running repair's progress into the bar.
  void updateProgress();
  // Where the repaired copy of PATIENT is proposed to go: its folder, its
  // name, a blank, the localized "repaired", its extension.
  static std::filesystem::path proposedRepairDestination(const std::filesystem::path& patient);

  // ClinicWindow
  void showAlert(const std::string& message) override;
  void showParticulars(const PatientParticulars& particulars) override;
  void setRepairButton(size_t index, const RepairButton& button) override;
  void reloadChart() override;
  void updateDetails() override;
  // Treating: choose and repair buttons disabled, progress shown and polled
  // every half second.
  void showTreating(bool treating) override;

  // The controls, for the application shell and the tests.
  PatientHeader* header() const { return header_; }
  IconView* iconView() const;
  QLabel* patientNameText() const;
  QLabel* patientSizeText() const;
  QLabel* patientLocationText() const;
  QLabel* patientModifiedText() const;
  QPushButton* chooseButton() const;
  QAction* openAction() const { return openAction_; }
  QAction* openFolderAction() const { return openFolderAction_; }
  FolderView* folderView() const { return folderView_; }
  QDockWidget* folderDock() const { return folderDock_; }
  QListView* chartTable() const { return chartTable_; }
  ChartModel* chartModel() const { return chartModel_; }
  QTextBrowser* entryDetails() const { return entryDetails_; }
  ChunkMapView* chunkMap() const { return chunkMap_; }
  EntryInspector* inspector() const { return inspector_; }
  RecentFiles* recentFiles() const { return recentFiles_; }
  QMenu* recentMenu() const { return recentMenu_; }
  // Shown while the chart is that of a copy this window has just written.
  QPushButton* compareButton() const { return compareButton_; }
  // Opens the comparison of the copy with its original.
  void compareWithOriginal();
  // Opens the comparison of the file shown with ORIGINAL, diagnosed anew.
  void compareWith(const std::filesystem::path& original);
  // The chart row selected now, -1 for none.
  int selectedRow() const;
  void selectRow(int row);
  RepairBar* repairBar() const { return repairBar_; }
  QWidget* progressView() const;
  QProgressBar* progressIndicator() const;
  QPushButton* repairButton(size_t index) const;
  // The Repair menu: the plan, then every single treatment.
  QMenu* repairMenu() const { return repairMenu_; }
  const QTimer& progressTimer() const { return progressTimer_; }
  // The deep check of the file shown, read on a worker thread after its diagnosis.
  DeepPass* deepPass() const { return deepPass_; }

signals:
  // The window has entered (true) or left (false) the repairing state.
  void treatingChanged(bool treating);

private:
  class RepairRelay;

  QWidget* makeHeader();
  QWidget* makeBody();
  QWidget* makeFooter();
  void makeMenus();
  void makeFolderDock();
  void chooseReportDestination();
  // The folder for Repair All's copies, then the repairs.
  void chooseCopiesFolder();
  void fillRepairMenu();
  // Asks where the copy goes, then repairs with TREATMENT.
  void chooseDestinationFor(const std::shared_ptr<const Treatment>& treatment);
  void startRepair(const std::shared_ptr<const Treatment>& treatment, const std::filesystem::path& destination);
  void showPartialFilesLeft(const std::filesystem::path& destination,
                            const std::vector<std::filesystem::path>& left);
  // The clinic's repair has ended: finish it, alert its error.
  void repairDidEnd();
  // The row to select after the chart was reloaded from the clinic.
  void chooseRow(const std::filesystem::path& previousPatient, const Chart& previousChart, int previousRow);
  void showChunkMap();
  // The comparison of the file shown with ORIGINAL.
  void openComparison(const RepairComparisonDialog::Side& original);
  // Starts the deep check of the patient just diagnosed (a file with a doctor).
  void startDeepPass();
  // The deep check of FILE has ended: its rows join the chart if FILE is still the patient.
  std::string withPolicyVerdicts(const std::string& page) const;
  void deepPassDidEnd(const std::filesystem::path& file, DeepCheckResult result);

  Clinic clinic_;
  std::unique_ptr<ClinicDialogs> dialogs_;

  PatientHeader* header_ = nullptr;
  QAction* openAction_ = nullptr;
  QAction* openFolderAction_ = nullptr;
  FolderView* folderView_ = nullptr;
  std::shared_ptr<const PolicySet> policies_;
  QDockWidget* folderDock_ = nullptr;
  QListView* chartTable_ = nullptr;
  ChartModel* chartModel_ = nullptr;
  QTextBrowser* entryDetails_ = nullptr;
  ChunkMapView* chunkMap_ = nullptr;
  EntryInspector* inspector_ = nullptr;
  RecentFiles* recentFiles_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QPushButton* compareButton_ = nullptr;
  std::filesystem::path shownPatient_;
  // The file a repair read, its chart and audio, and the copy it wrote.
  struct RepairedFrom {
    std::filesystem::path original;
    Chart chart;
    AudioFacts audio;
    std::filesystem::path copy;
    std::string audioMD5;  // empty until the deep check has read it
  };
  std::optional<RepairedFrom> repairedFrom_;
  RepairBar* repairBar_ = nullptr;
  QMenu* repairMenu_ = nullptr;
  QTimer progressTimer_;
  DeepPass* deepPass_ = nullptr;
  // Set while the deep check's rows join the chart: the waveform stays.
  bool joiningDeepCheck_ = false;

  // The clinic's repair reports its end here; the destructor lets a running
  // repair end before this goes.
  std::unique_ptr<RepairRelay> relay_;
};

}  // namespace auscult
