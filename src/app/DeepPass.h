#pragma once

#include "chart/AudioFacts.h"
#include "clinic/DeepCheck.h"

#include <QObject>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace auscult {

// The deep check of one file's audio on a worker thread: started after a
// diagnosis, cancelled by the next admission or a repair. Its result comes
// back on the window's thread.
class DeepPass : public QObject {
  Q_OBJECT
public:
  using Finished = std::function<void(const std::filesystem::path& file, DeepCheckResult result)>;

  explicit DeepPass(Finished finished, QObject* parent = nullptr);
  ~DeepPass() override;  // cancels and waits for the worker

  // Reads the audio of FILE that FACTS locate; a pass under way is cancelled first.
  void start(const std::filesystem::path& file, const AudioFacts& facts);
  // Stops the pass under way; its result never arrives.
  void cancel();

  bool running() const { return running_; }
  // The fraction read, 0 to 1.
  float progress() const { return progress_ ? progress_->load(std::memory_order_relaxed) : 0.0f; }

signals:
  void runningChanged(bool running);

private:
  void setRunning(bool running);

  Finished finished_;
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::shared_ptr<std::atomic<float>> progress_;
  int generation_ = 0;
  bool running_ = false;
};

}  // namespace auscult
