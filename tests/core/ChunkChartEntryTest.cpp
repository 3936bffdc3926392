/*
 * Follows a chunk row from its creation with a code and a length, through the setters the reader
 * calls, to the HTML page that details() builds. Code 0 stands for a row without a code, which
 * changes both the row title and the page heading. The page is searched for fragments instead of
 * being compared whole, so its surrounding markup may change without breaking these tests.
 */
#include "chart/ChunkChartEntry.h"

#include "platform/FourCharCode.h"

#include <gtest/gtest.h>

#include <regex>

namespace auscult {
namespace {

// The row title comes from the code at once, while the chunk title, usage and description start as
// the localized texts for an unknown kind. The length 18 is 0x12, hence "0000 0012".
TEST(ChunkChartEntry, MadeForACodeIsAnIndentedRowTitledByTheCode)
{
  const auto entry = ChunkChartEntry::entryWithChunkName(fourCharCode("JUNK"), 18);
  EXPECT_EQ(entry->title(), localizedFormat("ChunkChartEntry_generic_title", "JUNK"));
  EXPECT_EQ(entry->level(), ChartEntryLevelNormal);
  EXPECT_TRUE(entry->isIndented());
  EXPECT_EQ(entry->lengthString(), "0000 0012");
  EXPECT_EQ(entry->kind(), "chunk");
  EXPECT_EQ(entry->describedCode(), fourCharCode("JUNK"));
  EXPECT_EQ(entry->describedLength(), 18u);
  EXPECT_TRUE(entry->hasDetails());
  // The defaults of an unrecognised kind until the reader sets its own.
  EXPECT_EQ(entry->chunkTitle(), localized("ChunkChartEntry_unknown_title"));
  EXPECT_EQ(entry->usage(), localized("ChunkChartEntry_unknown_usage"));
  EXPECT_EQ(entry->description(), localized("ChunkChartEntry_unknown_description"));
}

// Without a code the row title is built from the chunk title, or from the default one if none was
// set. With a code, setting the chunk title leaves the row title alone.
TEST(ChunkChartEntry, ChunkTitleSetsTheRowTitleOnlyWithoutACode)
{
  struct Case {
    const char* what;
    uint32_t code;
    // Empty means the setter is not called at all, which leaves the default in place.
    std::optional<std::string> chunkTitle;
    LocalizedText expectedTitle;
  };
  const Case cases[] = {
      {"code 0, titled", 0, "Marker list", localizedFormat("ChunkChartEntry_known_title", "Marker list")},
      {"code 0, never titled", 0, std::nullopt,
       localizedFormat("ChunkChartEntry_known_title", QORLocalizedString("ChunkChartEntry_unknown_title"))},
      {"a code keeps its title", fourCharCode("fmt "), "Format", localizedFormat("ChunkChartEntry_generic_title", "fmt ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entry = ChunkChartEntry::entryWithChunkName(c.code, 4);
    if (c.chunkTitle)
      entry->setChunkTitle(LocalizedText(*c.chunkTitle));
    EXPECT_EQ(entry->title(), c.expectedTitle);
  }
}

// The length is 2^32 + 5. The hex column keeps the low 32 bits, which are 5, while the decimal
// column shows the full 4294967301.
TEST(ChunkChartEntry, LengthStringShowsTheLow32Bits)
{
  // The 1 must be 64 bits wide, since shifting a 32-bit value by 32 is undefined.
  const auto entry = ChunkChartEntry::entryWithChunkName(fourCharCode("data"), (uint64_t{1} << 32) + 5);
  EXPECT_EQ(entry->length(), 4294967301u);
  EXPECT_EQ(entry->lengthString(), "0000 0005");
  const std::string page = entry->details().value();
  EXPECT_NE(page.find("<td>0000 0005</td><td>4294967301</td>"), std::string::npos) << page;
}

TEST(ChunkChartEntry, PageFillsEveryPlaceholder)
{
  struct Case {
    const char* what;
    uint32_t code;
    const char* heading;  // the page's h1: code part, then the chunk title
  };
  const Case cases[] = {
      {"a code", fourCharCode("JUNK"), "<h1>JUNK - Filler</h1>"},
      {"code 0 shows no code", 0, "<h1>Filler</h1>"},
      // A code is text from the file: escaped on the page, plain in the row title.
      {"a code with markup", fourCharCode("<b>&"), "<h1>&lt;b&gt;&amp; - Filler</h1>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entry = ChunkChartEntry::entryWithChunkName(c.code, 18);
    entry->setChunkTitle(LocalizedText("Filler"));
    entry->setUsage(LocalizedText("WAV files"));
    entry->setDescription(LocalizedText("Space kept free"));
    const std::string page = entry->details().value();
    EXPECT_NE(page.find(c.heading), std::string::npos) << page;
    EXPECT_NE(page.find("WAV files"), std::string::npos);
    EXPECT_NE(page.find("Space kept free"), std::string::npos);
    EXPECT_NE(page.find("<td>0000 0012</td><td>18</td>"), std::string::npos);
    // A placeholder is letters between two percent signs; a match means one was left unfilled. The
    // texts set above hold no percent sign, so they cannot cause a match.
    EXPECT_FALSE(std::regex_search(page, std::regex("%[A-Za-z]+%"))) << page;
    // No field or note was added, so neither error tag may appear.
    EXPECT_EQ(page.find("<tr class=\"contentsError\">"), std::string::npos);
    EXPECT_EQ(page.find("<div class=\"error\">"), std::string::npos);
  }
  // The expected text is written out here, so this line also pins the wording of the generic
  // title.
  EXPECT_EQ(ChunkChartEntry::entryWithChunkName(fourCharCode("<b>&"), 0)->title().text, "<b>& chunk");
}

// The first row is flagged as an error and the second is not, so only the first carries the class.
// 44100 is 0xAC44, shown as four bytes: "0000 AC44".
TEST(ChunkChartEntry, PageListsFieldRowsAndErrorNotesInOrder)
{
  const auto entry = ChunkChartEntry::entryWithChunkName(fourCharCode("fmt "), 16);
  entry->addContentItemWithShortValue(LocalizedText("Channels"), 0, true);
  entry->addContentItemWithUnsignedIntValue(LocalizedText("Sample rate"), 44100, false);
  entry->addError(LocalizedText("No channels"));
  const std::string page = entry->details().value();
  const size_t channels = page.find("<tr class=\"contentsError\"><td>Channels</td><td>0000</td><td>0</td></tr>");
  const size_t rate = page.find("<tr><td>Sample rate</td><td>0000 AC44</td><td>44100</td></tr>");
  const size_t note = page.find("<div class=\"error\">Error: No channels</div>");
  // The searches must succeed before positions are compared: a failed one gives npos, the largest
  // size_t, and a missing second row would then still count as coming after the first.
  ASSERT_NE(channels, std::string::npos) << page;
  ASSERT_NE(rate, std::string::npos) << page;
  ASSERT_NE(note, std::string::npos) << page;
  EXPECT_LT(channels, rate);
}

}  // namespace
}  // namespace auscult
