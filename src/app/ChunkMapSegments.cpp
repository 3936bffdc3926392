/*
 * Turns the file regions of chart rows into a list of segments in file order that do not overlap.
 * One pass over the sorted regions splits each into header, data and pad, while fillGap accounts
 * for the bytes between them, so the segments run from 0 to the file's length.
 */
#include "app/ChunkMapSegments.h"

#include <algorithm>

namespace auscult {
namespace {

using Content = ChunkMapSegment::Content;

// Fills [FROM, TO), which no row covers: audio where the facts put it,
// the file header before the first row, stray bytes elsewhere.
void fillGap(std::vector<ChunkMapSegment>& segments, uint64_t from, uint64_t to, bool beforeFirstRow,
             const AudioFacts& audio)
{
  const Content gap = beforeFirstRow ? Content::containerHeader : Content::stray;
  uint64_t at = from;
  if (audio.audioOffset && audio.audioLength) {
    // Clamping cuts the audio to this gap, and audio outside it shrinks to nothing. In a gap from
    // 0 to 100 with audio at 44 of length 1000, bytes 0 to 43 are header and 44 to 99 audio.
    const uint64_t audioStart = std::clamp(*audio.audioOffset, from, to);
    const uint64_t audioEnd = std::clamp(*audio.audioOffset + *audio.audioLength, audioStart, to);
    if (audioStart < audioEnd) {
      if (at < audioStart)
        segments.push_back({{at, audioStart - at}, gap, -1, 0});
      segments.push_back({{audioStart, audioEnd - audioStart}, Content::audio, -1, 0});
      at = audioEnd;
    }
  }
  // Once audio has been placed, at has moved past from, and what follows the audio is stray even
  // before the first row.
  if (at < to)
    segments.push_back({{at, to - at}, beforeFirstRow && at == from ? gap : Content::stray, -1, 0});
}

}  // namespace

std::vector<ChunkMapSegment> chunkMapSegments(const Chart& chart, uint64_t fileLength, const AudioFacts& audio)
{
  struct Located {
    FileRegion region;
    int row;
    uint32_t level;
  };
  std::vector<Located> rows;
  for (size_t i = 0; i < chart.size(); ++i) {
    if (const std::optional<FileRegion>& region = chart[i]->region(); region && region->length() > 0)
      rows.push_back({*region, static_cast<int>(i), chart[i]->level()});
  }
  // The sort is stable, so of two regions with the same start the earlier chart row gets the
  // bytes.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Located& a, const Located& b) { return a.region.start < b.region.start; });

  std::vector<ChunkMapSegment> segments;
  uint64_t at = 0;
  bool first = true;
  for (const Located& located : rows) {
    const FileRegion& region = located.region;
    // A region that overlaps the one before starts where that one ended.
    const uint64_t start = std::max(region.start, at);
    const uint64_t end = std::min(region.end(), fileLength);
    // A region already covered by earlier ones, or lying past the end of the file, gets no segment
    // and leaves first unchanged.
    if (start >= end)
      continue;
    if (at < start)
      fillGap(segments, at, start, first, audio);
    first = false;
    const uint64_t dataStart = region.start + region.headerLength;
    const uint64_t padStart = dataStart + region.dataLength;
    const struct {
      uint64_t from, to;
      Content content;
    } parts[] = {{region.start, dataStart, Content::chunkHeader},
                 {dataStart, padStart, Content::data},
                 {padStart, region.end(), Content::pad}};
    for (const auto& part : parts) {
      // Each part is clipped to what is left of the region, so an overlapped header may vanish
      // while its data remains.
      const uint64_t from = std::max(part.from, start);
      const uint64_t to = std::min(part.to, end);
      if (from < to)
        segments.push_back({{from, to - from}, part.content, located.row, located.level});
    }
    at = end;
  }
  // If no row was placed, first is still true and the whole file is treated as the gap before the
  // first row.
  if (at < fileLength)
    fillGap(segments, at, fileLength, first, audio);
  return segments;
}

}  // namespace auscult
