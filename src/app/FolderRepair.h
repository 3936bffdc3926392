#pragma once

#include "clinic/BatchRepair.h"
#include "clinic/FileCheck.h"

#include <QObject>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace auscult {

// Repair All: every repairable file of a folder's list repaired into one
// folder, at its path below the folder checked, by the clinic's batch
// repair, one file after another on a worker thread. Each file is admitted
// afresh, so a file that changed since it was listed is judged as it is now.
// Cancel stops before the next file; the copy being written is finished.
class FolderRepair : public QObject {
  Q_OBJECT
public:
  // What became of the files: the checks of those tried, each with its copy
  // or why none was written, and the number left alone.
  struct Outcome {
    std::vector<FileCheck> repaired;
    std::vector<FileCheck> failed;
    size_t leftAlone = 0;
    size_t notReached = 0;  // repairable files Cancel left untried
    bool cancelled = false;
  };

  explicit FolderRepair(QObject* parent = nullptr);
  ~FolderRepair() override;  // cancels and waits for the worker

  // Repairs the repairable files of CHECKS into FOLDER, which the files
  // of ROOT must not be; false, with REASON, when it cannot be used.
  bool start(const std::vector<FileCheck>& checks, const std::filesystem::path& root,
             const std::filesystem::path& folder, std::string* reason);
  void cancel() { cancelled_ = true; }
  bool running() const { return running_; }
  // Files tried so far, of the repairable ones.
  size_t done() const { return done_; }
  size_t total() const { return total_; }
  const Outcome& outcome() const { return outcome_; }
  const std::filesystem::path& folder() const { return repairs_->folder(); }

signals:
  // On the window's thread, once the last file is done or the repair was cancelled.
  void finished();

private:
  void ended();

  std::unique_ptr<BatchRepair> repairs_;
  std::vector<FileCheck> todo_;
  Outcome outcome_;
  std::thread thread_;
  std::atomic<bool> cancelled_ = false;
  std::atomic<size_t> done_ = 0;
  size_t total_ = 0;
  bool running_ = false;
};

}  // namespace auscult
