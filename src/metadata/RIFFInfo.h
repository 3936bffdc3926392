#pragma once

#include "metadata/ChunkFieldReader.h"
#include "metadata/MetadataField.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace auscult {

// A RIFF LIST chunk: a 4-byte list type, then sub-chunks (a 4-byte ID, a
// 32-bit size in the container's byte order, the data and a pad byte after
// data of odd length). Two list types carry information about the file:
//   INFO  one text per sub-chunk (IART, INAM, ...);
//   adtl  the labels (labl) and notes (note) of the cue points: a 4-byte cue
//         ID, then text; and labelled texts (ltxt): a cue ID, a length in
//         frames, a purpose (a code), country, language, dialect and code
//         page (2 bytes each), then the text, a region of the cue point with
//         the same ID.
// The sub-chunks of other list types keep only their IDs and sizes.
struct RIFFInfo {
  // The most of one sub-chunk's text read.
  static constexpr uint64_t kMostTextBytes = 65536;
  static constexpr uint64_t kLabelTextOffset = 4;
  static constexpr uint64_t kRegionTextOffset = 20;

  enum class ItemKind { info, label, note, region, other };

  // One sub-chunk: its ID, declared size and data (read up to
  // kMostTextBytes); a label's, note's or region's cue ID, a region's length
  // and purpose, and where in the data their text starts.
  struct Item {
    ItemKind kind = ItemKind::other;
    uint32_t id = 0;
    uint32_t size = 0;
    BytesField data;
    uint32_t cue = 0;
    uint32_t regionLength = 0;
    uint32_t purpose = 0;
    uint64_t textOffset = 0;

    // The bytes of its text (all its data for INFO texts).
    std::vector<uint8_t> text() const;
  };

  MetadataField<uint32_t> listType;
  std::vector<Item> items;
  // The ID of the sub-chunk that is no sub-chunk or runs past the list,
  // where one ends the reading.
  std::optional<uint32_t> pastList;
  // The reading stopped at kMostRecordsShown sub-chunks with more to read.
  bool subChunksLeftOut = false;

  bool isInfo() const;
  bool isAssociatedData() const;

  static RIFFInfo decode(ChunkFieldReader& fields);
};

}  // namespace auscult
