#include "clinic/Clinic.h"
#include "core/RecordingWindow.h"
#include "support/AIFFFile.h"
#include "support/AUFile.h"
#include "support/CAFFile.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"
#include "support/Wave64File.h"

#include <gtest/gtest.h>

namespace auscult {
namespace {

using namespace test;

struct Admitted {
  TemporaryFolder folder;
  RecordingWindow window;
  Clinic clinic{window};

  const Chart& admit(const ByteList& bytes, const char* name = "take")
  {
    clinic.admitPatient(folder.write(name, bytes));
    return clinic.chart();
  }
};

// The row whose plain title starts with PREFIX.
const ChartEntry* rowTitled(const Chart& chart, std::string_view prefix)
{
  for (const auto& entry : chart) {
    if (entry->plainTitle().starts_with(prefix))
      return entry.get();
  }
  return nullptr;
}

// Each container's chunk rows: where the header starts, then header, data
// and pad lengths, cut where the file ends.
TEST(ChartRegions, ChunkRowsLieWhereTheirChunksLie)
{
  const ByteList sound(6, 0);
  const ByteList odd(5, 'x');
  struct Case {
    const char* name;
    ByteList file;
    const char* row;
    FileRegion region;
  };
  const Case cases[] = {
      {"WAVE fmt", RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("data", sound), "fmt ", {12, 8, 16, 0}},
      {"WAVE data", RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("data", sound), "data", {36, 8, 6, 0}},
      {"WAVE odd chunk with its pad byte",
       RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 8)).chunk("abcd", odd).chunk("data", sound), "abcd", {36, 8, 5, 1}},
      {"AIFF COMM", AIFFFile().chunk("COMM", commFields(1, 3, 16)).chunk("SSND", ssndFields(sound)), "COMM",
       {12, 8, 18, 0}},
      {"CAF desc", CAFFile().chunk("desc", Desc{}).chunk("data", cafData(ByteList(8, 0))), "desc", {8, 12, 32, 0}},
      {"CAF data", CAFFile().chunk("desc", Desc{}).chunk("data", cafData(ByteList(8, 0))), "data", {52, 12, 12, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admitted admitted;
    const ChartEntry* row = rowTitled(admitted.admit(c.file), c.row);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->region());
    EXPECT_EQ(*row->region(), c.region);
  }
}

// A chunk whose size runs past the end of the file: its finding stands in
// its place with the bytes that are there.
TEST(ChartRegions, AFindingInAChunksPlaceHasTheChunksBytesUpToTheEnd)
{
  Admitted admitted;
  const ByteList file = RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).raw(riffChunkWithSize("data", 1000, ByteList(10, 0)));
  const Chart& chart = admitted.admit(file);
  const auto finding = std::find_if(chart.begin(), chart.end(), [](const auto& entry) {
    return entry->level() >= ChartEntryLevelWarning && entry->region();
  });
  ASSERT_NE(finding, chart.end());
  EXPECT_EQ((*finding)->region()->start, 36u);
  EXPECT_EQ((*finding)->region()->end(), file.size());
}

TEST(ChartRegions, TheAUHeaderRowCoversTheHeader)
{
  Admitted admitted;
  const Chart& chart = admitted.admit(AUFile().sampleRate(8000).channels(1).sound(ByteList(8, 1)), "take.au");
  const auto header = std::find_if(chart.begin(), chart.end(), [](const auto& entry) { return entry->kind() == "auHeader"; });
  ASSERT_NE(header, chart.end());
  ASSERT_TRUE((*header)->region());
  EXPECT_EQ(*(*header)->region(), (FileRegion{0, 24, 0, 0}));
}

// The fields a reader decodes know their bytes: each range holds the bytes
// the row shows, and lies within the chunk's data.
TEST(ChartRegions, FieldRowsKnowTheirBytes)
{
  Admitted admitted;
  const Chart& chart = admitted.admit(RIFFFile().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", ByteList(8, 0)));
  const ChartEntry* fmt = rowTitled(chart, "fmt ");
  ASSERT_NE(fmt, nullptr);
  struct Expected {
    const char* name;
    ByteRange range;
  };
  const Expected expected[] = {
      {"Compression code", {20, 2}}, {"Channels", {22, 2}},        {"Sample rate", {24, 4}},
      {"Bytes per second", {28, 4}}, {"Block alignment", {32, 2}}, {"Bits per sample", {34, 2}},
  };
  for (const Expected& field : expected) {
    SCOPED_TRACE(field.name);
    const auto found = std::find_if(fmt->contents().begin(), fmt->contents().end(),
                                    [&](const ChartEntryContent& content) { return content.plainName() == field.name; });
    ASSERT_NE(found, fmt->contents().end());
    EXPECT_EQ(found->range(), field.range);
  }
}

// A field row takes the range of the latest read whose bytes it shows; a
// row of other bytes, or of none, takes none.
TEST(ChartRegions, AFieldRowTakesTheReadOfItsOwnBytes)
{
  ChartEntry entry;
  entry.noteFieldRead({10, 2}, ChartEntry::hexStringForShortValue(1));
  entry.noteFieldRead({12, 4}, ChartEntry::hexStringForIntValue(7));
  entry.addContentItemWithShortValue({"one", ""}, 1, false);
  entry.addContentItemWithUnsignedIntValue({"other", ""}, 8, false);
  entry.addContentItem({"computed", ""}, "", "3 s", false);
  entry.addContentItemWithUnsignedIntValue({"seven", ""}, 7, false);
  entry.addContentItemWithUnsignedIntValue({"seven again", ""}, 7, false);
  ASSERT_EQ(entry.contents().size(), 5u);
  EXPECT_EQ(entry.contents()[0].range(), (ByteRange{10, 2}));
  EXPECT_EQ(entry.contents()[1].range(), std::nullopt);
  EXPECT_EQ(entry.contents()[2].range(), std::nullopt);
  EXPECT_EQ(entry.contents()[3].range(), (ByteRange{12, 4}));
  EXPECT_EQ(entry.contents()[4].range(), std::nullopt) << "a read gives its range once";
}

}  // namespace
}  // namespace auscult
