#pragma once

#include <cstdint>

namespace auscult {

// A run of bytes in the file: where it starts and how many bytes it holds.
struct ByteRange {
  uint64_t start = 0;
  uint64_t length = 0;

  uint64_t end() const { return start + length; }
  bool contains(uint64_t offset) const { return offset >= start && offset - start < length; }

  bool operator==(const ByteRange&) const = default;
};

}  // namespace auscult
