/*
 * Runs DeepCheck over one file on a worker thread and hands the result to the callback through a
 * queued call on this object's thread. Owner and worker share the cancel flag and the progress as
 * atomics, and a generation number tells a current result from a stale one.
 */
#include "app/DeepPass.h"

#include "platform/QORFileReader.h"

namespace auscult {

DeepPass::DeepPass(Finished finished, QObject* parent) : QObject(parent), finished_(std::move(finished)) {}

DeepPass::~DeepPass()
{
  cancel();
}

void DeepPass::cancel()
{
  if (cancel_)
    cancel_->store(true);
  // Blocks until the worker has ended: assigning to or destroying a joinable std::thread would
  // terminate the program.
  if (worker_.joinable())
    worker_.join();
  cancel_.reset();
  ++generation_;  // a result already on its way is dropped
  setRunning(false);
}

void DeepPass::start(const std::filesystem::path& file, const AudioFacts& facts)
{
  cancel();
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  progress_ = std::make_shared<std::atomic<float>>(0.0f);
  const int generation = generation_;
  setRunning(true);
  worker_ = std::thread([this, file, facts, cancel = cancel_, progress = progress_, generation] {
    DeepCheckResult result;
    if (const std::unique_ptr<QORFileReader> reader = QORFileReader::open(file))
      result = DeepCheck::run(*reader, facts, progress.get(), cancel.get());
    else
      result.readFailure = "the file could not be opened";
    if (cancel->load())
      return;
    QMetaObject::invokeMethod(
        this,
        [this, generation, file, result = std::move(result)]() mutable {
          // A result queued under generation 3 is dropped here once cancel() has made it 4.
          if (generation != generation_)
            return;
          if (worker_.joinable())
            worker_.join();
          // Cleared before the callback, which may therefore start another pass.
          cancel_.reset();
          setRunning(false);
          finished_(file, std::move(result));
        },
        Qt::QueuedConnection);
  });
}

void DeepPass::setRunning(bool running)
{
  if (running == running_)
    return;
  running_ = running;
  emit runningChanged(running);
}

}  // namespace auscult
