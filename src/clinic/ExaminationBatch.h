#pragma once

#include "clinic/AudioFileChoice.h"
#include "clinic/FileCheck.h"
#include "platform/FolderWalk.h"

#include <atomic>
#include <cstddef>
#include <functional>

namespace auscult {

class Clinic;

// Diagnoses the files of a folder walk on worker threads, each worker with
// its own clinic, and hands the checks back in the walk's order as soon as
// each one and those before it are done. At most a small window of files is
// in hand at any time, whatever the number of files, so the first results
// come at once and memory stays flat.
class ExaminationBatch {
public:
  // Runs on the worker after a file's diagnosis, with the clinic that made
  // it: for what a front end wants from the chart itself (its JSON, say) or
  // a repair. It may change the check.
  using Inspection = std::function<void(Clinic& clinic, FileCheck& check)>;
  // Runs on the thread that called run(), for each entry the walk finds,
  // before anything else is done with it: false passes the entry over
  // unseen (another run's share, or a file checked before).
  using Selection = std::function<bool(const FolderEntry& entry)>;
  // Runs on the thread that called run(), once a file, in order.
  using Delivery = std::function<void(FileCheck& check)>;

  // Files in hand per worker: enough to keep every worker busy while one
  // slow file holds the head of the line.
  static constexpr size_t kFilesInHandPerWorker = 8;

  explicit ExaminationBatch(AudioFileChoice choice = AudioFileChoice(), unsigned workers = 0);

  // Whether diagnoses try their treatments (they do unless turned off).
  void setTrialsEnabled(bool enabled) { trialsEnabled_ = enabled; }
  // Whether each diagnosis is followed by a reading of the audio (the deep check).
  void setDeepCheckEnabled(bool enabled) { deepCheckEnabled_ = enabled; }
  void setInspection(Inspection inspection) { inspection_ = std::move(inspection); }
  void setSelection(Selection selection) { selection_ = std::move(selection); }
  unsigned workers() const { return workers_; }

  // Walks WALK to its end (or until cancel()) and delivers every file kept.
  // BEFORE_WAITING runs on the same thread whenever the next file is not
  // done yet: the moment to flush what the deliveries wrote.
  void run(FolderWalk& walk, const Delivery& deliver, const std::function<void()>& beforeWaiting = {});
  // Takes no further file; those in hand are finished and delivered. Safe
  // from any thread.
  void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

  // Files taken from the walk and selected so far (not all of them will be kept).
  size_t found() const { return found_; }

private:
  class Run;

  AudioFileChoice choice_;
  unsigned workers_;
  bool trialsEnabled_ = true;
  bool deepCheckEnabled_ = false;
  Inspection inspection_;
  Selection selection_;
  std::atomic<bool> cancelled_{false};
  std::atomic<size_t> found_{0};
};

}  // namespace auscult
