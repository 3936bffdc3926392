#pragma once

#include "platform/CopyPlan.h"
#include "platform/QORError.h"
#include "rebuild/AudioFormat.h"
#include "rebuild/QORAudioFileReader.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace auscult {

// The file a rebuild makes of an audio file: frames of its audio in its
// format, with channel labels and chunks, laid out anew in its container
// (AudioContainerWriter) as a plan over the source's bytes. The audio's bytes
// are copied, never decoded, so every encoding comes out as it went in: a
// sample rate, channel count, bit depth or sample kind other than the
// format's is refused.
class AudioRebuild {
public:
  // The whole of SOURCE: its format, every label, chunk and frame.
  static AudioRebuild of(const QORAudioFileReader& source);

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
  // The frames to keep, from START for LENGTH frames.
  void setRange(double start, double length)
  {
    rangeStart_ = start;
    rangeLength_ = length;
  }

  // The rebuilt file as a plan over the bytes SOURCE reads; nothing when it
  // cannot be made (ERROR says why).
  std::optional<CopyPlan> planOver(const QORAudioFileReader& source, QORError* error = nullptr) const;

private:
  bool checkSettings(QORError* error) const;

  std::optional<AudioFormat> format_;
  double sampleRate_ = 0.0;
  uint32_t numberOfChannels_ = 0;
  uint32_t bitDepth_ = 0;
  bool floatingPoint_ = false;
  std::vector<ChannelLabel> labels_;
  AudioMetadata metadata_;
  double rangeStart_ = 0.0;
  double rangeLength_ = 0.0;
};

}  // namespace auscult
