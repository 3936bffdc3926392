#pragma once

#include <cstdint>

namespace auscult {

// The value of an IEEE 754 80-bit extended number given as its 10 bytes in
// big-endian order, as AIFF stores sample rates. Values a double can hold come
// out exactly; larger ones become infinity, tinier ones zero.
double QORDoubleFromExtended80(const uint8_t bytes[10]);

}  // namespace auscult
