#include "clinic/ExaminationBatch.h"

#include "clinic/Clinic.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace auscult {
namespace {

// A worker's clinic window: keeps the alert and the size admission reports.
class BatchWindow : public SilentWindow {
public:
  void showAlert(const std::string& message) override { alert_ = message; }
  void showParticulars(const PatientParticulars& particulars) override
  {
    size_ = particulars.size;
    modified_ = particulars.modificationDate;
  }

  std::optional<std::string> takeAlert() { return std::exchange(alert_, std::nullopt); }
  uint64_t size() const { return size_; }
  std::optional<int64_t> modified() const
  {
    if (!modified_)
      return std::nullopt;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(modified_->time_since_epoch()).count();
  }

private:
  std::optional<std::string> alert_;
  uint64_t size_ = 0;
  std::optional<std::chrono::system_clock::time_point> modified_;
};

// One file in hand: what the walk found, and its check once done.
struct FileInHand {
  FolderEntry entry;
  FileCheck check;
  bool kept = true;
  bool done = false;
};

}  // namespace

// One run of the batch: the files in hand in walk order, the workers and
// what they share.
class ExaminationBatch::Run {
public:
  Run(ExaminationBatch& batch, FolderWalk& walk)
      : batch_(batch), walk_(walk), window_(kFilesInHandPerWorker * batch.workers_)
  {
  }

  void go(const Delivery& deliver, const std::function<void()>& beforeWaiting)
  {
    const size_t window = window_;
    std::vector<std::jthread> workers;
    for (unsigned i = 0; i < batch_.workers_; ++i)
      workers.emplace_back([this] { work(); });
    // Before the workers are joined, however the run ends.
    const EndOfRun end(*this);
    bool walked = false;
    for (;;) {
      std::unique_lock lock(mutex_);
      // Take files while there is room; the walk reads folders, so not under the lock.
      while (!walked && inHand_.size() < window) {
        lock.unlock();
        std::optional<FolderEntry> entry = batch_.cancelled_ ? std::nullopt : walk_.next();
        if (entry && batch_.selection_ && !batch_.selection_(*entry)) {
          lock.lock();
          continue;
        }
        lock.lock();
        if (!entry) {
          walked = true;
          break;
        }
        ++batch_.found_;
        inHand_.push_back(FileInHand{std::move(*entry), {}});
        waiting_.push_back(&inHand_.back());
        if (idleWorkers_ > 0)
          workToDo_.notify_one();
      }
      if (inHand_.empty())
        break;
      if (!inHand_.front().done && beforeWaiting) {
        lock.unlock();
        beforeWaiting();
        lock.lock();
      }
      finished_.wait(lock, [this] { return inHand_.front().done; });
      // Hand over every finished file at the head of the line.
      while (!inHand_.empty() && inHand_.front().done) {
        FileInHand file = std::move(inHand_.front());
        inHand_.pop_front();
        lock.unlock();
        if (file.kept)
          deliver(file.check);
        lock.lock();
      }
    }
  }

private:
  // Tells the workers that no more files come, once those in hand are taken.
  struct EndOfRun {
    Run& run;
    explicit EndOfRun(Run& r) : run(r) {}
    ~EndOfRun()
    {
      {
        std::lock_guard lock(run.mutex_);
        run.over_ = true;
      }
      run.workToDo_.notify_all();
    }
  };

  void work()
  {
    BatchWindow window;
    Clinic clinic(window);
    clinic.setTrialsEnabled(batch_.trialsEnabled_);
    for (;;) {
      FileInHand* file = nullptr;
      {
        std::unique_lock lock(mutex_);
        ++idleWorkers_;
        workToDo_.wait(lock, [this] { return over_ || !waiting_.empty(); });
        --idleWorkers_;
        if (waiting_.empty())
          return;
        file = waiting_.front();
        waiting_.pop_front();
      }
      examine(clinic, window, *file);
      bool handOver = false;
      {
        std::lock_guard lock(mutex_);
        file->done = true;
        handOver = readyToHandOver();
      }
      if (handOver)
        finished_.notify_one();
    }
  }

  // Whether to wake the hand-over: once half the files in hand are done
  // from the head of the line on, or when the head is done and no file waits
  // for a worker (they would run dry). Waking it for every file costs more
  // than the files themselves. Called under the lock.
  bool readyToHandOver() const
  {
    size_t done = 0;
    for (const FileInHand& file : inHand_) {
      if (!file.done)
        break;
      ++done;
    }
    return done > 0 && (done >= std::max<size_t>(1, window_ / 2) || waiting_.empty());
  }

  void examine(Clinic& clinic, BatchWindow& window, FileInHand& file)
  {
    const FolderEntry& entry = file.entry;
    if (entry.kind != FolderEntry::Kind::file) {
      // Reported when given or named as audio, or when a folder could not be listed.
      file.kept = entry.given || entry.kind == FolderEntry::Kind::unreadableFolder ||
                  AudioFileChoice::hasAudioExtension(entry.path);
      file.check = FileCheck::skippedFile(entry.path, entry.relative, entry.why);
      file.check.given = entry.given;
      return;
    }
    // A file given by name is diagnosed whatever it is called.
    if (!entry.given && !batch_.choice_.keeps(entry.path)) {
      file.kept = false;
      return;
    }
    clinic.admitPatient(entry.path);
    if (std::optional<std::string> alert = window.takeAlert()) {
      // Changed since the walk saw it (a file replaced by a pipe, say).
      file.check = FileCheck::skippedFile(entry.path, entry.relative, *alert);
      file.check.given = entry.given;
      return;
    }
    if (batch_.deepCheckEnabled_)
      clinic.checkAudio();
    file.check = FileCheck::of(clinic, window.size());
    file.check.modified = window.modified();
    file.check.relative = entry.relative;
    file.check.given = entry.given;
    if (batch_.inspection_)
      batch_.inspection_(clinic, file.check);
  }

  ExaminationBatch& batch_;
  FolderWalk& walk_;
  const size_t window_;  // files in hand at most
  std::mutex mutex_;
  std::condition_variable workToDo_;
  std::condition_variable finished_;
  std::deque<FileInHand> inHand_;     // in walk order; a deque keeps each file where it is
  std::deque<FileInHand*> waiting_;   // not yet taken by a worker
  unsigned idleWorkers_ = 0;
  bool over_ = false;
};

ExaminationBatch::ExaminationBatch(AudioFileChoice choice, unsigned workers)
    : choice_(choice), workers_(workers != 0 ? workers : std::max(1u, std::thread::hardware_concurrency()))
{
}

void ExaminationBatch::run(FolderWalk& walk, const Delivery& deliver, const std::function<void()>& beforeWaiting)
{
  Run(*this, walk).go(deliver, beforeWaiting);
}

}  // namespace auscult
