#include "repair/AudioStreamWriter.h"

#include "platform/FileURL.h"
#include "platform/QORFileWriter.h"
#include "platform/QORLocalizedString.h"
#include "repair/AudioStreamReader.h"
#include "repair/PartialCopyFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>
#include <memory>
#include <random>
#include <unistd.h>

namespace auscult {
namespace {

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
  if (::posix_memalign(&memory, alignment, AudioStreamWriter::kBlockSize) != 0)
    return nullptr;
  return CopyBuffer(static_cast<uint8_t*>(memory));
}

std::string randomName()
{
  thread_local std::mt19937_64 generator(std::random_device{}());
  return fmt::format("{:016x}", generator());
}

}  // namespace

AudioStreamWriter::~AudioStreamWriter()
{
  if (!partialURL_.empty())
    ::unlink(partialURL_.c_str());
}

bool AudioStreamWriter::initialize(QORAudioProcessor* input, QORError* error)
{
  input_ = dynamic_cast<AudioStreamReader*>(input);
  if (input_ == nullptr) {
    report(error, QORError(QORLocalizedFormat("QORAudioStream_error_noInput", identifier())));
    return false;
  }
  if (destination_.empty()) {
    report(error, QORError(QORLocalizedFormat("QORAudioStream_error_notSet", identifier(), "destination")));
    return false;
  }
  return true;
}

bool AudioStreamWriter::render(QORError* error)
{
  outputFailure_ = OutputFailure::none;
  resultURL_.clear();
  if (!createPartialFile(error))
    return false;
  if (!writeCopy(error) || !moveIntoPlace(error)) {
    ::unlink(partialURL_.c_str());
    partialURL_.clear();
    return false;
  }
  resultURL_ = destination_;
  return true;
}

// ".<name>.<random>.auscult-partial" in the destination's folder, so that
// the final rename stays on one file system. It must not exist yet, so
// another program's file is never taken over.
bool AudioStreamWriter::createPartialFile(QORError* error)
{
  for (int attempt = 1;; ++attempt) {
    const std::filesystem::path candidate =
        PartialCopyFiles::folderOf(destination_) / PartialCopyFiles::nameFor(destination_, randomName());
    QORError cause;
    if (FileURL::createFile(candidate, &cause)) {
      partialURL_ = candidate;
      return true;
    }
    if (cause.osError() != EEXIST || attempt == kPartialNameAttempts) {
      report(error, cause);
      return failed(OutputFailure::creating);
    }
  }
}

// The copy block by block, the progress raised before each block to the
// share written before it; then the permissions, and the file on the disk.
bool AudioStreamWriter::writeCopy(QORError* error)
{
  const CopyBuffer buffer = allocateCopyBuffer();
  if (!buffer) {
    report(error, QORError(QORLocalizedFormat("TreatmentOperation_error_noMemory", input_->source()->path().string()),
                           ENOMEM));
    return false;
  }
  std::unique_ptr<QORFileWriter> file = QORFileWriter::open(partialURL_, error);
  if (!file)
    return failed(OutputFailure::creating);
  const uint64_t total = input_->length();
  for (uint64_t written = 0; written < total;) {
    const uint64_t count = std::min(kBlockSize, total - written);
    if (!input_->read(buffer.get(), count, error))
      return false;
    if (!file->writeBuffer(buffer.get(), count, error))
      return failed(OutputFailure::writing);
    if (operation_ != nullptr)
      operation_->setProgress(static_cast<float>(written) / static_cast<float>(total));
    written += count;
  }
  if (!file->flush(error))
    return failed(OutputFailure::writing);
  if (permissions_ && !file->setPermissions(*permissions_, error))
    return failed(OutputFailure::writing);
  // On the disk before the rename, so that a crash leaves either the old
  // destination or the complete copy, never a torn one.
  if (!file->synchronize(error) || !file->close(error))
    return failed(OutputFailure::writing);
  return true;
}

bool AudioStreamWriter::moveIntoPlace(QORError* error)
{
  if (!FileURL::moveTo(partialURL_, destination_, error))
    return failed(OutputFailure::moving);
  partialURL_.clear();
  // Makes the rename itself survive a crash. The copy is in place already
  // and cannot be taken back, so a folder that cannot be synchronised (some
  // file systems refuse) does not turn the repair into a failure.
  FileURL::synchronizeFolder(PartialCopyFiles::folderOf(destination_));
  return true;
}

bool AudioStreamWriter::failed(OutputFailure failure)
{
  outputFailure_ = failure;
  return false;
}

}  // namespace auscult
