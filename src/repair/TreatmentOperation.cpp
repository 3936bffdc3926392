#include "repair/TreatmentOperation.h"

#include "platform/EmbeddedResources.h"
#include "platform/FileURL.h"
#include "platform/QORFileReader.h"
#include "platform/QORLocalizedString.h"
#include "repair/AudioStreamReader.h"
#include "repair/AudioStreamWriter.h"
#include "repair/QORAudioStream.h"
#include "repair/TreatmentCopyPlan.h"

#include <exception>
#include <system_error>

namespace auscult {
namespace {

// The stream every repair runs, a resource of the binary.
constexpr const char* kStreamDescription = "TreatmentOperationStream";

// An error about the repaired copy. It names the destination the user chose,
// not the hidden file the copy is built in.
QORError copyError(const std::filesystem::path& destination, const char* key, const QORError& cause)
{
  if (cause.osError() != 0)
    return QORError::fromErrno(destination, key, cause.osError());
  return QORError::withReason(destination, key, cause.localizedDescription());
}

// A new copy is as open as the source; one that replaces a file is open to
// no one that file or the source kept out.
std::filesystem::perms permissionsOfCopy(const std::filesystem::path& source, const std::filesystem::path& destination)
{
  using std::filesystem::perms;
  const perms kept = FileURL::permissions(source).value_or(perms::owner_read | perms::owner_write);
  const std::optional<perms> replaced = FileURL::permissions(destination);
  return replaced ? kept & *replaced : kept;
}

// Keeps the writer stage's progress in the operation's progress.
class StreamProgress : public QOROperationProgress {
public:
  explicit StreamProgress(std::atomic<float>& progress) : progress_(progress) {}
  void setProgress(float fraction) override { progress_.store(fraction, std::memory_order_relaxed); }

private:
  std::atomic<float>& progress_;
};

// Writes a treatment's copy: its plan over the source (TreatmentCopyPlan),
// carried out by the stream, whose reader stage reads the source through
// the plan and whose writer stage writes the copy beside the destination
// and renames it into place.
class CopyThroughStream {
public:
  CopyThroughStream(const std::filesystem::path& source, const std::filesystem::path& destination,
                    std::filesystem::perms permissions, const Treatment& treatment, std::atomic<float>& progress)
      : source_(source), destination_(destination), permissions_(permissions), treatment_(treatment),
        progress_(progress)
  {
  }

  std::optional<QORError> run()
  {
    QORError error;
    if (!write(error))
      return error;  // the writer stage removed what it had written
    return std::nullopt;
  }

private:
  bool write(QORError& error)
  {
    QORError cause;
    const std::optional<std::string> description = bundleResource("streams", kStreamDescription, "stream");
    if (!description)
      return streamMissing(error);
    std::unique_ptr<QORAudioStream> stream = QORAudioStream::withDescription(*description, &cause);
    if (!stream)
      return streamFailed(cause, error);
    auto* reader = stream->processorWithIdentifier<AudioStreamReader>("reader");
    auto* writer = stream->processorWithIdentifier<AudioStreamWriter>("writer");
    if (reader == nullptr || writer == nullptr)
      return streamMissing(error);

    // Opening and planning fail with errors that name the source and say
    // what cannot be known of it.
    std::shared_ptr<QORFileReader> source = QORFileReader::open(source_, &error);
    if (!source)
      return false;
    std::optional<CopyPlan> plan = TreatmentCopyPlan::of(treatment_, *source, &error);
    if (!plan)
      return false;
    reader->setSource(source);
    reader->setPlan(std::move(*plan));
    writer->setOperation(&progress_);
    writer->setDestination(destination_);
    writer->setPermissions(permissions_);

    if (!stream->initialize(&cause))
      return streamFailed(cause, error);
    if (!stream->start(&cause))
      return failedWriting(*writer, cause, error);
    stream->stop();
    stream->uninitialize();
    return true;
  }

  bool failedWriting(const AudioStreamWriter& writer, const QORError& cause, QORError& error)
  {
    switch (writer.outputFailure()) {
    case AudioStreamWriter::OutputFailure::creating:
      error = copyError(destination_, "TreatmentOperation_error_createCopy", cause);
      return false;
    case AudioStreamWriter::OutputFailure::writing:
      error = copyError(destination_, "TreatmentOperation_error_writeCopy", cause);
      return false;
    case AudioStreamWriter::OutputFailure::moving:
      error = cause;  // names both files and says why
      return false;
    case AudioStreamWriter::OutputFailure::none: break;
    }
    // A read of the source: its error names the source.
    return streamFailed(cause, error);
  }

  // A rebuild says which audio could not be rebuilt into which copy.
  bool streamFailed(const QORError& cause, QORError& error)
  {
    if (!treatment_.rewrite()) {
      error = cause;
      return false;
    }
    error = QORError(QORLocalizedFormat("TreatmentOperation_error_rebuild", source_.string(), destination_.string(),
                                        cause.localizedDescription()),
                     cause.osError());
    return false;
  }

  bool streamMissing(QORError& error)
  {
    return streamFailed(QORError(QORLocalizedFormat("TreatmentOperation_error_noStream", kStreamDescription)), error);
  }

  const std::filesystem::path& source_;
  const std::filesystem::path& destination_;
  const std::filesystem::perms permissions_;
  const Treatment& treatment_;
  StreamProgress progress_;
};

}  // namespace

TreatmentOperation::TreatmentOperation(std::filesystem::path sourceURL, std::filesystem::path destinationURL,
                                       std::shared_ptr<const Treatment> treatment)
    : sourceURL_(std::move(sourceURL)), destinationURL_(std::move(destinationURL)), treatment_(std::move(treatment))
{
}

TreatmentOperation::~TreatmentOperation()
{
  waitUntilFinished();
}

bool TreatmentOperation::changesNothing(const Treatment& treatment)
{
  return !treatment.rewrite() && !treatment.copyPlan() && treatment.countOfDataTreatments() == 0 &&
         treatment.fileLength() == 0;
}

void TreatmentOperation::start()
{
  if (!claimRun())
    return;
  try {
    worker_ = std::thread([this] { execute(); });
  } catch (const std::system_error& failure) {
    // No thread to run on: the repair ends here, reported like any failure.
    startOperation();
    error_ = QORError::fromErrno(sourceURL_, "TreatmentOperation_error_start", failure.code().value());
    finishOperation();
  }
}

void TreatmentOperation::run()
{
  if (claimRun())
    execute();
}

void TreatmentOperation::waitUntilFinished()
{
  // The worker cannot wait for itself; from its observer it is finishing anyway.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
    worker_.join();
}

bool TreatmentOperation::claimRun()
{
  return !claimed_.exchange(true);
}

void TreatmentOperation::execute()
{
  startOperation();
  std::optional<QORError> error;
  try {
    error = treat();
  } catch (const std::exception& failure) {
    // An exception must not end the process from a worker thread, nor skip
    // the finish; what was written has been removed while it unwound.
    error = QORError(QORLocalizedFormat("TreatmentOperation_error_unexpected", sourceURL_.string(), failure.what()));
  }
  error_ = std::move(error);
  finishOperation();
}

void TreatmentOperation::startOperation()
{
  executing_.store(true);
  if (observer_ != nullptr)
    observer_->treatmentOperationDidStart(*this);
}

void TreatmentOperation::finishOperation()
{
  executing_.store(false);
  finished_.store(true);
  if (observer_ != nullptr)
    observer_->treatmentOperationDidFinish(*this);
}

std::optional<QORError> TreatmentOperation::treat()
{
  if (treatment_ == nullptr || changesNothing(*treatment_))
    return std::nullopt;
  // The rename would put the copy in the place of the file under examination:
  // the user's original is never replaced.
  std::error_code ignored;
  if (std::filesystem::equivalent(sourceURL_, destinationURL_, ignored))
    return QORError(QORLocalizedFormat("TreatmentOperation_error_destinationIsSource", sourceURL_.string()));
  return CopyThroughStream(sourceURL_, destinationURL_, permissionsOfCopy(sourceURL_, destinationURL_), *treatment_,
                           progress_)
      .run();
}

}  // namespace auscult
