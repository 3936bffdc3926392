#pragma once

#include "doctors/ChunkFieldReader.h"
#include "doctors/MetadataFacts.h"

namespace auscult {

class ChartEntry;

// A RIFF LIST chunk: a 4-byte list type, then sub-chunks (a 4-byte ID, a
// 32-bit little-endian size, the data and a pad byte after data of odd
// length). Two list types are decoded:
//   INFO  one text per sub-chunk, each standard ID named (IART, INAM, ...);
//   adtl  the labels (labl), notes (note) and labelled texts (ltxt: a region
//         of the cue point with the same ID) of the cue points, kept in the
//         facts for the marker list.
// Other list types show their sub-chunks' IDs and sizes.
class RIFFListRows {
public:
  // The most of one sub-chunk's text read.
  static constexpr uint64_t kMostTextBytes = 65536;

  static void addRows(ChartEntry& entry, ChunkFieldReader& fields, MetadataFacts& facts);
};

}  // namespace auscult
