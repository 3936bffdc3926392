#pragma once

#include "containers/ContainerHeaders.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace auscult::rf64 {

// The ds64 chunk of an RF64 or BW64 file, the first chunk at offset 12. Its
// payload, every integer little-endian, offsets from its first data byte:
//
//   offset  size  field
//      0      8   RIFF size: the file's length less 8
//      8      8   data size
//     16      8   sample count (frames in RF64; a dummy in BW64)
//     24      4   table length N, when the chunk holds more than 24 bytes
//     28   12×N   table: a chunk ID (4, as it stands in a chunk header) and its size (8)
//
// This is the one place that reads and writes it.
struct DS64Entry {
  uint32_t code = 0;  // the first character in the most significant byte
  uint64_t size = 0;

  bool operator==(const DS64Entry&) const = default;
};

struct DS64 {
  uint64_t riffSize = 0;
  uint64_t dataSize = 0;
  uint64_t sampleCount = 0;
  // The table length, where the chunk holds its four bytes.
  std::optional<uint32_t> tableLength;
  // The entries the bytes decoded hold, in order, at most the number asked for.
  std::vector<DS64Entry> table;
  // Whether the chunk holds its whole table (or has none): only then does a
  // reader that trusts the chunk take its sizes.
  bool tableHeld = false;
  // Where the table ends in the payload: the slack a writer left starts there.
  uint64_t tableEnd = kFixedSize;

  // The ds64 of a chunk of CHUNK_LENGTH bytes (as far as the file holds it)
  // whose first bytes are PAYLOAD; at most MOST_ENTRIES table entries are
  // decoded. Nothing when the chunk is too short for the three sizes.
  static std::optional<DS64> decode(std::span<const uint8_t> payload, uint64_t chunkLength,
                                    uint64_t mostEntries = std::numeric_limits<uint64_t>::max());

  // The payload of LENGTH bytes (no fewer than the fields and table need):
  // the fields, the table length and the table, then zeros.
  std::vector<uint8_t> encode(uint64_t length = 0) const;
};

}  // namespace auscult::rf64
