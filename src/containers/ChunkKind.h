#pragma once

#include "containers/ChunkSizeRange.h"
#include "platform/FourCharCode.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace auscult {

// One kind of chunk a container knows: its ID, the name its length finding
// shows (an HTML fragment), whether a file may hold only one, the sizes it
// allows and the keys of its three texts.
struct ChunkKind {
  uint32_t code;
  std::string_view name;
  bool onceOnly;
  ChunkSizeRange sizes;
  std::string_view titleKey;
  std::string_view usageKey;
  std::string_view descriptionKey;
};

// The kind with CODE in TABLE, or null.
constexpr const ChunkKind* findChunkKind(std::span<const ChunkKind> table, uint32_t code)
{
  for (const ChunkKind& kind : table) {
    if (kind.code == code)
      return &kind;
  }
  return nullptr;
}

// The kind with ID in TABLE, looked up when the program is compiled:
//   static constexpr const ChunkKind& kFmt = chunkKindWithID(kWAVEChunkKinds, "fmt ");
// An ID the table lacks does not compile.
template <size_t N>
consteval const ChunkKind& chunkKindWithID(const ChunkKind (&table)[N], const char (&id)[5])
{
  const ChunkKind* kind = findChunkKind(table, fourCharCode(id));
  if (kind == nullptr)
    throw std::logic_error("no such chunk kind");
  return *kind;
}

}  // namespace auscult
