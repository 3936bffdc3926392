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

// The kind with CODE in TABLE, looked up when the program is compiled.
template <size_t N>
consteval const ChunkKind& chunkKindWithCode(const ChunkKind (&table)[N], uint32_t code)
{
  for (size_t i = 0; i < N; ++i) {
    if (table[i].code == code)
      return table[i];
  }
  throw std::logic_error("no such chunk kind");
}

// The kind with ID in TABLE, looked up when the program is compiled:
//   static constexpr const ChunkKind& kFmt = chunkKindWithID(kWAVEChunkKinds, "fmt ");
// An ID the table lacks does not compile. Found by index: compilers that
// check pointers at run time will not compare a table's address in a
// constant expression.
template <size_t N>
consteval const ChunkKind& chunkKindWithID(const ChunkKind (&table)[N], const char (&id)[5])
{
  return chunkKindWithCode(table, fourCharCode(id));
}


}  // namespace auscult
