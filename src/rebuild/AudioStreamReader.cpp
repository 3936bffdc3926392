/*
 * Serves the next stage bytes of the audio file by offset, and refuses to start without a file
 * because the read uses the pointer unchecked.
 */
#include "rebuild/AudioStreamReader.h"

#include "platform/QORLocalizedString.h"

namespace auscult {

bool AudioStreamReader::readSource(uint64_t offset, void* buffer, uint64_t count, QORError* error)
{
  return audioFile_->readBytes(offset, buffer, count, error);
}

bool AudioStreamReader::initialize(QORAudioProcessor*, QORError* error)
{
  if (audioFile_ == nullptr) {
    report(error, QORError(QORLocalizedFormat("QORAudioStream_error_notSet", identifier(), "audio file")));
    return false;
  }
  return true;
}

}  // namespace auscult
