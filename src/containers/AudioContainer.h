#pragma once

#include <cstdint>

namespace auscult {

// The chunk-based containers: RIFF WAVE, RIFX WAVE (the same chunks with
// every number big-endian), Sony Wave64, AIFF and AIFF-C (one chunk layout,
// two form types), Core Audio Format.
enum class AudioContainer : uint8_t { WAVE, Wave64, AIFF, AIFC, CAF, RIFX };

// "WAVE", "Wave64", "AIFF", "AIFF-C", "CAF", "RIFX".
constexpr const char* nameOfContainer(AudioContainer container)
{
  switch (container) {
  case AudioContainer::WAVE: return "WAVE";
  case AudioContainer::Wave64: return "Wave64";
  case AudioContainer::AIFF: return "AIFF";
  case AudioContainer::AIFC: return "AIFF-C";
  case AudioContainer::CAF: return "CAF";
  case AudioContainer::RIFX: return "RIFX";
  }
  return "";
}

// The file name extension of a new file of CONTAINER, without the dot.
constexpr const char* extensionOfContainer(AudioContainer container)
{
  switch (container) {
  case AudioContainer::WAVE:
  case AudioContainer::RIFX: return "wav";
  case AudioContainer::Wave64: return "w64";
  case AudioContainer::AIFF: return "aif";
  case AudioContainer::AIFC: return "aifc";
  case AudioContainer::CAF: return "caf";
  }
  return "";
}

}  // namespace auscult
