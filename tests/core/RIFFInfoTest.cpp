// LIST chunks: INFO texts and adtl records, decoded on their own and as a WAVE file's rows.
#include "MetadataFixtures.h"

#include "metadata/ChunkRecordCap.h"
#include "metadata/RIFFInfo.h"

#include <gtest/gtest.h>

namespace auscult::test::wave {
namespace {

// The decoder alone: each list type's sub-chunks, and where a list stops.
TEST(RIFFInfo, DecodesTheSubChunksOfEachListType)
{
  using Kind = RIFFInfo::ItemKind;
  // The cue ID, length, purpose and 8 further bytes fill the first 20 bytes, so the text starts at
  // byte 20.
  const ByteList ltxt = chunk("ltxt", Bytes().u32le(2).u32le(6000).text("rgn ").zeros(8).text("Chorus").data());
  struct Case {
    const char* name;
    // Starts at the four bytes of the list type, without the LIST chunk's own ID and size.
    ByteList list;
    std::vector<Kind> kinds;
    std::optional<uint32_t> pastList;  // the code of the sub-chunk that ends the reading
  };
  // A sub-chunk the decoder can't read as its own kind still makes an item: a label of 2 bytes has
  // no room for a 4-byte cue ID and becomes other. One that doesn't fit the list makes no item and
  // ends the reading, with its code kept in pastList. ICMT claims 99 bytes where 5 follow, so only
  // the INAM before it is listed.
  const Case cases[] = {
      {"INFO texts", joined({textBytes("INFO"), chunk("INAM", textBytes("Take")), chunk("IXYZ", textBytes("own"))}),
       {Kind::info, Kind::info}, std::nullopt},
      {"adtl labels, notes and regions",
       adtl({labelled("labl", 1, "Verse"), labelled("note", 1, "quiet"), ltxt}), {Kind::label, Kind::note, Kind::region},
       std::nullopt},
      {"an adtl label too short for its cue ID", adtl({chunk("labl", ByteList{1, 2})}), {Kind::other}, std::nullopt},
      {"another list type", joined({textBytes("exif"), chunk("ecor", textBytes("x"))}), {Kind::other}, std::nullopt},
      {"a sub-chunk running past the list", joined({textBytes("INFO"), chunk("INAM", textBytes("a")),
                                                    Bytes().text("ICMT").u32le(99).text("short").data()}),
       {Kind::info}, fourCharCode("ICMT")},
      {"no sub-chunk ID", joined({textBytes("INFO"), Bytes().text("\x01\x02\x03\x04").u32le(0).data()}), {},
       0x01020304u},
      {"only the list type", textBytes("INFO"), {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RIFFInfo list = decodedFrom(c.list, RIFFInfo::decode);
    std::vector<Kind> kinds;
    for (const RIFFInfo::Item& item : list.items)
      kinds.push_back(item.kind);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(list.pastList, c.pastList);
    EXPECT_FALSE(list.subChunksLeftOut);
  }
  // Relies on the table's order: case 1 is the adtl list, and its items 0 and 2 are the label and
  // the region.
  const RIFFInfo adtlList = decodedFrom(cases[1].list, RIFFInfo::decode);
  const RIFFInfo::Item& region = adtlList.items[2];
  EXPECT_EQ(region.cue, 2u);
  EXPECT_EQ(region.regionLength, 6000u);
  EXPECT_EQ(stringWithFourCharCode(region.purpose), "rgn ");
  EXPECT_EQ(region.text(), textBytes("Chorus"));
  // The text leaves out the 4-byte cue ID but keeps the closing zero, so the label's 10 bytes of
  // data are 4 + 5 for "Verse" + 1.
  EXPECT_EQ(adtlList.items[0].text(), Bytes().text("Verse").u8(0).data());
  // The label's data starts after the list type and the sub-chunk header.
  EXPECT_EQ(adtlList.items[0].data.range, (ByteRange{12, 10}));
}

TEST(RIFFInfo, ReadsInTheContainersByteOrderAndStopsAtTheRecordCap)
{
  // The sub-chunk is written out by hand to give it a big-endian size. Read little-endian, 00 00
  // 00 04 would be 67108864, far past the end of the list, and no item would come of it.
  const ByteList rifx = joined({textBytes("INFO"), Bytes().text("INAM").u32be(4).text("Take").data()});
  const RIFFInfo list = decodedFrom(rifx, RIFFInfo::decode, ByteOrder::big);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].size, 4u);
  EXPECT_EQ(list.items[0].data.value, textBytes("Take"));

  Bytes many;
  many.text("INFO");
  // The <= writes one empty sub-chunk more than the cap, the smallest list that must set
  // subChunksLeftOut.
  for (uint64_t i = 0; i <= kMostRecordsShown; ++i)
    many.text("IKEY").u32le(0);
  const RIFFInfo capped = decodedFrom(many.data(), RIFFInfo::decode);
  EXPECT_EQ(capped.items.size(), kMostRecordsShown);
  EXPECT_TRUE(capped.subChunksLeftOut);
}

TEST(InfoList, EveryStandardKeyIsNamedAndTextsDecoded)
{
  // IART holds EF followed by "t", which can't be UTF-8, so the text has to fall back to Latin-1.
  // INAM holds C3 A9, valid UTF-8 for one letter, and must not turn into two Latin-1 ones. IXYZ
  // has no name of its own and no closing zero.
  const ByteList list = chunk("LIST", joined({Bytes().text("INFO").data(), chunk("IART", Bytes().text("Ma\xEFt\xE9").u8(0).data()),
                                             chunk("INAM", Bytes().text("Caf\xC3\xA9").u8(0).data()),
                                             chunk("ISFT", Bytes().text("Recorder 1.0").u8(0).data()),
                                             chunk("IXYZ", Bytes().text("own").data())}));
  const Chart chart = chartOf({fmtChunk(), list, dataChunk()});
  const auto row = chunkRow(chart, "LIST");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(valueOf(*row, "Doctor_LIST_type"), "INFO");
  EXPECT_EQ(valueOf(*row, "Doctor_INFO_IART"), "Ma\xC3\xAFt\xC3\xA9") << "Latin-1";
  EXPECT_EQ(valueOf(*row, "Doctor_INFO_INAM"), "Caf\xC3\xA9") << "UTF-8";
  EXPECT_EQ(valueOf(*row, "Doctor_INFO_ISFT"), "Recorder 1.0");
  // The sub-chunk's ID is part of the shown name here, so the value is looked up by the formatted
  // name instead of by a key.
  EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_INFO_other", "IXYZ")), "own");
  EXPECT_EQ(row->level(), ChartEntryLevelNormal);
}

}  // namespace
}  // namespace auscult::test::wave
