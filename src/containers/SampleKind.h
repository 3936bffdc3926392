#pragma once

#include <cstdint>

namespace auscult {

// What the samples of an encoding are, where they are plain samples. WAVE's
// linear PCM is unsigned in one byte and signed in more.
enum class SampleKind : uint8_t {
  signedInteger,
  unsignedInteger,
  integerUnsignedInOneByte,
  floatingPoint,
  aLaw,
  muLaw,
  other
};

}  // namespace auscult
