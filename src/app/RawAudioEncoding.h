#pragma once

#include "chart/AudioFacts.h"

#include <optional>

namespace auscult {

// The libsndfile format (SF_FORMAT_RAW with a subtype and a byte order) that
// decodes a file's audio bytes as they stand: PCM of 8 to 32 bits, 32- and
// 64-bit floats, A-law and µ-law, as the audio facts' sample kind and byte
// order tell.
struct RawAudioEncoding {
  int sndfileFormat = 0;
  int bytesPerSample = 0;

  // Nothing for an encoding libsndfile cannot read raw, or an unknown one.
  static std::optional<RawAudioEncoding> of(const AudioFacts& facts);
};

}  // namespace auscult
