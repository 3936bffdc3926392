#pragma once

#include "containers/Wave64GUID.h"

#include <cstdint>

namespace auscult {

// A chunk's name: a four-character code (first character in the most
// significant byte), and in Wave64 the chunk's 16-byte GUID as stored.
struct ChunkIdentifier {
  uint32_t code = 0;
  bool hasGUID = false;
  Wave64GUID guid{};

  bool operator==(const ChunkIdentifier&) const = default;
};

}  // namespace auscult
