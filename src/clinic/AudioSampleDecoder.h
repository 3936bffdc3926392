#pragma once

#include "chart/AudioFacts.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace auscult {

// Turns the bytes of uncompressed audio into samples on a scale of -1 to 1
// (float audio as it is, which may hold NaN or infinities): what the deep
// check needs to tell sound from silence. Only the encodings whose every
// sample is a fixed number of bytes: integer PCM, float, µ-law and A-law.
class AudioSampleDecoder {
public:
  enum class Kind : uint8_t { signedInteger, unsignedInteger, floatingPoint, muLaw, aLaw };

  // The decoder of the audio FACTS describe (their sample kind and byte
  // order), or nothing for compressed audio or a frame size that disagrees
  // with the channels.
  static std::optional<AudioSampleDecoder> of(const AudioFacts& facts);

  AudioSampleDecoder(Kind kind, uint32_t bytesPerSample, bool bigEndian, uint32_t channels);

  Kind kind() const { return kind_; }
  uint32_t bytesPerSample() const { return bytesPerSample_; }
  uint32_t channels() const { return channels_; }
  uint32_t frameBytes() const { return bytesPerSample_ * channels_; }
  bool isFloat() const { return kind_ == Kind::floatingPoint; }

  // The sample whose first byte is at BYTES.
  double sample(const uint8_t* bytes) const;

  // The squares of COUNT samples from BYTES summed, the finite ones only,
  // with how many were finite and where the first other one is: the
  // deep check's level measurement, with tight loops for the usual
  // encodings.
  struct Squares {
    double sum = 0;
    uint64_t finite = 0;
    std::optional<uint64_t> firstNonFinite;  // its index among the COUNT

    // Adds the sample at INDEX, or notes it when it is not a number.
    void add(double value, uint64_t index)
    {
      if (std::isfinite(value)) {
        sum += value * value;
        ++finite;
      } else if (!firstNonFinite) {
        firstNonFinite = index;
      }
    }
  };
  Squares squares(const uint8_t* bytes, uint64_t count) const;

private:
  uint64_t load(const uint8_t* bytes) const;

  Kind kind_;
  uint32_t bytesPerSample_;
  bool bigEndian_;
  uint32_t channels_;
  double scale_;  // 1 over full scale, for integers
};

}  // namespace auscult
