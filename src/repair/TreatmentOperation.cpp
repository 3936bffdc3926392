#include "repair/TreatmentOperation.h"

#include "platform/EmbeddedResources.h"
#include "platform/FileURL.h"
#include "rebuild/QORAudioFileReader.h"
#include "rebuild/QORAudioStream.h"
#include "rebuild/AudioStreamReader.h"
#include "rebuild/AudioStreamWriter.h"
#include "platform/QORFileReader.h"
#include "platform/QORFileWriter.h"
#include "platform/QORLocalizedString.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fmt/format.h>
#include <numeric>
#include <random>
#include <system_error>
#include <unistd.h>

namespace auscult {
namespace {

constexpr uint64_t kCopyBlockSize = TreatmentOperation::kCopyBlockSize;
constexpr uint8_t kFillByte = 0x00;
// The hidden name keeps at most this many bytes of the destination's name, so
// that it stays within the 255-byte name limit of common file systems.
constexpr size_t kMaximumNameBytes = 200;
// The stream a rewrite runs, a resource of the binary.
constexpr const char* kStreamDescription = "TreatmentOperationStream";
// Random names practically never collide; retrying a few times makes even a
// stale file of an earlier run under the same name harmless.
constexpr int kPartialNameAttempts = 8;

struct FreeMemory {
  void operator()(uint8_t* memory) const { std::free(memory); }
};
using CopyBuffer = std::unique_ptr<uint8_t, FreeMemory>;

// One page-aligned block, so that the system can hand whole pages between
// its file cache and the buffer. Null when there is no memory.
CopyBuffer allocateCopyBuffer()
{
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const size_t alignment = pageSize > 0 ? static_cast<size_t>(pageSize) : 4096;
  void* memory = nullptr;
  if (::posix_memalign(&memory, alignment, kCopyBlockSize) != 0)
    return nullptr;
  return CopyBuffer(static_cast<uint8_t*>(memory));
}

std::filesystem::path folderOf(const std::filesystem::path& file)
{
  const std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// An error about the repaired copy. It names the destination the user chose,
// not the hidden file the copy is built in.
QORError copyError(const std::filesystem::path& destination, const char* key, const QORError& cause)
{
  if (cause.osError() != 0)
    return QORError::fromErrno(destination, key, cause.osError());
  return QORError::withReason(destination, key, cause.localizedDescription());
}

QORError pastEnd(const std::filesystem::path& source)
{
  return QORError::withReason(source, "QORError_read", QORLocalizedString("QORError_pastEnd"));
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

std::string randomName()
{
  thread_local std::mt19937_64 generator(std::random_device{}());
  return fmt::format("{:016x}", generator());
}

// The name of the hidden file a copy is built in, beside DESTINATION.
std::string hiddenName(const std::filesystem::path& destination)
{
  return "." + destination.filename().string().substr(0, kMaximumNameBytes) + "." + randomName() + ".auscult-partial";
}

// The hidden file the copy is built in. It lies in the destination's folder,
// so that the final rename stays on one file system and replaces the
// destination in one step. Removed unless it was moved into place.
class PartialFile {
public:
  PartialFile() = default;
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  ~PartialFile()
  {
    if (!path_.empty())
      ::unlink(path_.c_str());
  }

  // Creates ".<name>.<random>.auscult-partial" beside DESTINATION; it must
  // not exist yet, so another program's file is never taken over.
  bool create(const std::filesystem::path& destination, QORError& error)
  {
    for (int attempt = 1;; ++attempt) {
      const std::filesystem::path candidate = folderOf(destination) / hiddenName(destination);
      QORError cause;
      if (FileURL::createFile(candidate, &cause)) {
        path_ = candidate;
        return true;
      }
      if (cause.osError() != EEXIST || attempt == kPartialNameAttempts) {
        error = copyError(destination, "TreatmentOperation_error_createCopy", cause);
        return false;
      }
    }
  }

  // Takes over a file made elsewhere, to remove it unless it is moved into place.
  void adopt(const std::filesystem::path& path) { path_ = path; }
  const std::filesystem::path& path() const { return path_; }
  // The file was moved into place: nothing is left to remove.
  void release() { path_.clear(); }

private:
  std::filesystem::path path_;
};

// Builds the copy-and-patch form of a repair: the source's bytes, cut or
// zero-extended to the file length, then the patches in list order.
class CopyAndPatch {
public:
  CopyAndPatch(const std::filesystem::path& source, const std::filesystem::path& destination,
               std::filesystem::perms permissions, const Treatment& treatment, std::atomic<float>& progress)
      : source_(source), destination_(destination), permissions_(permissions), treatment_(treatment),
        progress_(progress)
  {
  }

  std::optional<QORError> run()
  {
    QORError error;
    if (!buildCopy(error))
      return error;  // the partial file is removed on the way out
    return std::nullopt;
  }

private:
  bool buildCopy(QORError& error)
  {
    buffer_ = allocateCopyBuffer();
    if (!buffer_) {
      error = QORError(QORLocalizedFormat("TreatmentOperation_error_noMemory", source_.string()), ENOMEM);
      return false;
    }
    std::unique_ptr<QORFileReader> file = QORFileReader::open(source_, &error);
    if (!file)
      return false;
    // A repair of several steps reads its plan over the source.
    std::unique_ptr<QORFileReader> planned;
    if (treatment_.copyPlan())
      planned = QORFileReader::overPlan(*file, *treatment_.copyPlan());
    QORFileReader* reader = planned ? planned.get() : file.get();
    // One sequential pass in large blocks: a read-ahead cache would only copy twice.
    reader->setCached(false);

    PartialFile partial;
    if (!partial.create(destination_, error))
      return false;
    QORError cause;
    std::unique_ptr<QORFileWriter> writer = QORFileWriter::open(partial.path(), &cause);
    if (!writer)
      return failedWriting(cause, error);

    const uint64_t fileLength = treatment_.fileLength();
    const uint64_t toCopy = fileLength != 0 ? std::min(fileLength, reader->length()) : reader->length();
    if (!copyBlocks(*reader, *writer, toCopy, error))
      return false;
    if (fileLength > toCopy && !appendZeros(*writer, toCopy, fileLength, error))
      return false;
    if (!writer->flush(&cause))
      return failedWriting(cause, error);
    if (!writePatches(*writer, error))
      return false;
    if (!writer->setPermissions(permissions_, &cause))
      return failedWriting(cause, error);
    // On the disk before the rename, so that a crash leaves either the old
    // destination or the complete copy, never a torn one.
    if (!writer->synchronize(&cause) || !writer->close(&cause))
      return failedWriting(cause, error);
    writer.reset();

    if (!FileURL::moveTo(partial.path(), destination_, &error))
      return false;
    partial.release();
    // Makes the rename itself survive a crash. The copy is in place already
    // and cannot be taken back, so a folder that cannot be synchronised (some
    // file systems refuse) does not turn the repair into a failure.
    FileURL::synchronizeFolder(folderOf(destination_));
    return true;
  }

  // Copies the first COUNT bytes of the source block by block, raising the
  // progress after each block to the share copied before it.
  bool copyBlocks(QORFileReader& reader, QORFileWriter& writer, uint64_t count, QORError& error)
  {
    uint64_t copied = 0;
    while (copied < count) {
      uint64_t got = std::min(kCopyBlockSize, count - copied);
      if (!reader.getBuffer(buffer_.get(), got, &error))
        return false;
      // Nothing came although the length said more was there: the source
      // shrank while it was copied.
      if (got == 0) {
        error = pastEnd(source_);
        return false;
      }
      QORError cause;
      if (!writer.writeBuffer(buffer_.get(), got, &cause))
        return failedWriting(cause, error);
      progress_.store(static_cast<float>(copied) / static_cast<float>(count), std::memory_order_relaxed);
      copied += got;
    }
    return true;
  }

  // Appends fill bytes from LENGTH up to FILE_LENGTH through the copy buffer.
  bool appendZeros(QORFileWriter& writer, uint64_t length, uint64_t fileLength, QORError& error)
  {
    std::memset(buffer_.get(), kFillByte, kCopyBlockSize);
    while (length < fileLength) {
      const uint64_t count = std::min(kCopyBlockSize, fileLength - length);
      QORError cause;
      if (!writer.writeBuffer(buffer_.get(), count, &cause))
        return failedWriting(cause, error);
      length += count;
    }
    return true;
  }

  // In list order, so that where two patches overlap the later one wins.
  bool writePatches(QORFileWriter& writer, QORError& error)
  {
    for (const std::shared_ptr<DataTreatment>& patch : treatment_.dataTreatments()) {
      // A resource patch addresses no byte of the file.
      if (patch == nullptr || dynamic_cast<const ResourceTreatment*>(patch.get()) != nullptr)
        continue;
      QORError cause;
      if (!writer.setPosition(patch->position(), &cause) || !writer.writeData(patch->data(), &cause))
        return failedWriting(cause, error);
    }
    return true;
  }

  bool failedWriting(const QORError& cause, QORError& error)
  {
    error = copyError(destination_, "TreatmentOperation_error_writeCopy", cause);
    return false;
  }

  const std::filesystem::path& source_;
  const std::filesystem::path& destination_;
  const std::filesystem::perms permissions_;
  const Treatment& treatment_;
  std::atomic<float>& progress_;
  CopyBuffer buffer_;
};

// Keeps the writer stage's progress in the operation's progress.
class StreamProgress : public QOROperationProgress {
public:
  explicit StreamProgress(std::atomic<float>& progress) : progress_(progress) {}
  void setProgress(float fraction) override { progress_.store(fraction, std::memory_order_relaxed); }

private:
  std::atomic<float>& progress_;
};

// Builds the rewrite form of a repair: the source's chunks and audio written
// anew through the audio stream, in the same container and encoding, into a
// hidden file beside the destination, which then replaces the destination in
// one rename. The audio's bytes are copied, never decoded.
class RebuildCopy {
public:
  RebuildCopy(const std::filesystem::path& source, const std::filesystem::path& destination,
              std::filesystem::perms permissions, std::atomic<float>& progress)
      : source_(source), destination_(destination), permissions_(permissions), progress_(progress)
  {
  }

  std::optional<QORError> run()
  {
    QORError error;
    if (!rebuild(error))
      return error;  // the writer's file is removed on the way out
    return std::nullopt;
  }

private:
  bool rebuild(QORError& error)
  {
    QORError cause;
    const std::optional<std::string> description = bundleResource("streams", kStreamDescription, "stream");
    if (!description)
      return rebuildFailed(QORError(QORLocalizedFormat("TreatmentOperation_error_noStream", kStreamDescription)), error);
    std::unique_ptr<QORAudioStream> stream = QORAudioStream::withDescription(*description, &cause);
    if (!stream)
      return rebuildFailed(cause, error);
    // Its errors name the source and say what cannot be known of it.
    std::shared_ptr<QORAudioFileReader> audioFile = QORAudioFileReader::open(source_, &error);
    if (!audioFile)
      return false;
    auto* reader = stream->processorWithIdentifier<AudioStreamReader>("reader");
    auto* writer = stream->processorWithIdentifier<AudioStreamWriter>("writer");
    if (reader == nullptr || writer == nullptr)
      return rebuildFailed(QORError(QORLocalizedFormat("TreatmentOperation_error_noStream", kStreamDescription)), error);
    reader->setAudioFile(audioFile);
    setUpWriter(*writer, *audioFile);

    if (!stream->initialize(&cause))
      return rebuildFailed(cause, error);
    if (!stream->start(&cause))
      return failedStream(*writer, cause, error);
    PartialFile result;
    result.adopt(writer->resultURL());
    stream->stop();
    stream->uninitialize();

    if (!FileURL::moveTo(result.path(), destination_, &error))
      return false;
    result.release();
    // As for a copy: the rebuilt file is in place, a folder that cannot be
    // synchronised does not undo the repair.
    FileURL::synchronizeFolder(folderOf(destination_));
    return true;
  }

  // The new file lies in the destination's folder, so that the final move is
  // one rename on one file system.
  void setUpWriter(AudioStreamWriter& writer, const QORAudioFileReader& audioFile)
  {
    writer.setOperation(&progress_);
    writer.setBaseDirectory(folderOf(destination_));
    writer.setBaseFilename(hiddenName(destination_));
    writer.setPermissions(permissions_);
    writer.setFormat(audioFile.format());
    writer.setSampleRate(audioFile.sampleRate());
    writer.setNumberOfChannels(audioFile.numberOfChannels());
    writer.setBitDepth(audioFile.bitDepth());
    writer.setFloatingPoint(audioFile.isFloatingPoint());
    std::vector<size_t> indexes(audioFile.labels().size());
    std::iota(indexes.begin(), indexes.end(), size_t(0));
    writer.insertLabels(audioFile.labels(), indexes);
    for (const auto& [key, item] : audioFile.metadata())
      writer.metadata()[key] = item;
    writer.setRange(0.0, audioFile.length());
  }

  bool failedStream(const AudioStreamWriter& writer, const QORError& cause, QORError& error)
  {
    switch (writer.outputFailure()) {
    case AudioStreamWriter::OutputFailure::creating:
      error = copyError(destination_, "TreatmentOperation_error_createCopy", cause);
      return false;
    case AudioStreamWriter::OutputFailure::writing:
      error = copyError(destination_, "TreatmentOperation_error_writeCopy", cause);
      return false;
    case AudioStreamWriter::OutputFailure::none: break;
    }
    return rebuildFailed(cause, error);
  }

  bool rebuildFailed(const QORError& cause, QORError& error)
  {
    error = QORError(QORLocalizedFormat("TreatmentOperation_error_rebuild", source_.string(), destination_.string(),
                                        cause.localizedDescription()),
                     cause.osError());
    return false;
  }

  const std::filesystem::path& source_;
  const std::filesystem::path& destination_;
  const std::filesystem::perms permissions_;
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
  const std::filesystem::perms permissions = permissionsOfCopy(sourceURL_, destinationURL_);
  if (treatment_->rewrite())
    return RebuildCopy(sourceURL_, destinationURL_, permissions, progress_).run();
  return CopyAndPatch(sourceURL_, destinationURL_, permissions, *treatment_, progress_).run();
}

}  // namespace auscult
