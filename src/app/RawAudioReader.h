#pragma once

#include "app/RawAudioEncoding.h"
#include "chart/ByteRange.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace auscult {

// The audio bytes of a file decoded by libsndfile as raw data of a known
// encoding, whatever the headers around them say: what the waveform draws
// and the playback plays.
class RawAudioReader {
public:
  // Opens the bytes AUDIO of FILE as ENCODING with CHANNELS channels at
  // RATE; failure() tells why when it could not.
  RawAudioReader(const std::filesystem::path& file, ByteRange audio, const RawAudioEncoding& encoding, int channels,
                 int rate);
  ~RawAudioReader();
  RawAudioReader(const RawAudioReader&) = delete;
  RawAudioReader& operator=(const RawAudioReader&) = delete;

  bool isOpen() const;
  // Empty when open; otherwise why not (the system's or libsndfile's words).
  const std::string& failure() const { return failure_; }
  uint64_t frames() const { return frames_; }
  int channels() const { return channels_; }
  bool seek(uint64_t frame);
  // Reads up to FRAMES frames of interleaved samples from -1 to 1 into
  // SAMPLES; the frames read, 0 at the end.
  uint64_t read(float* samples, uint64_t frames);

private:
  struct Window;
  struct Sound;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Sound> sound_;
  std::string failure_;
  uint64_t frames_ = 0;
  int channels_ = 0;
};

}  // namespace auscult
