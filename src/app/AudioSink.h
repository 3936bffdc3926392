#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace auscult {

// Where the playback's samples go: the machine's audio output, or in the
// tests a buffer in memory. Samples are 32-bit floats from -1 to 1,
// interleaved by frame.
class AudioSink {
public:
  virtual ~AudioSink() = default;

  // Whether there is anywhere to play to; when not, why, in the user's words.
  virtual bool available() const = 0;
  virtual std::string unavailableReason() const { return {}; }
  // Prepares for sound of RATE frames a second with CHANNELS channels; false when it cannot.
  virtual bool start(int rate, int channels) = 0;
  // The frames it takes now without waiting.
  virtual uint64_t room() const = 0;
  virtual void write(const float* samples, uint64_t frames) = 0;
  // The frames written but not heard yet: the playhead stands that far back.
  virtual uint64_t buffered() const { return 0; }
  // Drops what has not been heard and stops.
  virtual void stop() = 0;

  // The machine's default audio output (unavailable where there is none, or
  // where the program was built without sound).
  static std::unique_ptr<AudioSink> systemOutput();
};

}  // namespace auscult
