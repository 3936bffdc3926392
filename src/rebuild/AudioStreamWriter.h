#pragma once

#include "rebuild/AudioContainerWriter.h"
#include "rebuild/AudioFormat.h"
#include "rebuild/QORAudioStream.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace auscult {

// What a stream tells the operation that runs it: the share done, 0 to 1.
// Called on the thread that runs the stream.
class QOROperationProgress {
public:
  virtual ~QOROperationProgress() = default;
  virtual void setProgress(float fraction) = 0;
};

// The stream's writer stage: writes a new file of the format's container
// and encoding in the base directory, named by the base filename and the
// container's extension. The format chunk comes from the settings, a
// channel layout from the labels where the metadata hold none, every other
// chunk from the metadata in key order, and the audio from the reader stage
// before it, copied byte for byte and never decoded, so every encoding comes
// out as it went in. The writer cannot convert: a sample rate, channel count,
// bit depth or sample kind other than the format's fails to initialize.
class AudioStreamWriter : public QORAudioProcessor {
public:
  explicit AudioStreamWriter(std::string identifier) : QORAudioProcessor(std::move(identifier)) {}
  ~AudioStreamWriter() override;  // removes a file it did not finish

  void setOperation(QOROperationProgress* operation) { operation_ = operation; }  // not owned
  void setBaseDirectory(std::filesystem::path directory) { baseDirectory_ = std::move(directory); }
  void setBaseFilename(std::string filename) { baseFilename_ = std::move(filename); }
  // The new file's read, write and execute bits once it is complete; until
  // then, and when none are set, only its owner may read or write it.
  void setPermissions(std::filesystem::perms permissions) { permissions_ = permissions; }
  void setFormat(AudioFormat format) { format_ = std::move(format); }
  void setSampleRate(double sampleRate) { sampleRate_ = sampleRate; }
  void setNumberOfChannels(uint32_t channels) { numberOfChannels_ = channels; }
  void setBitDepth(uint32_t bitDepth) { bitDepth_ = bitDepth; }
  void setFloatingPoint(bool floatingPoint) { floatingPoint_ = floatingPoint; }
  const std::vector<ChannelLabel>& labels() const { return labels_; }
  // Inserts LABELS[i] at INDEXES[i], in order, as each index stands once the
  // ones before it are in.
  void insertLabels(const std::vector<ChannelLabel>& labels, const std::vector<size_t>& indexes);
  AudioMetadata& metadata() { return metadata_; }
  // The frames to write, from START for LENGTH frames.
  void setRange(double start, double length)
  {
    rangeStart_ = start;
    rangeLength_ = length;
  }

  // The file written, once the stream has run to its end; the caller owns it.
  const std::filesystem::path& resultURL() const { return resultURL_; }
  // Where the last run failed on the new file, if it did.
  enum class OutputFailure : uint8_t { none, creating, writing };
  OutputFailure outputFailure() const { return outputFailure_; }

private:
  bool initialize(QORAudioProcessor* input, QORError* error) override;
  bool render(QORError* error) override;
  void uninitialize() override;
  bool checkSettings(QORError* error) const;
  bool writeFile(const std::filesystem::path& path, QORError* error);

  QOROperationProgress* operation_ = nullptr;
  std::filesystem::path baseDirectory_;
  std::string baseFilename_;
  std::optional<std::filesystem::perms> permissions_;
  std::optional<AudioFormat> format_;
  double sampleRate_ = 0.0;
  uint32_t numberOfChannels_ = 0;
  uint32_t bitDepth_ = 0;
  bool floatingPoint_ = false;
  std::vector<ChannelLabel> labels_;
  AudioMetadata metadata_;
  double rangeStart_ = 0.0;
  double rangeLength_ = 0.0;

  class AudioStreamReader* input_ = nullptr;
  std::optional<AudioContainerWriter> container_;
  std::filesystem::path partialURL_;  // created and not yet finished
  std::filesystem::path resultURL_;
  OutputFailure outputFailure_ = OutputFailure::none;
};

}  // namespace auscult
