#pragma once

#include "chart/ByteRange.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace auscult {

// One field of a chunk as a decoder read it: its value and where the file
// holds it, so that the row made from it shows its bytes. A field the chunk
// ended before has no range.
template <typename Value>
struct MetadataField {
  Value value{};
  std::optional<ByteRange> range;
};

// A field of raw bytes: text, an identifier, a record.
using BytesField = MetadataField<std::vector<uint8_t>>;

}  // namespace auscult
