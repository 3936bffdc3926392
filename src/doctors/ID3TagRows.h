#pragma once

#include <cstdint>
#include <vector>

namespace auscult {

class ChartEntry;

// An ID3v2 tag held in a chunk ("id3 " or "ID3 " in WAVE, "ID3 " in AIFF),
// read by TagLib's ID3v2 parser: the version, the header's flags, the size
// the tag declares against the chunk's, then one row per frame (text frames
// decoded, others named with their size). A tag TagLib cannot read, or one
// that declares more bytes than the chunk holds, is flagged (level Warning).
class ID3TagRows {
public:
  // The most of a chunk read as a tag: pictures make tags of megabytes.
  static constexpr uint64_t kMostBytesRead = 16 * 1024 * 1024;

  // BYTES are the chunk's first bytes, CHUNK_LENGTH its whole length.
  static void addRows(ChartEntry& entry, const std::vector<uint8_t>& bytes, uint64_t chunkLength);
};

}  // namespace auscult
