#pragma once

#include "clinic/ExaminationBatch.h"
#include "policy/PolicySet.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;

namespace auscult {

class FolderModel;
class FolderRepair;
class RepairAllSummary;

// A folder's audio files, listed as workers check them: each file with its
// verdict, format, duration, size and first finding, sorted by any column,
// filtered by verdict and searched by name; a progress bar and a Cancel
// button while the check (or Repair All) runs, and the list saved as the
// command line's CSV report. Selecting a file, by mouse or keys, asks for
// its chart.
class FolderView : public QWidget {
  Q_OBJECT
public:
  explicit FolderView(QWidget* parent = nullptr);
  ~FolderView() override;  // cancels a running check and waits for its workers

  // Lists and checks FOLDER's audio files on WORKERS threads (0: one a
  // core), replacing the list; a check still running is cancelled first.
  void examineFolder(const std::filesystem::path& folder, unsigned workers = 0);
  // Takes no further file: those in hand are finished and listed.
  void cancel();
  bool running() const { return running_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Judges the files of the next check by POLICIES (none: by none), and
  // shows their results in the Policy column and the report.
  void setPolicies(std::shared_ptr<const PolicySet> policies);

  // Writes the list as the CSV report; false when the file cannot be written.
  bool saveReport(const std::filesystem::path& file) const;

  // Repairs every repairable file of the list into FOLDER at its path below
  // the folder checked, then shows the summary; false, with REASON, when
  // FOLDER cannot take the copies or a check or repair is running.
  bool repairAll(const std::filesystem::path& folder, std::string* reason = nullptr);
  bool repairing() const;
  // The summary of the last Repair All, while it is open.
  RepairAllSummary* repairSummary() const { return summary_; }

  // How a file or folder is shown in the file manager; tests replace it.
  using Reveal = std::function<void(const std::filesystem::path&)>;
  void setReveal(Reveal reveal) { reveal_ = std::move(reveal); }
  // The file on the list's current row, or an empty path.
  std::filesystem::path currentFile() const;

  FolderModel* model() const { return model_; }
  QTreeView* list() const { return list_; }
  QProgressBar* progressBar() const { return progressBar_; }
  QLabel* statusText() const { return statusText_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  QPushButton* saveReportButton() const { return saveReportButton_; }
  QPushButton* repairAllButton() const { return repairAllButton_; }
  QComboBox* verdictFilter() const { return verdictFilter_; }
  QLineEdit* searchBox() const { return searchBox_; }
  // The list's context menu and its actions.
  QMenu* contextMenu() const { return contextMenu_; }
  QAction* revealAction() const { return revealAction_; }
  QAction* copyPathAction() const { return copyPathAction_; }

signals:
  // A file of the list was selected.
  void fileSelected(const QString& path);
  // The Save Report button was pressed.
  void saveReportRequested();
  // The Repair All button was pressed: the window asks for the copies' folder.
  void repairAllRequested();
  // The check has ended, run to its end or cancelled.
  void finished();
  // Repair All has ended and its summary is open.
  void repairFinished();

private:
  // On the window's thread: lists the checks the workers have handed over
  // since the last time, all in one batch.
  void takeFinishedChecks();
  // On the window's thread, for the run numbered RUN; a later run's rows replace it.
  void runEnded(unsigned run);
  void showProgress(size_t found);
  // Joins the workers' thread of a run that has ended or been cancelled.
  void joinRun();
  void selectionChanged();
  // The filter or the search has changed: the rows are laid out anew and
  // the selected file, when still shown, stays selected.
  void filterChanged();
  void showStatus();
  void repairEnded();
  void updateButtons();
  // The progress bar in the accent colour while work runs, in the
  // platform's own when it is done.
  void showBarFinished(bool finished);

  FolderModel* model_ = nullptr;
  QTreeView* list_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* statusText_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* saveReportButton_ = nullptr;
  QPushButton* repairAllButton_ = nullptr;
  QComboBox* verdictFilter_ = nullptr;
  QLineEdit* searchBox_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QAction* revealAction_ = nullptr;
  QAction* copyPathAction_ = nullptr;
  FolderRepair* repair_ = nullptr;
  RepairAllSummary* summary_ = nullptr;
  QTimer* repairTimer_ = nullptr;
  Reveal reveal_;
  bool restoringSelection_ = false;
  // The check last selected, in the walk's order, kept while a filter hides
  // it so that it is selected again when shown; -1 for none.
  int selectedCheck_ = -1;
  bool cancelledCheck_ = false;

  std::filesystem::path folder_;
  std::unique_ptr<ExaminationBatch> batch_;
  std::shared_ptr<const PolicySet> policies_;
  std::thread thread_;
  // Checks handed over by the run's thread and not yet listed. The window
  // takes them on a timer, so the workers never wait for the list and the
  // list never waits for them, whatever the number of files.
  std::mutex finishedMutex_;
  std::vector<FileCheck> finished_;
  QTimer* listingTimer_ = nullptr;
  unsigned run_ = 0;
  bool running_ = false;
};

}  // namespace auscult
