#pragma once

#include "chart/AudioFacts.h"

#include <string>

namespace auscult {

// The audio's format in words, for people rather than scripts:
// "WAVE · 24-bit PCM · 48 kHz · 2 ch". Each part the file does not tell is
// left out; empty when no doctor recognised the file.
class FormatDescription {
public:
  static std::string of(const AudioFacts& facts);

  // The container's name as people know it ("AIFF-C", "Wave64").
  static std::string containerName(FileContainer container);
  // The samples: "16-bit PCM", "32-bit float", "µ-law", "IMA ADPCM"; empty when unknown.
  static std::string encodingName(const AudioFacts& facts);
  // "48 kHz", "44.1 kHz", "22.05 kHz".
  static std::string rateName(double rate);
};

}  // namespace auscult
