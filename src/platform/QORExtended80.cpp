#include "platform/QORExtended80.h"

#include <cmath>
#include <limits>

namespace auscult {

double QORDoubleFromExtended80(const uint8_t bytes[10])
{
  // Byte 0-1: sign bit and 15-bit biased exponent; bytes 2-9: the 64-bit
  // significand with its integer bit stored explicitly.
  const bool negative = (bytes[0] & 0x80) != 0;
  const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
  uint64_t significand = 0;
  for (int i = 2; i < 10; ++i)
    significand = significand << 8 | bytes[i];

  double value = 0.0;
  if (exponent == 0x7FFF) {
    const bool fractionIsZero = (significand & 0x7FFFFFFFFFFFFFFFull) == 0;
    value = fractionIsZero ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  } else if (significand != 0) {
    // value = significand * 2^(exponent - 16383 - 63); a zero exponent marks
    // a denormal, whose scale is that of exponent 1.
    const int scale = (exponent == 0 ? 1 : exponent) - 16383 - 63;
    value = std::ldexp(static_cast<double>(significand), scale);
  }
  return negative ? -value : value;
}

}  // namespace auscult
