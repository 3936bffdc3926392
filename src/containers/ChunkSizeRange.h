#pragma once

#include <cstdint>
#include <limits>

namespace auscult {

// The data lengths a chunk kind allows, both ends inclusive. A rebuilt file
// cuts a longer chunk to the maximum and makes up a shorter one with zero
// bytes to the minimum, so that each kind can be read as itself.
struct ChunkSizeRange {
  static constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();

  uint64_t minimum = 0;
  uint64_t maximum = kUnbounded;

  static constexpr ChunkSizeRange unlimited() { return {0, kUnbounded}; }
  static constexpr ChunkSizeRange atLeast(uint64_t minimum) { return {minimum, kUnbounded}; }
  static constexpr ChunkSizeRange exactly(uint64_t size) { return {size, size}; }
  // A maximum below the minimum allows only the minimum.
  static constexpr ChunkSizeRange between(uint64_t minimum, uint64_t maximum)
  {
    return {minimum, maximum < minimum ? minimum : maximum};
  }

  constexpr bool hasMaximum() const { return maximum != kUnbounded; }
  constexpr bool allows(uint64_t length) const { return length >= minimum && length <= maximum; }

  bool operator==(const ChunkSizeRange&) const = default;
};

}  // namespace auscult
