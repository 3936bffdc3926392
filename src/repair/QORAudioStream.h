#pragma once

#include "platform/QORError.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// One stage of an audio stream. The stream initializes its processors in the
// order the audio flows, each learning the processor before it; starting the
// stream runs the last one, which pulls what it needs from those before it.
class QORAudioProcessor {
public:
  virtual ~QORAudioProcessor() = default;
  QORAudioProcessor(const QORAudioProcessor&) = delete;
  QORAudioProcessor& operator=(const QORAudioProcessor&) = delete;

  const std::string& identifier() const { return identifier_; }

protected:
  explicit QORAudioProcessor(std::string identifier) : identifier_(std::move(identifier)) {}

private:
  friend class QORAudioStream;
  // Checks the settings and gets ready; INPUT is the processor before this
  // one, or null for the first.
  virtual bool initialize(QORAudioProcessor* input, QORError* error) = 0;
  // Runs the stage to its end; called on the last processor only.
  virtual bool render(QORError*) { return true; }
  virtual void stop() {}
  virtual void uninitialize() {}

  std::string identifier_;
};

// A chain of processors made from a stream description, a text resource with
// one processor a line, in the order the audio flows:
//
//   # comment
//   IDENTIFIER = KIND
//
// KIND is "fileReader" (AudioStreamReader) or "fileWriter"
// (AudioStreamWriter). Calls go initialize, start, stop, uninitialize; a
// failed initialize or start leaves nothing to stop or uninitialize.
class QORAudioStream {
public:
  static std::unique_ptr<QORAudioStream> withDescription(std::string_view description, QORError* error = nullptr);
  ~QORAudioStream();
  QORAudioStream(const QORAudioStream&) = delete;
  QORAudioStream& operator=(const QORAudioStream&) = delete;

  QORAudioProcessor* processorWithIdentifier(std::string_view identifier) const;
  // The processor IDENTIFIER when it is a PROCESSOR, else null.
  template <typename Processor>
  Processor* processorWithIdentifier(std::string_view identifier) const
  {
    return dynamic_cast<Processor*>(processorWithIdentifier(identifier));
  }

  bool initialize(QORError* error = nullptr);
  // Runs the stream to its end on the calling thread.
  bool start(QORError* error = nullptr);
  void stop();
  void uninitialize();

private:
  enum class State { created, initialized, started };
  QORAudioStream() = default;
  void uninitializeFirst(size_t count);

  std::vector<std::unique_ptr<QORAudioProcessor>> processors_;
  State state_ = State::created;
};

}  // namespace auscult
