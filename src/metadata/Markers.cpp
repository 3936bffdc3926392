/*
 * Joins cue points with their labels, notes and regions, and counts the positions past the audio.
 * Points are handled before regions and share one display cap with them, so regions get the room
 * that points leave. The count of positions past the audio ignores that cap.
 */
#include "metadata/Markers.h"

#include "metadata/ChunkRecordCap.h"

#include <algorithm>

namespace auscult {

uint64_t positionsPastAudio(const std::vector<uint64_t>& frames, std::optional<uint64_t> audioFrames)
{
  return static_cast<uint64_t>(std::count_if(frames.begin(), frames.end(),
                                             [audioFrames](uint64_t frame) { return isPastAudio(frame, audioFrames); }));
}

Markers Markers::join(const GatheredMetadata& metadata, std::optional<uint64_t> audioFrames)
{
  Markers markers;
  markers.joined = !metadata.labels.empty() || !metadata.notes.empty() || !metadata.regions.empty();
  // The old count of 0 marks the first hit. As points are checked first, a region's ID lands here
  // just when no point lies past the audio.
  const auto notePast = [&markers](uint32_t id) {
    if (markers.pastAudio++ == 0)
      markers.firstPastAudio = id;
  };
  uint64_t shown = 0;
  for (const CuePoint& point : metadata.cuePoints) {
    // Stands before the skip below, so points that aren't shown are still counted.
    if (isPastAudio(point.position, audioFrames))
      notePast(point.id);
    if (!markers.joined || ++shown > kMostRecordsShown)
      continue;
    Point joined{point.id, point.position, std::nullopt, std::nullopt};
    if (const auto label = metadata.labels.find(point.id); label != metadata.labels.end())
      joined.label = label->second;
    if (const auto note = metadata.notes.find(point.id); note != metadata.notes.end())
      joined.note = note->second;
    markers.points.push_back(std::move(joined));
  }
  for (const LabelledRegion& region : metadata.regions) {
    // Where cue points share an ID the first one wins; a region without a cue point has no start
    // and is dropped.
    const auto point = std::find_if(metadata.cuePoints.begin(), metadata.cuePoints.end(),
                                    [&region](const CuePoint& p) { return p.id == region.id; });
    if (point == metadata.cuePoints.end())
      continue;
    // Widened so that the sum can't wrap at 32 bits. Start 900 and length 200 end at 1100, past
    // audio of 1000 frames.
    const uint64_t end = uint64_t{point->position} + region.length;
    if (++shown <= kMostRecordsShown)
      markers.regions.push_back({region.id, point->position, end, region.length, region.text});
    if (isPastAudio(end, audioFrames))
      notePast(region.id);
  }
  return markers;
}

}  // namespace auscult
