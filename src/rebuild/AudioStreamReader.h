#pragma once

#include "rebuild/QORAudioFileReader.h"
#include "rebuild/QORAudioStream.h"

#include <memory>

namespace auscult {

// The stream's reader stage: hands the stage after it the bytes of an audio
// file, its audio and its chunks, as the audio file reader found them.
class AudioStreamReader : public QORAudioProcessor {
public:
  explicit AudioStreamReader(std::string identifier) : QORAudioProcessor(std::move(identifier)) {}

  void setAudioFile(std::shared_ptr<QORAudioFileReader> audioFile) { audioFile_ = std::move(audioFile); }
  const std::shared_ptr<QORAudioFileReader>& audioFile() const { return audioFile_; }

  // COUNT bytes of the file from OFFSET.
  bool readSource(uint64_t offset, void* buffer, uint64_t count, QORError* error);

private:
  bool initialize(QORAudioProcessor* input, QORError* error) override;

  std::shared_ptr<QORAudioFileReader> audioFile_;
};

}  // namespace auscult
