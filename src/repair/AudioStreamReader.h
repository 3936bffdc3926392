#pragma once

#include "platform/CopyPlan.h"
#include "platform/QORFileReader.h"
#include "repair/QORAudioStream.h"

#include <memory>
#include <optional>

namespace auscult {

// The stream's reader stage: reads the copy a plan makes of the source, from
// its first byte to its last, for the stage after it. The source is only
// read, in one sequential pass without a read-ahead cache.
class AudioStreamReader : public QORAudioProcessor {
public:
  explicit AudioStreamReader(std::string identifier) : QORAudioProcessor(std::move(identifier)) {}

  void setSource(std::shared_ptr<QORFileReader> source) { source_ = std::move(source); }
  const std::shared_ptr<QORFileReader>& source() const { return source_; }
  // The copy, as a plan over the source's bytes.
  void setPlan(CopyPlan plan) { plan_ = std::move(plan); }

  // The length of the copy; 0 until the stream is initialized.
  uint64_t length() const { return copy_ ? copy_->length() : 0; }
  // The next COUNT bytes of the copy into BUFFER. Fails past the end of the
  // copy, and when the source ends before the bytes the plan takes from it.
  bool read(void* buffer, uint64_t count, QORError* error);

private:
  bool initialize(QORAudioProcessor* input, QORError* error) override;
  void uninitialize() override { copy_.reset(); }

  std::shared_ptr<QORFileReader> source_;
  std::optional<CopyPlan> plan_;
  std::unique_ptr<QORFileReader> copy_;  // the plan read over the source
};

}  // namespace auscult
