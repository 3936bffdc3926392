/*
 * Completes the marker rows from facts gathered earlier, when the sample rate, the frame count and
 * the other chunks are known. Some steps rewrite the value of an existing row through its entry
 * and index, while the cue step appends new rows to the cue chunk's entry. Positions past the
 * audio are counted on the way and become notes, which complete returns in the order of its steps.
 * The methods are const because they change the entries the facts point to, not the facts.
 */
#include "doctors/MarkerList.h"

#include "chart/ChartEntry.h"
#include "doctors/ChunkRecordCap.h"
#include "doctors/Doctor.h"
#include "doctors/TimeText.h"

#include <algorithm>
#include <fmt/format.h>

namespace auscult {

std::vector<std::shared_ptr<ChartEntry>> MarkerList::complete() const
{
  std::vector<std::shared_ptr<ChartEntry>> notes;
  addTimes();
  addCueRows(notes);
  addPositionNotes(notes);
  addMarkerPositions(notes);
  return notes;
}

// The rows hold their place: the chunk's rows stay as many as its reader
// made them.
void MarkerList::addTimes() const
{
  // Without a rate there is no time to add, so the rows keep the values their reader gave them.
  if (!audio_.sampleRate)
    return;
  for (const UntimedPosition& position : metadata_.untimedPositions)
    position.entry->setContentValue(position.row, framesWithTime(position.frame, audio_.sampleRate));
}

void MarkerList::addPositionNotes(std::vector<std::shared_ptr<ChartEntry>>& notes) const
{
  for (const RecordPositions& positions : metadata_.recordPositions) {
    const auto past = static_cast<uint64_t>(std::count_if(positions.frames.begin(), positions.frames.end(),
                                                          [this](uint64_t frame) { return pastAudio(frame); }));
    // pastAudio is false while the frame count is unknown, so a count above 0 proves that frames
    // can be dereferenced. With 1000 frames, positions 999, 1000 and 1001 count one.
    if (past > 0)
      notes.push_back(positionsPastAudioNote(positions.chunkID, past, *audio_.frames));
  }
}

// A marker named by no MARK marker keeps its bare ID: its finding says so.
void MarkerList::addMarkerPositions(std::vector<std::shared_ptr<ChartEntry>>& notes) const
{
  uint64_t loopPointsPast = 0;
  for (const MarkerReference& reference : metadata_.markerReferences) {
    const auto marker = metadata_.markerPositions.find(reference.marker);
    if (marker == metadata_.markerPositions.end())
      continue;
    reference.entry->setContentValue(
        reference.row,
        localizedFormat("Doctor_markerReference_value", reference.marker, framesWithTime(marker->second, audio_.sampleRate))
            .text);
    // Only loop points are counted here; a comment's marker gets its position in the row but adds
    // nothing to the INST note.
    if (reference.loopPoint && pastAudio(marker->second))
      ++loopPointsPast;
  }
  if (loopPointsPast > 0)
    notes.push_back(positionsPastAudioNote("INST", loopPointsPast, *audio_.frames));
}

std::shared_ptr<ChartEntry> MarkerList::positionsPastAudioNote(std::string_view chunkID, uint64_t past, uint64_t frames)
{
  return Doctor::makeNote("Doctor_note_positionsPastAudio_title",
                          localizedFormat("Doctor_note_positionsPastAudio_description", past, chunkID, frames));
}

void MarkerList::addCueRows(std::vector<std::shared_ptr<ChartEntry>>& notes) const
{
  if (!metadata_.cueEntry)
    return;
  ChartEntry& entry = *metadata_.cueEntry;
  const std::optional<double> rate = audio_.sampleRate;
  // The list joins the cue points with what the adtl list says of them; the
  // cue chunk's own rows already show the bare points.
  const bool joined = !metadata_.labels.empty() || !metadata_.notes.empty() || !metadata_.regions.empty();
  uint64_t past = 0;
  uint64_t shown = 0;
  std::optional<uint32_t> firstPast;
  for (const CuePoint& point : metadata_.cuePoints) {
    // Counting comes before the test that skips rows, so points left without a row still reach the
    // note. The increment runs only for a point past the audio, which makes firstPast the ID of
    // the first one.
    if (pastAudio(point.position) && past++ == 0)
      firstPast = point.id;
    // shown counts points and regions together, so both share one cap of kMostRecordsShown rows.
    // With nothing to join it stays 0, as the left side ends the test.
    if (!joined || ++shown > kMostRecordsShown)
      continue;
    std::string value = framesWithTime(point.position, rate);
    if (const auto label = metadata_.labels.find(point.id); label != metadata_.labels.end())
      value += fmt::format(" “{}”", label->second);
    if (const auto note = metadata_.notes.find(point.id); note != metadata_.notes.end())
      value += fmt::format(" — {}", note->second);
    entry.addContentItem(localizedFormat("Doctor_marker", point.id), "", value, false);
  }
  for (const Region& region : metadata_.regions) {
    const auto point = std::find_if(metadata_.cuePoints.begin(), metadata_.cuePoints.end(),
                                    [&region](const CuePoint& p) { return p.id == region.id; });
    // A region takes its start from the cue point with its ID, the first one if IDs repeat;
    // without such a point it has no place and is skipped.
    if (point == metadata_.cuePoints.end())
      continue;
    // The sum is made in 64 bits so it cannot wrap at 32: 4294967290 plus 10 gives 4294967300.
    const uint64_t end = uint64_t{point->position} + region.length;
    const std::string value = localizedFormat("Doctor_region_value", framesWithTime(point->position, rate),
                                              framesWithTime(end, rate), framesWithTime(region.length, rate),
                                              region.text.empty() ? "–" : region.text)
                                  .text;
    if (++shown <= kMostRecordsShown)
      entry.addContentItem(localizedFormat("Doctor_region", region.id), "", value, false);
    // A region's end counts apart from its cue point: with 1000 frames, a point at 1200 with a
    // region of 100 adds two.
    if (pastAudio(end) && past++ == 0)
      firstPast = region.id;
  }
  if (past > 0)
    notes.push_back(Doctor::makeNote("Doctor_note_cuePastAudio_title",
                                     localizedFormat("Doctor_note_cuePastAudio_description", past, *firstPast,
                                                     audio_.frames.value_or(0))));
}

}  // namespace auscult
