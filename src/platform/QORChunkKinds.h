#pragma once

#include "platform/QORAudioFormat.h"

#include <cstdint>
#include <limits>

namespace auscult {

// The sizes a chunk kind may have in a container, both ends inclusive. A
// rebuilt file cuts a longer chunk to the maximum and makes up a shorter one
// with zero bytes to the minimum, so that each kind can be read as itself.
struct QORChunkSizeLimits {
  static constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();
  uint64_t minimum = 0;
  uint64_t maximum = kUnbounded;
};

namespace QORChunkKinds {

// The limits of the chunk named IDENTIFIER in CONTAINER; none for a kind
// without fixed sizes.
QORChunkSizeLimits sizeLimits(QORAudioContainer container, const QORChunkIdentifier& identifier);

// The code of a Wave64 GUID: its first four bytes when the other twelve are
// those of the standard chunk GUIDs (or of the private ones), else 0.
uint32_t codeOfWave64GUID(const std::array<uint8_t, 16>& guid);

}  // namespace QORChunkKinds
}  // namespace auscult
