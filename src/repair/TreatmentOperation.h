#pragma once

#include "chart/Treatment.h"
#include "platform/QORError.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace auscult {

class TreatmentOperation;

// Learns when a repair starts and ends. Both calls arrive on the repair's
// worker thread; a window forwards them to its own thread.
class TreatmentObserver {
public:
  virtual ~TreatmentObserver() = default;
  virtual void treatmentOperationDidStart(TreatmentOperation& operation) = 0;
  virtual void treatmentOperationDidFinish(TreatmentOperation& operation) = 0;
};

// Writes the repaired copy of a file. Whatever the treatment (copied, cut or
// zero-extended and patched, rebuilt for a rewrite, or a plan of several
// steps) its copy is its plan over the source (TreatmentCopyPlan), which the
// stream "TreatmentOperationStream" carries out: the source read through the
// plan, the copy written into a hidden file beside the destination, which
// then replaces the destination in one rename. The source is only read; a
// failed repair leaves the destination as it was and no hidden file behind.
class TreatmentOperation {
public:
  TreatmentOperation(std::filesystem::path sourceURL, std::filesystem::path destinationURL,
                     std::shared_ptr<const Treatment> treatment);
  ~TreatmentOperation();  // waits for a running repair
  TreatmentOperation(const TreatmentOperation&) = delete;
  TreatmentOperation& operator=(const TreatmentOperation&) = delete;

  // Set before start() or run(); the observer must outlive the repair.
  void setObserver(TreatmentObserver* observer) { observer_ = observer; }

  // Runs the repair on a worker thread of its own. An operation runs once:
  // a second start() or run() does nothing.
  void start();
  // Runs the repair on the calling thread.
  void run();
  // Waits for the worker thread started by start(); returns at once when
  // called from the observer on that thread, or when nothing was started.
  void waitUntilFinished();

  bool isExecuting() const { return executing_.load(); }
  bool isFinished() const { return finished_.load(); }
  // The fraction of the copy done, 0 to 1; safe to read from any thread.
  float progress() const { return progress_.load(std::memory_order_relaxed); }
  // The error that ended the repair; read it once the repair has finished.
  const std::optional<QORError>& error() const { return error_; }

  const std::filesystem::path& sourceURL() const { return sourceURL_; }
  const std::filesystem::path& destinationURL() const { return destinationURL_; }
  const std::shared_ptr<const Treatment>& treatment() const { return treatment_; }

  // Whether TREATMENT leaves the file as it is (no rewrite, no patches, file
  // length 0); the operation then writes nothing and ends without error.
  static bool changesNothing(const Treatment& treatment);

private:
  // Whether this call may run the operation; false once it has been run.
  bool claimRun();
  // The whole life of the operation: start, work, finish.
  void execute();
  void startOperation();
  void finishOperation();
  // The work itself; the error when it failed.
  std::optional<QORError> treat();

  std::filesystem::path sourceURL_;
  std::filesystem::path destinationURL_;
  std::shared_ptr<const Treatment> treatment_;
  TreatmentObserver* observer_ = nullptr;  // not owned
  std::atomic<bool> claimed_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
  std::atomic<float> progress_{0.0f};
  std::optional<QORError> error_;
  std::thread worker_;
};

}  // namespace auscult
