// The chunks of object-based audio (chna, axml, bxml): decoded on their own, and as a WAVE file's rows, findings and notes.
#include "MetadataFixtures.h"

#include "metadata/ADM.h"

#include <gtest/gtest.h>

#include <set>

namespace auscult::test::wave {
namespace {

// The decoders alone: chna's counts and entries, an ADM document's counts
// and UIDs, and a compressed one.
TEST(ADM, ChnaDecodesItsCountsAndUsedEntries)
{
  // The chunk opens with two little-endian 16-bit counts, tracks and then UIDs, and its entries
  // follow at 40 bytes each. The two flags differ: the first says that the UID count claims more
  // entries than the chunk holds, the second that either count disagrees with the entries found.
  struct Case {
    const char* name;
    ByteList chunk;
    size_t entries;
    uint64_t distinctIndexes;
    bool uidCountPastChunk;
    bool countsDisagree;
  };
  // A UID count of 5 over a single entry sets both flags, while a track count of 3 over one track
  // sets only the second. Two UIDs on track 1 agree with a track count of 1, because tracks are
  // counted by distinct index. The 40 zero bytes are an unused entry and add to no count.
  const Case cases[] = {
      {"two entries and an unused one",
       joined({Bytes().u16le(2).u16le(2).data(), chnaEntry(1, "ATU_00000001"), chnaEntry(2, "ATU_00000002"),
               ByteList(40, 0)}),
       2, 2, false, false},
      {"two UIDs on one track", joined({Bytes().u16le(1).u16le(2).data(), chnaEntry(1, "ATU_00000001"),
                                        chnaEntry(1, "ATU_00000002")}),
       2, 1, false, false},
      {"a UID count past the chunk", joined({Bytes().u16le(1).u16le(5).data(), chnaEntry(1, "ATU_00000001")}), 1, 1,
       true, true},
      {"a track count the entries do not reach", joined({Bytes().u16le(3).u16le(1).data(), chnaEntry(1, "ATU_00000001")}),
       1, 1, false, true},
      {"only the counts", Bytes().u16le(0).u16le(0).data(), 0, 0, false, false},
      {"a chunk too short for its counts", ByteList{1}, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chna chna = decodedFrom(c.chunk, Chna::decode);
    EXPECT_EQ(chna.entries.size(), c.entries);
    EXPECT_EQ(chna.tracks.size(), c.entries);
    EXPECT_EQ(chna.distinctTrackIndexes, c.distinctIndexes);
    EXPECT_EQ(chna.uidCountPastChunk, c.uidCountPastChunk);
    EXPECT_EQ(chna.countsDisagree(), c.countsDisagree);
    EXPECT_EQ(chna.entriesLeftOut, 0u);
  }
  const Chna chna = decodedFrom(cases[0].chunk, Chna::decode);
  EXPECT_EQ(chna.entries[1].number, 2u);
  EXPECT_EQ(chna.entries[1].track.uid, "ATU_00000002");
  EXPECT_EQ(chna.entries[1].trackFormat, "AT_00031001_01");
  EXPECT_EQ(chna.entries[1].packFormat, "AP_00031001");
  // A range is an offset into the chunk's data and a length. The second entry comes after 4 bytes
  // of counts and one entry of 40, so at 44; the UID count is the second 16-bit field, so at 2.
  EXPECT_EQ(chna.entries[1].bytes.range, (ByteRange{4 + 40, 40}));
  EXPECT_EQ(chna.uidCount.range, (ByteRange{2, 2}));
}

TEST(ADM, DocumentsAreCountedWhateverTheirPrefixAndInflated)
{
  // One track UID element has the prefix and the other does not. Both spellings must land in the
  // same count, which makes 2.
  const std::string prefixed = "<adm:ebuCoreMain xmlns:adm=\"urn:x\"><adm:audioObject/><adm:audioObject/>"
                               "<adm:audioTrackUID UID=\"ATU_1\"/><audioTrackUID/></adm:ebuCoreMain>";
  const ADMDocument document = ADMDocument::decode(prefixed);
  EXPECT_EQ(document.counts[2], 2u) << "audioObject";
  EXPECT_EQ(document.counts[4], 2u) << "audioTrackUID";
  EXPECT_EQ(document.trackUIDs, std::set<std::string>{"ATU_1"}) << "a track UID element without its UID names none";
  EXPECT_FALSE(document.malformed.has_value());
  // The closing tag of a meets the still open b on the second line, and lines count from 1.
  EXPECT_EQ(ADMDocument::decode("<a>\n<b></a>").malformed->place.line, 2u);

  const std::string xml = admXML({"ATU_00000001"});
  struct Case {
    const char* name;
    ByteList chunk;
    std::optional<uint16_t> version;
    std::optional<uint64_t> inflatedSize;
  };
  // The version before the stream is optional. Where no stream follows, the first two bytes are
  // still read as a version: 'p' is 0x70 and 'l' is 0x6C, which gives 0x6C70 in little-endian
  // order. An inflated size is there only when a stream was found.
  const Case cases[] = {
      {"a zlib stream at once", compressed(xml), std::nullopt, xml.size()},
      {"a version, then the stream", joined({Bytes().u16le(1).data(), compressed(xml)}), 1, xml.size()},
      {"no stream", textBytes("plain text"), uint16_t{0x6C70}, std::nullopt},
      {"an empty chunk", {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompressedADM adm = CompressedADM::decode(c.chunk);
    EXPECT_EQ(adm.version, c.version);
    EXPECT_EQ(adm.inflatedSize, c.inflatedSize);
    EXPECT_FALSE(adm.tooLarge);
  }
  EXPECT_EQ(CompressedADM::decode(compressed(xml)).document.trackUIDs, std::set<std::string>{"ATU_00000001"});
  // One byte over the limit is enough. Blanks compress so well that the chunk itself stays small.
  EXPECT_TRUE(CompressedADM::decode(compressed(std::string(ADMDocument::kMostXMLBytes + 1, ' '))).tooLarge);
}

TEST(ADM, ChnaAgreesWithTheChannelsAndTheXMLOrSaysWhere)
{
  // The first four cases share this chunk. Its zeroed spare entry must not raise the row's level.
  const ByteList chna = chunk("chna", joined({Bytes().u16le(2).u16le(2).data(), chnaEntry(1, "ATU_00000001"),
                                              chnaEntry(2, "ATU_00000002"), ByteList(40, 0)}));
  const std::string both = admXML({"ATU_00000001", "ATU_00000002"});
  const std::string one = admXML({"ATU_00000001"});
  struct Case {
    const char* name;
    std::vector<ByteList> chunks;
    uint32_t chnaLevel;
    const char* note;
  };
  // A UID that the XML does not name leaves the chna row at its normal level and adds a note.
  // Track 2 in a file of one channel, or a track count of 3 over two tracks, turns the row into a
  // warning without a note. The last case has no XML at all, and that gives no note either.
  const Case cases[] = {
      {"axml names every chna UID", {fmtAt(48000, 2), chna, chunk("axml", textBytes(both)), chunk("data", ByteList(8))},
       ChartEntryLevelNormal, nullptr},
      {"bxml names every chna UID", {fmtAt(48000, 2), chna, chunk("bxml", joined({Bytes().u16le(1).data(), compressed(both)})),
                                     chunk("data", ByteList(8))},
       ChartEntryLevelNormal, nullptr},
      {"axml lacks a chna UID", {fmtAt(48000, 2), chna, chunk("axml", textBytes(one)), chunk("data", ByteList(8))},
       ChartEntryLevelNormal, "Doctor_note_chnaNotInXML_title"},
      {"a track past the channels", {fmtAt(48000, 1), chna, chunk("axml", textBytes(both)), chunk("data", ByteList(8))},
       ChartEntryLevelWarning, nullptr},
      {"counts that disagree with the entries",
       {fmtAt(48000, 2), chunk("chna", joined({Bytes().u16le(3).u16le(2).data(), chnaEntry(1, "ATU_00000001"),
                                               chnaEntry(2, "ATU_00000002")})),
        chunk("data", ByteList(8))},
       ChartEntryLevelWarning, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf(c.chunks);
    const auto row = chunkRow(chart, "chna");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->level(), c.chnaLevel);
    // The whole list is compared, so an unexpected note fails a case that names none.
    EXPECT_EQ(noteKeys(chart), c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
  }
  // The bxml case once more, for the values on its own row: they come from the inflated document,
  // and the size is that of the XML text, not of the stream.
  const Chart chart = chartOf(cases[1].chunks);
  const auto bxml = chunkRow(chart, "bxml");
  ASSERT_NE(bxml, nullptr);
  EXPECT_EQ(valueOf(*bxml, "Doctor_ADM_trackUIDs"), "2");
  EXPECT_EQ(valueOf(*bxml, "Doctor_ADM_objects"), "1");
  EXPECT_EQ(valueOf(*bxml, "Doctor_bxml_inflatedSize"), std::to_string(both.size()));
}

TEST(ADM, DamagedDocumentsAreFindings)
{
  // Half a stream still begins like a sound one, so the damage shows only while inflating.
  ByteList cut = compressed(admXML({"ATU_00000001"}));
  cut.resize(cut.size() / 2);
  struct Case {
    const char* name;
    ByteList chunk;
  };
  const Case cases[] = {
      {"a bxml stream cut short", chunk("bxml", joined({Bytes().u16le(1).data(), cut}))},
      {"a bxml that is no zlib stream", chunk("bxml", Bytes().text("plain text, no stream").data())},
      {"malformed axml", chunk("axml", textBytes("<ebuCoreMain><audioObject></ebuCoreMain>"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf({fmtChunk(), c.chunk, dataChunk()});
    // Row 0 belongs to fmt, so the chunk under test is row 1.
    EXPECT_EQ(chart.at(1)->level(), ChartEntryLevelWarning);
  }
  // It is the missing end that yields nothing here, not the limit of 1 MiB; the part that could be
  // inflated is not handed back.
  EXPECT_FALSE(inflated(cut.data(), cut.size(), 1 << 20).has_value());
}

TEST(ADM, InflatingStopsAtItsLimit)
{
  // The text is 1 MiB long: a limit of 2 MiB lets it through, and one of 64 KiB gives no result
  // rather than the first 64 KiB.
  const std::string big(1 << 20, 'x');
  const ByteList stream = compressed(big);
  EXPECT_TRUE(inflated(stream.data(), stream.size(), 1 << 21).has_value());
  EXPECT_FALSE(inflated(stream.data(), stream.size(), 1 << 16).has_value());
}

}  // namespace
}  // namespace auscult::test::wave
