// The broadcast audio extension: decoded on its own, and as the rows of a WAVE file's bext chunk.
#include "MetadataFixtures.h"

#include "metadata/Bext.h"

#include <gtest/gtest.h>

namespace auscult::test::wave {
namespace {

// The decoder alone: each field with its place in the chunk, the UMID's
// kind and parts, the loudness of version 2 and a coding history cut at its
// limit.
TEST(Bext, DecodesEachFieldWithItsPlace)
{
  // Both UMIDs fill the 64-byte field. The basic one is 12 label bytes, the length byte 0x13 (19
  // bytes follow: 3 of instance number and 16 of material number) and 32 zeros.
  Bytes basicUMID;
  basicUMID.bytes(ByteList(12, 0x06)).u8(0x13).u8(1).u8(2).u8(3).bytes(ByteList(16, 0xAB)).zeros(32);
  // The length byte 0x33 says 51 bytes follow: the 19 of a basic UMID and a source pack of 32. The
  // pack's first 8 bytes are 2s, so they can be told from the 1s of the material number before
  // them.
  Bytes extendedUMID;
  extendedUMID.bytes(ByteList(12, 0x06)).u8(0x33).zeros(3).bytes(ByteList(16, 1)).bytes(ByteList(8, 2)).zeros(24);
  // Five signed 16-bit values in 10 bytes. The cast keeps the two's complement bits of -2300, and
  // 0x7FFF is the mark for a value not set.
  const ByteList loudness = Bytes().u16le(static_cast<uint16_t>(-2300)).u16le(0x7FFF).zeros(6).data();
  struct Case {
    const char* name;
    ByteList chunk;
    UMIDKind umid;
    size_t umidParts;
    size_t loudnessValues;
    bool history;
  };
  // The checks after the loop take the extended UMID as cases[3] and the loudness as cases[5], so
  // a case put in before them must move those indexes too.
  const Case cases[] = {
      {"version 0 with bytes in the UMID: reserved", bextFixed("", 0, 0, ByteList(64, 7)), UMIDKind::reserved, 0, 0,
       false},
      {"version 1 without a UMID", bextFixed("", 1, 0), UMIDKind::notSet, 0, 0, false},
      {"version 1, basic UMID", bextFixed("", 1, 0, basicUMID.data()), UMIDKind::basic, 4, 0, false},
      {"version 1, extended UMID", bextFixed("", 1, 0, extendedUMID.data()), UMIDKind::extended, 9, 0, false},
      {"version 1, a UMID of another length", bextFixed("", 1, 0, ByteList(64, 5)), UMIDKind::other, 0, 0, false},
      {"version 2 with loudness and a history", joined({bextFixed("", 2, 0, ByteList(64, 0), loudness),
                                                       textBytes("A=PCM,F=48000\r\n")}),
       UMIDKind::notSet, 0, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bext bext = decodedFrom(c.chunk, Bext::decode);
    EXPECT_EQ(bext.umidKind, c.umid);
    EXPECT_EQ(bext.umidParts.size(), c.umidParts);
    EXPECT_EQ(bext.loudness.size(), c.loudnessValues);
    EXPECT_EQ(bext.hasCodingHistory, c.history);
    // Places count from the start of the chunk's data and hold for each version: 256 bytes of
    // description come before the originator, and the UMID keeps its range even where version 0
    // calls it reserved.
    EXPECT_EQ(bext.originator.range, (ByteRange{256, 32}));
    EXPECT_EQ(bext.timeReference.range, (ByteRange{338, 8}));
    EXPECT_EQ(bext.version.range, (ByteRange{346, 2}));
    EXPECT_EQ(bext.umid.range, (ByteRange{348, 64}));
    EXPECT_FALSE(bext.versionUnknown());
  }
  const Bext extended = decodedFrom(cases[3].chunk, Bext::decode);
  // The source pack starts 32 bytes into the UMID: 12 of label, 1 of length, 3 of instance number
  // and 16 of material number.
  EXPECT_EQ(extended.umidParts[4].range, (ByteRange{348 + 32, 8})) << "the source pack's time and date";
  EXPECT_EQ(extended.umidParts[4].value, ByteList(8, 2));
  const Bext loud = decodedFrom(cases[5].chunk, Bext::decode);
  EXPECT_EQ(loud.loudness[0].hundredths.value, -2300);
  // The loudness follows the UMID directly: 348 + 64 = 412.
  EXPECT_EQ(loud.loudness[0].hundredths.range, (ByteRange{412, 2}));
  EXPECT_EQ(loud.loudness[1].hundredths.value, Bext::kLoudnessNotSet);
  // The CR LF at the end closes the line and opens no empty second one. The range still counts it:
  // 13 characters and 2 of line ending make 15.
  ASSERT_EQ(loud.codingHistory.lines.size(), 1u);
  EXPECT_EQ(loud.codingHistoryBytes.range, (ByteRange{Bext::kFixedSize, 15}));
}

TEST(Bext, ShortChunksHugeHistoriesAndOtherByteOrders)
{
  // A chunk that ends inside the originator: what fits is read, the rest has no place.
  const ByteList fixed = bextFixed("sSPEED=025\nzTAKE=3", 1, 48000);
  // 270 bytes hold the whole description and 14 of the originator's 32, and a field that is cut
  // short gets no range at all.
  const Bext shortBext = decodedFrom(ByteList(fixed.begin(), fixed.begin() + 270), Bext::decode);
  EXPECT_EQ(shortBext.description.range, (ByteRange{0, 256}));
  EXPECT_EQ(shortBext.descriptionPairs,
            (std::vector<std::pair<std::string, std::string>>{{"sSPEED", "025"}, {"zTAKE", "3"}}));
  EXPECT_FALSE(shortBext.originator.range.has_value());
  EXPECT_FALSE(shortBext.timeReference.range.has_value());
  // The value alone can't tell a missing time reference from one of 0; the missing range does
  // that.
  EXPECT_EQ(shortBext.timeReference.value, 0);
  EXPECT_FALSE(shortBext.hasCodingHistory);

  // A history past its limit is read that far and said to be cut.
  const Bext huge = decodedFrom(joined({fixed, ByteList(Bext::kCodingHistoryShown + 10, 'x')}), Bext::decode);
  EXPECT_TRUE(huge.codingHistoryCut);
  EXPECT_EQ(huge.codingHistoryBytes.value.size(), Bext::kCodingHistoryShown);

  // RIFX holds its numbers big-endian.
  ByteList bigEndian = bextFixed("", 0, 0);
  // The eight bytes at 338 are read as one big-endian number, so the last is the lowest and gives
  // 42. Read little-endian it would be the highest byte and give a huge count.
  bigEndian[338 + 7] = 0x2A;  // the time reference's last byte
  bigEndian[346] = 0;
  bigEndian[347] = 3;  // version 3, big-endian
  const Bext rifx = decodedFrom(bigEndian, Bext::decode, ByteOrder::big);
  EXPECT_EQ(rifx.timeReference.value, 0x2A);
  // Little-endian these two bytes would read 768, which is an unknown version as well, so it is
  // the value that proves the byte order and not versionUnknown.
  EXPECT_EQ(rifx.version.value, 3);
  EXPECT_TRUE(rifx.versionUnknown());
}

TEST(Bext, DescriptionPairsAreKeyValueLines)
{
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    std::string text;
    Pairs pairs;
  };
  // A line splits at its first equals sign, so later ones stay in the value. In the last case
  // three lines fail, for a digit, a blank and an underscore in the wrong place, and the fourth
  // still gives its pair: a bad line doesn't stop the reading.
  const Case cases[] = {
      {"free text", "A take in the rain", {}},
      {"recorder lines, CR LF", "sSPEED=025.000-ND\r\nzTAKE=3\r\n", {{"sSPEED", "025.000-ND"}, {"zTAKE", "3"}}},
      {"an empty value and an equals sign in the value", "zNOTE=\ndUBITS=a=b", {{"zNOTE", ""}, {"dUBITS", "a=b"}}},
      {"keys start with a letter and hold no blank", "1TAKE=3\nz TAKE=3\n_X=1\nz_TAKE2=4", {{"z_TAKE2", "4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bextDescriptionPairs(c.text), c.pairs);
  }
}

TEST(Bext, VersionTwoShowsLoudnessUMIDDescriptionKeysAndHistoryParts)
{
  // In field order: loudness value, loudness range, maximum true peak, maximum momentary and
  // maximum short-term loudness. The second and fourth are left not set, so set and unset values
  // alternate and a shifted read would show in the rows.
  const ByteList loudness = Bytes().u16le(static_cast<uint16_t>(-2300)).u16le(0x7FFF).u16le(static_cast<uint16_t>(-150))
                                .u16le(0x7FFF).u16le(static_cast<uint16_t>(-1800)).data();
  Bytes umid;
  umid.bytes(ByteList{0x06, 0x0A, 0x2B, 0x34, 1, 1, 1, 5, 1, 1, 0x0D, 0x20}).u8(0x13).u8(1).u8(2).u8(3);
  umid.bytes(ByteList(16, 0xAB)).zeros(32);
  const std::string description = "sSPEED=025.000-ND\r\nzTAKE=3\r\ngSCENE=12A\r\n";
  const std::string history = "A=PCM,F=48000,W=24,M=stereo,T=original\r\nA=PCM,F=48000,W=16,M=stereo,T=dithered\r\n";
  // The time reference is 172,824,000 samples, an hour and a half second at the 48000 Hz of the
  // format chunk. The rows for seconds and time of day need that rate, since the bext chunk's
  // fixed fields hold none.
  const Chart chart = chartOf({fmtAt(48000, 2, 16),
                               chunk("bext", joined({bextFixed(description, 2, 48000 * 3600 + 24000, umid.data(),
                                                               loudness),
                                                     Bytes().text(history).data()})),
                               chunk("data", ByteList(16))});
  const auto bext = chunkRow(chart, "bext");
  ASSERT_NE(bext, nullptr);
  EXPECT_EQ(bext->level(), ChartEntryLevelNormal);
  // Keys found in the description become the names of rows of their own.
  EXPECT_EQ(valueOf(*bext, "sSPEED"), "025.000-ND");
  EXPECT_EQ(valueOf(*bext, "zTAKE"), "3");
  EXPECT_EQ(valueOf(*bext, "gSCENE"), "12A");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_version"), "2");
  EXPECT_EQ(valueOf(*bext, "WAVEDoctor_bextChunk_contentItem_SMPTEUMID"), QORLocalizedString("Doctor_bext_umid_basic"));
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_umid_instanceNumber"), "010203");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_umid_timeDate"), std::nullopt) << "a basic UMID has no source pack";
  // Stored hundredths are shown with two decimals and the field's unit: -2300 becomes -23.00 LUFS,
  // and the true peak's -150 becomes -1.50 dBTP.
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_loudnessValue"), "-23.00 LUFS");
  // 0x7FFF must show as not set; taken for a number it would read 327.67.
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_loudnessRange"), QORLocalizedString("Doctor_bext_notSet"));
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_maxTruePeakLevel"), "-1.50 dBTP");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_maxShortTermLoudness"), "-18.00 LUFS");
  // History lines are numbered from 1 in the row names, so 2 is the dithered line. The parts of a
  // line carry its number too, which keeps the word lengths 24 and 16 apart.
  EXPECT_EQ(valueNamed(*bext, localizedFormat("Doctor_bext_historyLine", 2)), "A=PCM,F=48000,W=16,M=stereo,T=dithered");
  EXPECT_EQ(valueNamed(*bext, localizedFormat("Doctor_bext_historyPart_wordLength", 1)), "24");
  EXPECT_EQ(valueNamed(*bext, localizedFormat("Doctor_bext_historyPart_text", 2)), "dithered");
  // The format chunk came first, and after the walk alike.
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_timeReferenceSeconds"), "3600.500000 s");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_timeOfDay"), "01:00:00.500");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_timecode"), std::nullopt) << "no iXML gives a timecode rate";
}

// A time reference counts samples since midnight; a take that ran past it
// reads as the next day's time, and says so.
TEST(Bext, TheTimeOfDayWrapsAtMidnight)
{
  struct Case {
    const char* name;
    int64_t seconds;
    std::string shown;
  };
  // Whole days of 86400 seconds are taken off and counted. 27:03:11 is 97391 seconds, which leaves
  // 10991, or 03:03:11, after one day; 172801 seconds leave 1 after two.
  const Case cases[] = {
      {"within the day", 3 * 3600 + 3 * 60 + 11, "03:03:11.000"},
      {"past midnight", 27 * 3600 + 3 * 60 + 11, "03:03:11.000, the next day"},
      {"two midnights later", 48 * 3600 + 1, "00:00:01.000, 2 days later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The seconds are scaled by the same 48000 the format chunk states, so the rate cancels out.
    // Changing one of the two alone would shift every expected time.
    const Chart chart = chartOf({fmtAt(48000, 2, 16), chunk("bext", bextFixed("", 1, c.seconds * 48000)),
                                 chunk("data", ByteList(16))});
    const auto bext = chunkRow(chart, "bext");
    ASSERT_NE(bext, nullptr);
    EXPECT_EQ(valueOf(*bext, "Doctor_bext_timeOfDay"), c.shown);
  }
}

TEST(Bext, VersionsDecideWhatTheFixedFieldsHold)
{
  Bytes extended;
  extended.bytes(ByteList(12, 0x06)).u8(0x33).zeros(3).bytes(ByteList(16, 1)).bytes(ByteList(8, 2)).zeros(24);
  struct Case {
    const char* name;
    uint16_t version;
    ByteList umid;
    const char* umidValueKey;
    bool loudnessRows;
    uint32_t level;
  };
  // A version past 2 is read with the layout of version 2, so its UMID and loudness rows still
  // appear and the warning is what sets it apart. The same 64 zeros mean no UMID from version 1
  // on, while version 0 gives the field no meaning at all.
  const Case cases[] = {
      {"version 0: the UMID bytes are reserved", 0, ByteList(64, 7), "Doctor_bext_umid_reserved", false,
       ChartEntryLevelNormal},
      {"version 1 without a UMID", 1, ByteList(64, 0), "Doctor_bext_umid_notSet", false, ChartEntryLevelNormal},
      {"version 1, extended UMID", 1, extended.data(), "Doctor_bext_umid_extended", false, ChartEntryLevelNormal},
      {"version 2", 2, ByteList(64, 0), "Doctor_bext_umid_notSet", true, ChartEntryLevelNormal},
      {"version 8: no such version", 8, ByteList(64, 0), "Doctor_bext_umid_notSet", true, ChartEntryLevelWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf({fmtChunk(), chunk("bext", bextFixed("free text", c.version, 0, c.umid)), dataChunk()});
    const auto bext = chunkRow(chart, "bext");
    ASSERT_NE(bext, nullptr);
    EXPECT_EQ(valueOf(*bext, "WAVEDoctor_bextChunk_contentItem_SMPTEUMID"), QORLocalizedString(c.umidValueKey));
    // What counts here is whether the row exists: before version 2 those bytes are no loudness and
    // must give no row.
    EXPECT_EQ(valueOf(*bext, "Doctor_bext_loudnessValue").has_value(), c.loudnessRows);
    EXPECT_EQ(bext->level(), c.level);
    EXPECT_EQ(valueOf(*bext, "free text"), std::nullopt) << "free text has no keys";
  }
  const Chart chart = chartOf({fmtChunk(), chunk("bext", bextFixed("", 1, 0, extended.data())), dataChunk()});
  // The source pack's time and date is shown as the hex of its eight bytes, each of them 2.
  EXPECT_EQ(valueOf(*chunkRow(chart, "bext"), "Doctor_bext_umid_timeDate"), "0202020202020202");
}

TEST(Bext, TextsInLatin1AndUTF8ReadAlike)
{
  // The first text is Latin-1, where E8 is è. That isn't valid UTF-8, as E8 would need two
  // continuation bytes and "ne" follows. The second spells the same letters in UTF-8, and both
  // must come out as UTF-8.
  for (const std::string& description : {std::string("Sc\xE8ne \xE0 Paris"), std::string("Sc\xC3\xA8ne \xC3\xA0 Paris")}) {
    const Chart chart = chartOf({fmtChunk(), chunk("bext", bextFixed(description, 1, 0)), dataChunk()});
    EXPECT_EQ(valueOf(*chunkRow(chart, "bext"), "WAVEDoctor_bextChunk_contentItem_description"),
              "Sc\xC3\xA8ne \xC3\xA0 Paris");
  }
}

}  // namespace
}  // namespace auscult::test::wave
