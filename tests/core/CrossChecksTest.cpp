// The checks of the metadata against itself and the audio after the walk: each agrees silently and disagrees with a note.
#include "MetadataFixtures.h"

#include "metadata/CrossChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace auscult::test::wave {
namespace {

// The checks alone, over what the readers gathered and the audio facts.
TEST(CrossChecks, EachCheckHoldsWhatDisagrees)
{
  // The audio side of the agreeing baseline. Each case changes a copy of it, so a case states only
  // what makes it differ.
  AudioFacts stereo48k;
  stereo48k.container = FileContainer::WAVE;
  stereo48k.sampleRate = 48000;
  stereo48k.channels = 2;
  stereo48k.bitsPerSample = 16;
  stereo48k.encoding = 0x0001;  // PCM: its frames follow from the data's length
  stereo48k.frames = 100;
  using Quantity = CrossChecks::Quantity;
  struct Case {
    // The change is applied to the agreeing baseline, then the predicate judges the result. A
    // check that finds nothing leaves its member empty.
    const char* name;
    std::function<void(GatheredMetadata&, AudioFacts&)> change;
    std::function<bool(const CrossChecks&)> holds;
  };
  const Case cases[] = {
      {"all agrees", [](GatheredMetadata&, AudioFacts&) {}, [](const CrossChecks& c) {
         // Guards the baseline itself: if it disagreed anywhere, the cases below could pass for
         // the wrong reason.
         return !c.timeReference && c.ixml.empty() && c.codingHistory.empty() && !c.chnaTrackPastChannels &&
                !c.chnaNotInXML && !c.fact;
       }},
      {"a time reference the iXML timestamp contradicts",
       [](GatheredMetadata& m, AudioFacts&) { m.bextTimeReference = 7; },
       [](const CrossChecks& c) { return c.timeReference && c.timeReference->bext == 7 && c.timeReference->ixml == 5; }},
      {"a negative time reference is not compared", [](GatheredMetadata& m, AudioFacts&) { m.bextTimeReference = -1; },
       [](const CrossChecks& c) { return !c.timeReference; }},
      {"the iXML's rate and depth against the format",
       [](GatheredMetadata& m, AudioFacts&) {
         m.ixml.fileSampleRate = 44100;
         m.ixml.bitDepth = 24;
       },
       [](const CrossChecks& c) {
         // The order is part of what is expected: the sample rate comes before the bit depth. Each
         // entry keeps both sides, here 44100 said against 48000 in the file.
         return c.ixml.size() == 2 && c.ixml[0].quantity == Quantity::sampleRate && c.ixml[0].said == 44100 &&
                c.ixml[0].file == 48000 && c.ixml[1].quantity == Quantity::bitDepth;
       }},
      {"a rate of 47999.6 rounds to the iXML's 48000", [](GatheredMetadata&, AudioFacts& a) { a.sampleRate = 47999.6; },
       [](const CrossChecks& c) { return c.ixml.empty(); }},
      {"the last coding-history line against the format",
       [](GatheredMetadata& m, AudioFacts&) {
         m.lastCodingHistoryLine = CodingHistoryLine{"", {{'F', "96000"}, {'M', "mono"}, {'W', "16"}}};
       },
       [](const CrossChecks& c) {
         // Three fields are given but two entries are held: 96000 differs from 48000 and mono from
         // 2 channels, while W=16 agrees.
         return c.codingHistory.size() == 2 && c.codingHistory[0].said == "96000" &&
                c.codingHistory[1].quantity == Quantity::channels && c.codingHistory[1].file == 2;
       }},
      {"a mode that names no count is not compared",
       [](GatheredMetadata& m, AudioFacts&) { m.lastCodingHistoryLine = CodingHistoryLine{"", {{'M', "multitrack"}}}; },
       [](const CrossChecks& c) { return c.codingHistory.empty(); }},
      {"a chna track past the channels, and a UID the XML lacks",
       [](GatheredMetadata& m, AudioFacts&) { m.chnaTracks.push_back({3, "ATU_00000003"}); },
       [](const CrossChecks& c) {
         // The one added track trips both checks: index 3 exceeds 2 channels, and its UID is not
         // among the two the XML lists. Only that UID counts as missing.
         return c.chnaTrackPastChannels && c.chnaTrackPastChannels->trackIndex == 3 &&
                c.chnaTrackPastChannels->channels == 2 && c.chnaNotInXML && c.chnaNotInXML->missing == 1 &&
                c.chnaNotInXML->firstUID == "ATU_00000003";
       }},
      {"without an ADM document the UIDs are not checked",
       [](GatheredMetadata& m, AudioFacts&) {
         // No set at all is different from an empty set, against which every UID would be missing.
         // Track 2 is within the 2 channels, so the other check stays silent too.
         m.admTrackUIDs.reset();
         m.chnaTracks.push_back({2, "ATU_00000009"});
       },
       [](const CrossChecks& c) { return !c.chnaNotInXML && !c.chnaTrackPastChannels; }},
      {"a stale fact count", [](GatheredMetadata& m, AudioFacts&) { m.factSampleCount = 99; },
       [](const CrossChecks& c) { return c.fact && c.fact->sampleCount == 99 && c.fact->frames == 100; }},
      {"RF64's fact is not compared",
       [](GatheredMetadata& m, AudioFacts& a) {
         // The count of 99 would disagree with 100 frames, as in the case above; the container
         // alone must silence it.
         m.factSampleCount = 99;
         a.container = FileContainer::RF64;
       },
       [](const CrossChecks& c) { return !c.fact; }},
      {"ADPCM's fact is the only count of its frames: not compared",
       [](GatheredMetadata& m, AudioFacts& a) {
         m.factSampleCount = 99;
         a.encoding = 0x0002;
       },
       [](const CrossChecks& c) { return !c.fact; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that no change leaks into the next. The values agree with one
    // another and with the audio facts.
    GatheredMetadata metadata;
    metadata.bextTimeReference = 5;
    metadata.ixml.timestampSamples = 5;
    metadata.ixml.fileSampleRate = 48000;
    metadata.ixml.trackCount = 2;
    metadata.lastCodingHistoryLine = CodingHistoryLine{"", {{'F', "48000"}, {'W', "16"}, {'M', "stereo"}}};
    metadata.chnaTracks = {{1, "ATU_00000001"}, {2, "ATU_00000002"}};
    metadata.admTrackUIDs = std::set<std::string>{"ATU_00000001", "ATU_00000002"};
    metadata.factSampleCount = 100;
    AudioFacts audio = stereo48k;
    c.change(metadata, audio);
    EXPECT_TRUE(c.holds(CrossChecks::of(metadata, audio)));
  }
}

TEST(CrossChecks, EachAgreesSilentlyAndDisagreesWithANote)
{
  const std::string agreeing = ixml(kSpeed);
  std::string otherSpeed(kSpeed);
  // Swaps the first match for text of the same length. If the fixture lost this text, find would
  // give npos and replace would throw, so the case cannot pass unchanged.
  otherSpeed.replace(otherSpeed.find("48000"), 5, "44100");
  otherSpeed.replace(otherSpeed.find("172824000"), 9, "172800000");
  const ByteList history48 = Bytes().text("A=PCM,F=48000,W=16,M=stereo").data();
  // Rate, depth and channel mode all differ from the format used below, yet one note is expected
  // for the line, not three.
  const ByteList history96 = Bytes().text("A=PCM,F=96000,W=24,M=mono").data();
  struct Case {
    const char* name;
    // The chunks in file order. The metadata mostly stands before fmt, so the checks cannot run
    // while it is being read.
    std::vector<ByteList> chunks;
    const char* note;  // null: no note
  };
  // The history text follows the fixed fields directly. The time reference 172824000 is the number
  // the iXML fixture carries, so the two agree until a case alters one.
  const ByteList bext = chunk("bext", joined({bextFixed("", 1, 172824000), history48}));
  // The 8 bytes of data make 2 frames of 4 bytes each, which is why a fact count of 2 agrees and 9
  // is stale.
  const Case cases[] = {
      {"bext and iXML agree", {bext, chunk("iXML", textBytes(agreeing)), fmtAt(48000, 2), chunk("data", ByteList(8))},
       nullptr},
      {"the time reference differs from the iXML timestamp",
       {bext, chunk("iXML", textBytes(ixml(std::string(kSpeed).replace(kSpeed.find("172824000"), 9, "172800000")))),
        fmtAt(48000, 2), chunk("data", ByteList(8))},
       "Doctor_note_timeReferenceDisagrees_title"},
      {"the iXML rate differs from the format", {chunk("iXML", textBytes(ixml(otherSpeed))), fmtAt(48000, 2),
                                                  chunk("data", ByteList(8))},
       "Doctor_note_ixmlDisagrees_title"},
      {"the iXML tracks differ from the channels",
       {chunk("iXML", textBytes(agreeing)), fmtAt(48000, 1), chunk("data", ByteList(8))},
       "Doctor_note_ixmlDisagrees_title"},
      {"the last coding-history line differs from the format",
       {chunk("bext", joined({bextFixed("", 1, 0), history96})), fmtAt(48000, 2), chunk("data", ByteList(8))},
       "Doctor_note_historyDisagrees_title"},
      {"a fact count that agrees with the data",
       {fmtAt(48000, 2), chunk("fact", Bytes().u32le(2).data()), chunk("data", ByteList(8))}, nullptr},
      {"a stale fact count",
       {fmtAt(48000, 2), chunk("fact", Bytes().u32le(9).data()), chunk("data", ByteList(8))},
       "Doctor_note_factDisagrees_title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WAVEDiagnosis diagnosis = diagnoseWAVE(waveFile(concatenated(c.chunks)));
    // The whole list is compared, so a second note, or the same one twice, fails as well as a
    // missing one.
    if (c.note)
      EXPECT_EQ(noteKeys(diagnosis.chart), std::vector<std::string>{c.note});
    else
      EXPECT_TRUE(noteKeys(diagnosis.chart).empty());
    // A disagreement is only a note: the diagnosis still completes, and no entry rises above the
    // normal level.
    EXPECT_TRUE(diagnosis.completed);
    for (const auto& entry : diagnosis.chart)
      EXPECT_EQ(entry->level(), ChartEntryLevelNormal) << entry->plainTitle();
  }
}

TEST(CrossChecks, TheTimeReferenceReadsAsTimecodeAtTheIXMLRate)
{
  // bext before fmt: the times are made after the walk.
  const Chart chart = chartOf({chunk("bext", bextFixed("", 1, 172824000)), chunk("iXML", textBytes(ixml(kSpeed))),
                               fmtAt(48000, 2), chunk("data", ByteList(8))});
  const auto bext = chunkRow(chart, "bext");
  // 172824000 samples at 48000 a second are 3600.5 seconds, one hour and a half second.
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_timeOfDay"), "01:00:00.500");
  // The leftover half second is counted in frames at the rate the iXML gives, which makes frame
  // 12. The bext chunk alone holds no such rate.
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_timecode"), "01:00:00:12");
}

}  // namespace
}  // namespace auscult::test::wave
