// iXML documents: decoded on their own, and as the rows of a WAVE file's iXML chunk.
#include "MetadataFixtures.h"

#include "metadata/IXML.h"

#include <gtest/gtest.h>

namespace auscult::test::wave {
namespace {

// The decoder alone: the fields by their paths, what the document says of
// the audio, a blank chunk and a document that breaks.
TEST(IXML, DecodesTheFieldsAndTheFactsOfTheAudio)
{
  struct Case {
    const char* name;
    std::string text;
    bool blank;
    // Paths leave out the root BWFXML and are compared in document order.
    std::vector<std::string_view> paths;
    std::optional<double> timecodeRate;
    std::optional<uint64_t> timestamp;
    std::optional<uint64_t> breaksOnLine;
  };
  // The count of 5 keeps the two NULs, at which a plain literal would end. The halves of the
  // timestamp merge into one field: HI 1 and LO 2 give 1 * 2^32 + 2 = 4294967298, while LO alone
  // gives neither a field nor a fact. A rate of 0/0 keeps its field but yields no rate. In the
  // last case TAKE is listed too, because its text was read before the wrong closing tag.
  const Case cases[] = {
      {"reserved room of NULs", std::string(64, '\0'), true, {}, std::nullopt, std::nullopt, std::nullopt},
      {"blanks and NUL padding", std::string(" \r\n\0\0", 5), true, {}, std::nullopt, std::nullopt, std::nullopt},
      {"a scene and a drop-frame rate",
       "<BWFXML><SCENE> 12A </SCENE><SPEED><TIMECODE_RATE>30000/1001</TIMECODE_RATE></SPEED></BWFXML>", false,
       {"SCENE", "SPEED/TIMECODE_RATE"}, 30000.0 / 1001, std::nullopt, std::nullopt},
      {"a rate of 0 over 0 is no rate", "<BWFXML><SPEED><TIMECODE_RATE>0/0</TIMECODE_RATE></SPEED></BWFXML>", false,
       {"SPEED/TIMECODE_RATE"}, std::nullopt, std::nullopt, std::nullopt},
      {"a timestamp of two halves",
       "<BWFXML><SPEED><TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>1</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>"
       "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>2</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO></SPEED></BWFXML>",
       false, {"SPEED/TIMESTAMP_SAMPLES_SINCE_MIDNIGHT"}, std::nullopt, (uint64_t{1} << 32) + 2, std::nullopt},
      {"half a timestamp is none",
       "<BWFXML><SPEED><TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>2</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO></SPEED></BWFXML>",
       false, {}, std::nullopt, std::nullopt, std::nullopt},
      {"tracks and history", "<BWFXML><TRACK_LIST><TRACK_COUNT>1</TRACK_COUNT><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX>"
                             "<NAME>Boom</NAME></TRACK></TRACK_LIST><HISTORY><PARENT_UID>p</PARENT_UID></HISTORY>"
                             "</BWFXML>",
       false, {"TRACK_LIST/TRACK_COUNT", "TRACK_LIST/TRACK", "HISTORY/PARENT_UID"}, std::nullopt, std::nullopt,
       std::nullopt},
      {"another root holds no fields", "<OTHER><SCENE>1</SCENE></OTHER>", false, {}, std::nullopt, std::nullopt,
       std::nullopt},
      {"a break on line 3 keeps the scene before it", "<BWFXML>\n<SCENE>1</SCENE>\n<TAKE>2</TAKEN>\n</BWFXML>", false,
       {"SCENE", "TAKE"}, std::nullopt, std::nullopt, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IXML ixml = IXML::decode(c.text);
    EXPECT_EQ(ixml.blank, c.blank);
    std::vector<std::string_view> paths;
    for (const IXMLField& field : ixml.fields)
      paths.push_back(field.path);
    EXPECT_EQ(paths, c.paths);
    // The doubles are compared exactly, so the decoder has to arrive at the same quotient as
    // 30000.0 / 1001, about 29.97.
    EXPECT_EQ(ixml.facts.timecodeRate, c.timecodeRate);
    EXPECT_EQ(ixml.facts.timestampSamples, c.timestamp);
    EXPECT_EQ(ixml.malformed.has_value(), c.breaksOnLine.has_value());
    // The check above doesn't stop the test, so both optionals are tested before either is
    // dereferenced.
    if (ixml.malformed && c.breaksOnLine) {
      EXPECT_EQ(ixml.malformed->place.line, *c.breaksOnLine);
    }
  }
  // Cases are picked by position: 6 is the one with tracks and history, 2 the one with the scene.
  // A case inserted before them shifts these indexes.
  const IXML tracks = IXML::decode(cases[6].text);
  // Field 1 is the TRACK, after TRACK_COUNT. Its text joins the channel index and the name, and
  // its number tells several tracks apart.
  EXPECT_EQ(tracks.fields[1].text, "1: Boom");
  EXPECT_EQ(tracks.fields[1].number, 1u);
  EXPECT_EQ(tracks.facts.trackCount, 1u);
  EXPECT_EQ(IXML::decode(cases[2].text).fields[0].text, "12A") << "texts are trimmed";
}

TEST(IXML, PlacesOfOffsetsCountLinesAndColumnsFromOne)
{
  struct Case {
    uint64_t offset;
    uint64_t line;
    uint64_t column;
  };
  const Case cases[] = {{0, 1, 1}, {2, 1, 3}, {3, 2, 1}, {5, 3, 1}, {99, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const TextPlace place = placeOfOffset("ab\nc\nd", c.offset);
    EXPECT_EQ(place.line, c.line);
    EXPECT_EQ(place.column, c.column);
  }
}

TEST(IXML, KeyFieldsBecomeRowsAndTheDocumentTheLast)
{
  const std::string document = ixml(kSpeed, "<FILE_SET><TOTAL_FILES>2</TOTAL_FILES><FILE_SET_INDEX>A</FILE_SET_INDEX>"
                                            "</FILE_SET><HISTORY><ORIGINAL_FILENAME>T03.WAV</ORIGINAL_FILENAME></HISTORY>");
  // The iXML chunk stands before the data chunk, and its rows must come out complete all the same.
  const Chart chart = chartOf({fmtAt(48000, 2, 16), chunk("iXML", textBytes(document)), chunk("data", ByteList(8))});
  const auto row = chunkRow(chart, "iXML");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->level(), ChartEntryLevelNormal);
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_scene"), "12A");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_take"), "3");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_tape"), "Day 4");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_circled"), "TRUE");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_timecodeRate"), "25/1");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_timestampSamples"), "172824000");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_trackCount"), "2");
  EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_iXML_track", 2)), "2: Lav & more");
  // The index is a letter here, so it has to be carried as text and not read as a number.
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_fileSetIndex"), "A");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_originalFilename"), "T03.WAV");
  // The document's row comes after the rows of the fields and holds the text unchanged, markup
  // included.
  EXPECT_EQ(row->contents().back().name().key, "Doctor_iXML_document");
  EXPECT_EQ(row->contents().back().plainValue(), document);
  EXPECT_TRUE(noteKeys(chart).empty()) << "the iXML agrees with the format";
}

TEST(IXML, MalformedXMLNamesWhereItBreaksAndKeepsTheFieldsBefore)
{
  // Line 8 opens TRACK_LIST, which a wrong closing tag breaks.
  const std::string broken = "<BWFXML>\n<SCENE>7</SCENE>\n<TAKE>2</TAKE>\n<NOTE>a < b</NOTE>\n</BWFXML>\n";
  const Chart chart = chartOf({fmtChunk(), chunk("iXML", textBytes(broken)), dataChunk()});
  const auto row = chunkRow(chart, "iXML");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->level(), ChartEntryLevelWarning);
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_scene"), "7");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_take"), "2");
  // Stops the test unless there is exactly one error, because the lines below index the first.
  ASSERT_EQ(row->errors().size(), 1u);
  EXPECT_EQ(row->errors()[0].description().key, "Doctor_iXML_error_malformed");
  // Only the line is pinned; the column may be whichever one the parser reports.
  EXPECT_NE(row->errors()[0].description().text.find("line 4, column"), std::string::npos)
      << row->errors()[0].description().text;
}

TEST(IXML, NoDoctypeIsReadAndNoEntityExpanded)
{
  // The DOCTYPE declares x as the content of an external file, and the scene consists of nothing
  // but a reference to it.
  const std::string document = "<?xml version=\"1.0\"?><!DOCTYPE BWFXML [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                               "<BWFXML><SCENE>&x;</SCENE></BWFXML>";
  const Chart chart = chartOf({fmtChunk(), chunk("iXML", textBytes(document)), dataChunk()});
  const auto row = chunkRow(chart, "iXML");
  ASSERT_NE(row, nullptr);
  const auto scene = valueOf(*row, "Doctor_iXML_scene");
  // Both a missing scene row and one with other text pass. Only the file's content would bring in
  // "root", the usual first account of a Unix password file.
  EXPECT_TRUE(!scene || scene->find("root") == std::string::npos);
}

}  // namespace
}  // namespace auscult::test::wave
