#pragma once

#include "clinic/ExaminationBatch.h"
#include "policy/PolicySet.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;

namespace auscult {

class FolderModel;

// A folder's audio files, listed as workers check them: each file with its
// verdict's icon, format and first finding, a progress bar and a Cancel
// button while the check runs, and the list saved as the command line's CSV
// report. Selecting a file asks for its chart.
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

  FolderModel* model() const { return model_; }
  QTreeView* list() const { return list_; }
  QProgressBar* progressBar() const { return progressBar_; }
  QLabel* statusText() const { return statusText_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  QPushButton* saveReportButton() const { return saveReportButton_; }

signals:
  // A file of the list was selected.
  void fileSelected(const QString& path);
  // The Save Report button was pressed.
  void saveReportRequested();
  // The check has ended, run to its end or cancelled.
  void finished();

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

  FolderModel* model_ = nullptr;
  QTreeView* list_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* statusText_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* saveReportButton_ = nullptr;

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
