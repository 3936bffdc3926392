#pragma once

#include "rebuild/AudioFormat.h"
#include "platform/QORError.h"
#include "platform/QORFileReader.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace auscult {

// Reads the structure of a chunk-based audio file (RIFF WAVE, Wave64, AIFF
// and AIFF-C, CAF) leniently: its format, channel labels, every other chunk
// (by reference to its bytes) and the byte range of its audio, clamped to the
// end of the file and to whole packets. It never reads past the end of the
// file. What it cannot know, such as the encoding of a file whose format
// chunk is too short to give it, makes open() fail with an error that says so.
class QORAudioFileReader {
public:
  static std::unique_ptr<QORAudioFileReader> open(const std::filesystem::path& path, QORError* error = nullptr);
  // Reads FILE, which the reader keeps.
  static std::unique_ptr<QORAudioFileReader> withFile(std::unique_ptr<QORFileReader> file,
                                                      QORError* error = nullptr);
  // Reads FILE, which must outlive the reader (a file open already, or a
  // copy that exists only as a plan).
  static std::unique_ptr<QORAudioFileReader> over(QORFileReader& file, QORError* error = nullptr);

  const std::filesystem::path& path() const { return file_->path(); }
  const AudioFormat& format() const { return format_; }
  double sampleRate() const { return properties_.sampleRate; }
  uint32_t numberOfChannels() const { return properties_.numberOfChannels; }
  uint32_t bitDepth() const { return properties_.bitDepth; }
  bool isFloatingPoint() const { return properties_.floatingPoint; }
  const std::vector<ChannelLabel>& labels() const { return labels_; }
  // Every chunk in file order, with the places of the format, labels and audio chunks.
  const AudioMetadata& metadata() const { return metadata_; }
  // The audio's length in sample frames; 0 when the encoding does not tell.
  double length() const { return static_cast<double>(frames_); }

  // The audio's bytes in the file: whole packets, all inside the file.
  uint64_t audioOffset() const { return audioOffset_; }
  uint64_t audioLength() const { return audioLength_; }

  // The bytes that hold the frames from START for LENGTH frames. A range from
  // the first frame to length() or beyond is the whole audio; a part of it
  // needs an encoding of fixed-size packets and packet boundaries.
  bool byteRangeOfFrames(double start, double length, uint64_t& offset, uint64_t& count,
                         QORError* error = nullptr) const;

private:
  class Parser;
  explicit QORAudioFileReader(std::unique_ptr<QORFileReader> file) : file_(std::move(file)) {}

  std::unique_ptr<QORFileReader> file_;
  AudioFormat format_;
  AudioFormatProperties properties_;
  std::vector<ChannelLabel> labels_;
  AudioMetadata metadata_;
  uint64_t audioOffset_ = 0;
  uint64_t audioLength_ = 0;
  uint64_t frames_ = 0;
};

}  // namespace auscult
