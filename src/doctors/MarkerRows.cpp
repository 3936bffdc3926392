/*
 * Completes the marker rows after the chunks have been read, as free functions over MetadataFacts
 * and AudioFacts. completeMarkerRows runs the four steps and owns the list of notes, to which
 * three of them add. Markers::join matches cue points with their labels, notes and regions, so the
 * code here only formats what it returns.
 */
#include "doctors/MetadataRows.h"

#include "chart/RowFlags.h"
#include "metadata/Markers.h"
#include "metadata/TimeText.h"

#include <fmt/format.h>

namespace auscult {
namespace {

using Notes = std::vector<std::shared_ptr<ChartEntry>>;

// Shared by the record chunks and the INST loops, which differ only in the chunk ID put into the
// text.
std::shared_ptr<ChartEntry> positionsPastAudioNote(std::string_view chunkID, uint64_t past, uint64_t frames)
{
  return noteRow("Doctor_note_positionsPastAudio_title",
                 localizedFormat("Doctor_note_positionsPastAudio_description", past, chunkID, frames));
}

// The rows hold their place: the chunk's rows stay as many as its reader
// made them.
void addTimes(const MetadataFacts& facts, const AudioFacts& audio)
{
  // A time needs the rate; without one the rows keep the values they were read with.
  if (!audio.sampleRate)
    return;
  for (const UntimedPosition& position : facts.untimedPositions)
    position.entry->setContentValue(position.row, framesWithTime(position.frame, audio.sampleRate));
}

void addCueRows(const MetadataFacts& facts, const AudioFacts& audio, Notes& notes)
{
  if (!facts.cueEntry)
    return;
  ChartEntry& entry = *facts.cueEntry;
  const std::optional<double> rate = audio.sampleRate;
  // join is given the frame count because it also counts the positions past the audio. The loops
  // below draw a row for each point and region it returns, so any limit on rows has to be applied
  // there.
  const Markers markers = Markers::join(facts, audio.frames);
  for (const Markers::Point& point : markers.points) {
    std::string value = framesWithTime(point.position, rate);
    if (point.label)
      value += fmt::format(" “{}”", *point.label);
    if (point.note)
      value += fmt::format(" — {}", *point.note);
    entry.addContentItem(localizedFormat("Doctor_marker", point.id), "", value, false);
  }
  for (const Markers::Span& region : markers.regions) {
    const std::string value = localizedFormat("Doctor_region_value", framesWithTime(region.start, rate),
                                              framesWithTime(region.end, rate), framesWithTime(region.length, rate),
                                              region.text.empty() ? "–" : region.text)
                                  .text;
    entry.addContentItem(localizedFormat("Doctor_region", region.id), "", value, false);
  }
  // firstPastAudio is dereferenced on the strength of this count, so join must set it whenever
  // pastAudio is above 0.
  if (markers.pastAudio > 0)
    notes.push_back(noteRow("Doctor_note_cuePastAudio_title",
                            localizedFormat("Doctor_note_cuePastAudio_description", markers.pastAudio,
                                            *markers.firstPastAudio, audio.frames.value_or(0))));
}

void addPositionNotes(const MetadataFacts& facts, const AudioFacts& audio, Notes& notes)
{
  for (const RecordPositions& positions : facts.recordPositions) {
    // The result must be 0 when the frame count is unknown, since a count above 0 leads straight
    // to dereferencing audio.frames. Each chunk's positions give at most one note, however many
    // lie past the end.
    const uint64_t past = positionsPastAudio(positions.frames, audio.frames);
    if (past > 0)
      notes.push_back(positionsPastAudioNote(positions.chunkID, past, *audio.frames));
  }
}

// A marker named by no MARK marker keeps its bare ID: its finding says so.
void addMarkerPositions(const MetadataFacts& facts, const AudioFacts& audio, Notes& notes)
{
  uint64_t loopPointsPast = 0;
  for (const MarkerReference& reference : facts.markerReferences) {
    const auto marker = facts.markerPositions.find(reference.marker);
    if (marker == facts.markerPositions.end())
      continue;
    // The value is replaced, not added to, so the ID is formatted in again beside the position.
    reference.entry->setContentValue(reference.row,
                                     localizedFormat("Doctor_markerReference_value", reference.marker,
                                                     framesWithTime(marker->second, audio.sampleRate))
                                         .text);
    // Comment markers are left out of this count, as its note speaks for INST alone.
    if (reference.loopPoint && isPastAudio(marker->second, audio.frames))
      ++loopPointsPast;
  }
  if (loopPointsPast > 0)
    notes.push_back(positionsPastAudioNote("INST", loopPointsPast, *audio.frames));
}

}  // namespace

// The order of the calls sets the order of the notes: cue points first, then the other chunks,
// then INST. addTimes takes no notes, as it only rewrites values.
std::vector<std::shared_ptr<ChartEntry>> completeMarkerRows(const MetadataFacts& facts, const AudioFacts& audio)
{
  Notes notes;
  addTimes(facts, audio);
  addCueRows(facts, audio, notes);
  addPositionNotes(facts, audio, notes);
  addMarkerPositions(facts, audio, notes);
  return notes;
}

}  // namespace auscult
