// Markers and regions: cue points joined with their adtl texts, positions given their times after the walk, and positions past the audio.
#include "MetadataFixtures.h"

#include "metadata/ChunkRecordCap.h"
#include "metadata/Markers.h"

#include <gtest/gtest.h>

#include <map>

namespace auscult::test::wave {
namespace {

// The join alone: which cue points and regions it shows, and which lie
// past the audio.
TEST(Markers, TheJoinShowsPointsAndRegionsAndCountsThosePastTheAudio)
{
  // The counts shown and the count past the audio are separate, because positions are checked even
  // where nothing is joined. firstPast holds the id of a cue point, not its index or its frame.
  struct Case {
    const char* name;
    std::vector<CuePoint> points;
    std::map<uint32_t, std::string> labels;
    std::vector<LabelledRegion> regions;
    std::optional<uint64_t> frames;
    bool joined;
    size_t pointsShown;
    size_t regionsShown;
    uint64_t past;
    std::optional<uint32_t> firstPast;
  };
  // Each point is an id and a frame: point 1 at 100, point 2 at 300.
  const std::vector<CuePoint> two = {{1, 100}, {2, 300}};
  // One label or region is enough to show both points. With 200 frames only point 2 at 300 is
  // past, so the count is 1 and the id 2. With 300 frames that point sits exactly at the end and
  // doesn't count, but the region of point 1 runs from 100 for 250 frames to 350 and does. Region
  // 9 has no point to start from and is dropped, though its record still causes the join. Without
  // a frame count nothing can be past.
  const Case cases[] = {
      {"bare points are not joined", two, {}, {}, 1000, false, 0, 0, 0, std::nullopt},
      {"bare points past the audio still count", two, {}, {}, 200, false, 0, 0, 1, 2u},
      {"a label joins them all", two, {{2, "b"}}, {}, 1000, true, 2, 0, 0, std::nullopt},
      {"a point at the audio's end is not past it", two, {{1, "a"}}, {}, 300, true, 2, 0, 0, std::nullopt},
      {"a region running past the audio", two, {}, {{1, 250, "r"}}, 300, true, 2, 1, 1, 1u},
      {"a region of no cue point is left out", two, {}, {{9, 10, "r"}}, 1000, true, 2, 0, 0, std::nullopt},
      {"nothing lies past audio of unknown length", two, {}, {{1, 900000, "r"}}, std::nullopt, true, 2, 1, 0,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GatheredMetadata metadata;
    metadata.cuePoints = c.points;
    metadata.labels = c.labels;
    metadata.regions = c.regions;
    const Markers markers = Markers::join(metadata, c.frames);
    EXPECT_EQ(markers.joined, c.joined);
    EXPECT_EQ(markers.points.size(), c.pointsShown);
    EXPECT_EQ(markers.regions.size(), c.regionsShown);
    EXPECT_EQ(markers.pastAudio, c.past);
    EXPECT_EQ(markers.firstPastAudio, c.firstPast);
  }
  GatheredMetadata labelled;
  labelled.cuePoints = two;
  labelled.labels = {{2, "b"}};
  labelled.notes = {{2, "n"}};
  labelled.regions = {{2, 50, "r"}};
  const Markers markers = Markers::join(labelled, 1000);
  // A point without a label has no value at all, which differs from an empty label.
  EXPECT_EQ(markers.points[0].label, std::nullopt);
  EXPECT_EQ(markers.points[1].label, "b");
  EXPECT_EQ(markers.points[1].note, "n");
  // A region takes its start from the cue point with its id, here 300, and its end is that start
  // plus the length of 50.
  EXPECT_EQ(markers.regions[0].start, 300u);
  EXPECT_EQ(markers.regions[0].end, 350u);
}

TEST(Markers, PointsAndRegionsShareTheRecordCap)
{
  GatheredMetadata metadata;
  // Id and frame are the same number, so the points past 10 frames are those from 11 on, and five
  // points exceed the cap.
  for (uint32_t id = 1; id <= kMostRecordsShown + 5; ++id)
    metadata.cuePoints.push_back({id, id});
  // Runs from frame 1 to 2, within the 10 frames, so it adds nothing to the count past the audio.
  metadata.regions = {{1, 1, "first"}};
  const Markers markers = Markers::join(metadata, 10);
  EXPECT_EQ(markers.points.size(), kMostRecordsShown);
  EXPECT_TRUE(markers.regions.empty()) << "the points took every place";
  EXPECT_EQ(markers.pastAudio, kMostRecordsShown + 5 - 10) << "points past the cap still count";
  EXPECT_EQ(markers.firstPastAudio, 11u);
}

TEST(Markers, CuePointsJoinTheirLabelsNotesAndRegions)
{
  // A cue chunk starts with the number of its points, which has to match the points that follow.
  const ByteList cue = chunk("cue ", joined({Bytes().u32le(2).data(), cuePoint(1, 4000), cuePoint(2, 8000)}));
  // An ltxt record holds the cue point's id, the length in frames, the purpose "rgn ", eight bytes
  // left at zero here, and the text with its closing NUL.
  const ByteList ltxt = chunk("ltxt", Bytes().u32le(2).u32le(6000).text("rgn ").zeros(8).text("Chorus").u8(0).data());
  const ByteList list = chunk("LIST", adtl({labelled("labl", 1, "Verse"), labelled("note", 1, "quiet"), ltxt}));
  struct Case {
    const char* name;
    size_t frames;
    bool notePast;
  };
  // The points lie at 4000 and 8000, and the region runs from 8000 to 14000. With 12000 frames
  // only the region's end is past; with 2000 frames both points are as well.
  const Case cases[] = {
      {"every position within the audio", 16000, false},
      {"the region runs past the audio", 12000, true},
      {"both lie past the audio", 2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two bytes are written for each frame. The cue and LIST chunks stand before the data chunk,
    // so their positions are read before the length of the audio is.
    const WAVEDiagnosis diagnosis =
        diagnoseWAVE(waveFile(joined({fmtAt(8000), cue, list, chunk("data", ByteList(c.frames * 2))})));
    const auto row = chunkRow(diagnosis.chart, "cue ");
    ASSERT_NE(row, nullptr);
    // At 8000 frames a second, frame 4000 is 0.5 s, 8000 is 1 s, 14000 is 1.75 s, and the length
    // of 6000 is 0.75 s. The texts come from the LIST chunk but are shown on the row of the cue
    // chunk.
    EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_marker", 1)), "4000 (00:00:00.500) “Verse” — quiet");
    EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_region", 2)),
              QORLocalizedFormat("Doctor_region_value", "8000 (00:00:01.000)", "14000 (00:00:01.750)",
                                 "6000 (00:00:00.750)", "Chorus"));
    EXPECT_EQ(hasNote(diagnosis.chart, "Doctor_note_cuePastAudio_title"), c.notePast);
    // Positions past the audio give a note on the chart and leave the level of the chunk's row
    // alone.
    EXPECT_EQ(row->level(), ChartEntryLevelNormal);
  }
}

TEST(Markers, BareCuePointsPastTheAudioAreANote)
{
  const ByteList cue = chunk("cue ", joined({Bytes().u32le(1).data(), cuePoint(1, 4000)}));
  // The point is at frame 4000, so these two lengths stand on either side of the limit.
  for (const size_t frames : {size_t{4000}, size_t{3999}}) {
    SCOPED_TRACE(frames);
    const Chart chart = chartOf({fmtAt(8000), cue, chunk("data", ByteList(frames * 2))});
    EXPECT_EQ(hasNote(chart, "Doctor_note_cuePastAudio_title"), frames < 4000) << "a point at the end is not past it";
    EXPECT_EQ(valueNamed(*chunkRow(chart, "cue "), localizedFormat("Doctor_marker", 1)), std::nullopt)
        << "without adtl records the cue rows say it all";
    EXPECT_EQ(valueOf(*chunkRow(chart, "cue "), "WAVEDoctor_cueChunk_contentItem_sampleOffset"), "4000 (00:00:00.500)");
  }
}

TEST(Markers, SmplLoopPointsPastTheAudioAreOneNoteForTheChunk)
{
  struct Case {
    const char* name;
    size_t frames;
    std::optional<uint64_t> past;  // the positions the note counts
  };
  const Case cases[] = {
      {"an end at the audio's end is not past it", 8000, std::nullopt},
      {"the end of one loop", 7000, 1},
      {"every point", 500, 4},
  };
  // Each pair is a loop's start and end. With 7000 frames only the end at 8000 is past; with 500
  // frames both starts and both ends are, which makes 4.
  const ByteList smpl = smplChunk({{1000, 8000}, {1000, 2000}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf({fmtAt(8000), smpl, chunk("data", ByteList(c.frames * 2))});
    // Stays empty when no note is due. Comparing whole lists also catches a second note, for
    // instance one for each loop.
    std::vector<LocalizedText> expected;
    if (c.past)
      expected.push_back(localizedFormat("Doctor_note_positionsPastAudio_description", *c.past, "smpl", c.frames));
    EXPECT_EQ(noteDescriptions(chart, "Doctor_note_positionsPastAudio_title"), expected);
    EXPECT_EQ(chunkRow(chart, "smpl")->level(), ChartEntryLevelNormal);
  }
}

// Positions read before the format get their time after the walk, in their
// own rows: the chunk keeps the rows its reader made.
TEST(Markers, PositionsBeforeTheFormatGetTheirTimeAfterTheWalk)
{
  const ByteList cue = chunk("cue ", joined({Bytes().u32le(1).data(), cuePoint(1, 4000)}));
  const ByteList smpl = smplChunk({{2000, 6000}});
  struct Case {
    const char* name;
    std::vector<ByteList> chunks;
  };
  // 16000 bytes are 8000 frames of two bytes, so every position lies within the audio and only the
  // times are tested.
  const ByteList data = chunk("data", ByteList(16000));
  // The same chunks in two orders. In the second, the rate is still unknown when cue and smpl are
  // read, yet the rows must come out the same.
  const Case cases[] = {
      {"the format first", {fmtAt(8000), cue, smpl, data}},
      {"the format after cue and smpl", {cue, smpl, fmtAt(8000), data}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf(c.chunks);
    const auto cueRow = chunkRow(chart, "cue ");
    const auto smplRow = chunkRow(chart, "smpl");
    ASSERT_NE(cueRow, nullptr);
    ASSERT_NE(smplRow, nullptr);
    EXPECT_EQ(valueOf(*cueRow, "WAVEDoctor_cueChunk_contentItem_sampleOffset"), "4000 (00:00:00.500)");
    EXPECT_EQ(valueNamed(*smplRow, localizedFormat("WAVEDoctor_smplChunk_contentItem_loopStart", 1)),
              "2000 (00:00:00.250)");
    EXPECT_EQ(valueNamed(*smplRow, localizedFormat("WAVEDoctor_smplChunk_contentItem_loopEnd", 1)),
              "6000 (00:00:00.750)");
    // The number of rows is the same in both orders: the time is put into the existing row, not
    // added as a further one.
    EXPECT_EQ(cueRow->contents().size(), 7u);
  }
  // No format at all: the frames alone.
  const Chart noRate = chartOf({cue, data});
  EXPECT_EQ(valueOf(*chunkRow(noRate, "cue "), "WAVEDoctor_cueChunk_contentItem_sampleOffset"), "4000");
}

}  // namespace
}  // namespace auscult::test::wave

namespace auscult::test {
namespace {

// Marker 1 at frame 100, marker 2 at frame 30000; the sustain loop runs
// between them and a comment sits on marker 2.
TEST(AIFFMarkers, LoopsAndCommentsShowTheirMarkersPlaceAndPastTheAudioIsANote)
{
  // releaseLoopEnd is left as it is and shows as 0 below.
  Instrument instrument;
  instrument.sustainLoopStart = 1;
  instrument.sustainLoopEnd = 2;
  instrument.releaseLoopStart = 9;  // no such marker: its finding says so
  const ByteList mark = chunk("MARK", markData({{1, 100, pascalString("a")}, {2, 30000, pascalString("b")}}));
  const ByteList inst = chunk("INST", instrument.data());
  // The second value of each comment is its marker: the first is tied to marker 2, the second has
  // 0 and so no marker.
  const ByteList comt = chunk("COMT", comtData({{0, 2, "on 2"}, {0, 0, "none"}}));
  struct Case {
    const char* name;
    uint32_t frames;
    bool commLast;
    std::vector<std::string> notes;
  };
  // Builds the expected text from the number of positions past the audio, the chunk's id and the
  // frame count.
  const auto note = [](const char* id, uint64_t past, uint32_t frames) {
    return QORLocalizedFormat("Doctor_note_positionsPastAudio_description", past, id, frames);
  };
  // Marker 2 at 30000 counts once for MARK and once more for INST, whose sustain loop ends on it.
  // The comment tied to it brings no note of its own. Marker 9 doesn't exist, has no position and
  // is not counted. In the last case COMM, which holds the frame count and the rate, comes after
  // the markers, and the notes must be the same.
  const Case cases[] = {
      {"within the audio", 44100, false, {}},
      {"marker 2 at the audio's end is not past it", 30000, false, {}},
      {"marker 2 past the audio", 20000, false, {note("MARK", 1, 20000), note("INST", 1, 20000)}},
      {"COMM after the markers", 20000, true, {note("MARK", 1, 20000), note("INST", 1, 20000)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto diagnosis = diagnoseAIFF(aiffMarkedFile(c.frames, {mark, inst, comt}, c.commLast));
    // The values below are read only from a diagnosis that ran to its end.
    ASSERT_TRUE(diagnosis->completes);
    EXPECT_EQ(pastAudioNotes(diagnosis->chart), c.notes);
    // The times are at 44100 frames a second: 30000 / 44100 is 0.680 s and 100 / 44100 is 0.002 s.
    EXPECT_EQ(aiffValue(*diagnosis, "MARK", localizedFormat("AIFFDoctor_MARKChunk_contentItem_markerPosition", 2)),
              "30000 (00:00:00.680)");
    EXPECT_EQ(aiffValue(*diagnosis, "INST", localized("AIFFDoctor_INSTChunk_contentItem_sustainLoopStartMarkerID")),
              QORLocalizedFormat("Doctor_markerReference_value", 1, "100 (00:00:00.002)"));
    EXPECT_EQ(aiffValue(*diagnosis, "INST", localized("AIFFDoctor_INSTChunk_contentItem_sustainLoopEndMarkerID")),
              QORLocalizedFormat("Doctor_markerReference_value", 2, "30000 (00:00:00.680)"));
    // With no marker 9 to look up, the row shows the bare number without a place.
    EXPECT_EQ(aiffValue(*diagnosis, "INST", localized("AIFFDoctor_INSTChunk_contentItem_releaseLoopStartMarkerID")),
              "9");
    EXPECT_EQ(aiffValue(*diagnosis, "INST", localized("AIFFDoctor_INSTChunk_contentItem_releaseLoopEndMarkerID")), "0");
    EXPECT_EQ(aiffValue(*diagnosis, "COMT", localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentMarkerID", 1)),
              QORLocalizedFormat("Doctor_markerReference_value", 2, "30000 (00:00:00.680)"));
    // A marker id of 0 refers to no marker, so it is shown alone as well.
    EXPECT_EQ(aiffValue(*diagnosis, "COMT", localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentMarkerID", 2)),
              "0");
  }
}

}  // namespace
}  // namespace auscult::test
