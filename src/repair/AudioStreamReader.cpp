#include "repair/AudioStreamReader.h"

#include "platform/QORLocalizedString.h"

namespace auscult {

bool AudioStreamReader::initialize(QORAudioProcessor*, QORError* error)
{
  if (source_ == nullptr) {
    report(error, QORError(QORLocalizedFormat("QORAudioStream_error_notSet", identifier(), "source")));
    return false;
  }
  if (!plan_) {
    report(error, QORError(QORLocalizedFormat("QORAudioStream_error_notSet", identifier(), "copy plan")));
    return false;
  }
  // Large blocks, read once each: a read-ahead cache would only copy twice.
  source_->setCached(false);
  copy_ = QORFileReader::overPlan(*source_, *plan_);
  copy_->setCached(false);
  return true;
}

bool AudioStreamReader::read(void* buffer, uint64_t count, QORError* error)
{
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    uint64_t got = count;
    if (!copy_->getBuffer(bytes, got, error))
      return false;
    // Nothing came although the plan said more was there: the source shrank
    // while it was copied.
    if (got == 0) {
      report(error, QORError::withReason(source_->path(), "QORError_read", QORLocalizedString("QORError_pastEnd")));
      return false;
    }
    bytes += got;
    count -= got;
  }
  return true;
}

}  // namespace auscult
