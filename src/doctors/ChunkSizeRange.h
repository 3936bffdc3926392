#pragma once

#include <cstdint>

namespace auscult {

// The data lengths a chunk kind allows: from location to location + length,
// both inclusive. kNotFound in location means the kind has no limits (only
// the fit and pad checks run); in length it means there is no maximum.
struct ChunkSizeRange {
  static constexpr uint64_t kNotFound = 0x7FFFFFFFFFFFFFFF;

  uint64_t location = kNotFound;
  uint64_t length = 0;

  static constexpr ChunkSizeRange unlimited() { return {kNotFound, 0}; }
  static constexpr ChunkSizeRange atLeast(uint64_t minimum) { return {minimum, kNotFound}; }
  // A maximum below the minimum allows only the minimum.
  static constexpr ChunkSizeRange between(uint64_t minimum, uint64_t maximum)
  {
    return {minimum, maximum < minimum ? 0 : maximum - minimum};
  }

  bool operator==(const ChunkSizeRange&) const = default;
};

}  // namespace auscult
