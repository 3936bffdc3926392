/*
 * Checks how chart rows turn values into text, in both directions: numbers and bytes into the hex
 * and decimal columns, rows and notes into HTML, and HTML fragments back into plain text. The two
 * tables of value cases hold closures which the test loop calls after setting a trace, so a
 * failure names its case. The plain text table holds strings that are already worked out when the
 * loop starts. No state is shared between the tests; each builds its own entries.
 */
#include "chart/ChartEntry.h"
#include "chart/ChunkChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "chart/Treatment.h"
#include "platform/FourCharCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace auscult {
namespace {

// The call is stored rather than its result, so it runs inside the loop, under the trace that
// prints the case's label.
struct HexCase {
  const char* what;
  std::function<std::string()> make;
  const char* expected;
};

// Gives the bytes 1, 2, 3 and so on up to the count; a count of 0 gives an empty list.
// Neighbouring bytes differ, so a swapped or dropped byte shows in the hex text.
std::vector<uint8_t> countingBytes(int count)
{
  std::vector<uint8_t> bytes;
  for (int i = 1; i <= count; ++i)
    bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

// The rule has upper-case digits, a blank after every second byte and at most sixteen bytes, with
// "..." joined on when more follow. Three bytes therefore read "4142 43", and seventeen stop at
// 0F10. Numbers show their most significant byte first, negative ones in two's complement: -2 as a
// short is FFFE. A string counts its closing zero byte, so "abc" ends in 6300 and the empty string
// gives "00".
TEST(HexString, FollowsTheDisplayRule)
{
  const HexCase cases[] = {
      {"no bytes", [] { return ChartEntry::hexStringForData({}); }, ""},
      {"one byte", [] { return ChartEntry::hexStringForData({0x41}); }, "41"},
      {"three bytes", [] { return ChartEntry::hexStringForData({0x41, 0x42, 0x43}); }, "4142 43"},
      {"sixteen bytes", [] { return ChartEntry::hexStringForData(countingBytes(16)); },
       "0102 0304 0506 0708 090A 0B0C 0D0E 0F10"},
      {"seventeen bytes", [] { return ChartEntry::hexStringForData(countingBytes(17)); },
       "0102 0304 0506 0708 090A 0B0C 0D0E 0F10..."},
      {"lower-case input digits", [] { return ChartEntry::hexStringForData({0xab, 0xcd}); }, "ABCD"},
      {"char", [] { return ChartEntry::hexStringForCharValue(0x0F); }, "0F"},
      {"short", [] { return ChartEntry::hexStringForShortValue(0x0102); }, "0102"},
      {"negative short", [] { return ChartEntry::hexStringForShortValue(-2); }, "FFFE"},
      {"int", [] { return ChartEntry::hexStringForIntValue(1); }, "0000 0001"},
      {"long long", [] { return ChartEntry::hexStringForLongLongValue(1); }, "0000 0000 0000 0001"},
      {"float", [] { return ChartEntry::hexStringForFloatValue(1.0f); }, "3F80 0000"},
      {"double", [] { return ChartEntry::hexStringForDoubleValue(0.5); }, "3FE0 0000 0000 0000"},
      {"string", [] { return ChartEntry::hexStringForString("abc"); }, "6162 6300"},
      {"empty string", [] { return ChartEntry::hexStringForString(""); }, "00"},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.make(), c.expected);
  }
}

// The closure must add exactly one row to the entry it is given; the loop checks that count and
// then reads row 0.
struct ContentCase {
  const char* what;
  std::function<void(ChartEntry&)> add;
  const char* bytes;
  const char* value;
};

// One call fills both columns, so each case pins the pair. The sign comes from the type: 0xFF as a
// signed char shows FF and -1, while an unsigned 0xFFFFFFFF shows 4294967295. Floats are written
// with six decimals and no exponent; 1e10 is exact in a float, so its digits carry no rounding.
// Generic data has bytes but an empty value.
TEST(ChartEntry, TypedContentItemsShowBytesAndValue)
{
  const ContentCase cases[] = {
      {"char 0xFF", [](ChartEntry& e) { e.addContentItemWithCharValue("n", static_cast<int8_t>(0xFF), false); }, "FF", "-1"},
      {"char 65", [](ChartEntry& e) { e.addContentItemWithCharValue("n", 65, false); }, "41", "65"},
      {"short -1", [](ChartEntry& e) { e.addContentItemWithShortValue("n", -1, false); }, "FFFF", "-1"},
      {"unsigned max", [](ChartEntry& e) { e.addContentItemWithUnsignedIntValue("n", 0xFFFFFFFFu, false); },
       "FFFF FFFF", "4294967295"},
      {"long long min", [](ChartEntry& e) { e.addContentItemWithLongLongValue("n", std::numeric_limits<int64_t>::min(), false); },
       "8000 0000 0000 0000", "-9223372036854775808"},
      {"float 1", [](ChartEntry& e) { e.addContentItemWithFloatValue("n", 1.0f, false); }, "3F80 0000", "1.000000"},
      {"float never an exponent", [](ChartEntry& e) { e.addContentItemWithFloatValue("n", 1e10f, false); },
       "5015 02F9", "10000000000.000000"},
      {"double 0.5", [](ChartEntry& e) { e.addContentItemWithDoubleValue("n", 0.5, false); },
       "3FE0 0000 0000 0000", "0.500000"},
      {"generic data", [](ChartEntry& e) { e.addGenericDataItem("n", countingBytes(18)); },
       "0102 0304 0506 0708 090A 0B0C 0D0E 0F10...", ""},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh entry for each case keeps the row at index 0.
    ChartEntry entry;
    c.add(entry);
    // This has to stop the test on failure, because indexing an empty list below would be
    // undefined.
    ASSERT_EQ(entry.contents().size(), 1u);
    EXPECT_EQ(entry.contents()[0].bytesString(), c.bytes);
    EXPECT_EQ(entry.contents()[0].valueString(), c.value);
  }
}

TEST(ChartEntry, StartsPlain)
{
  const auto entry = ChartEntry::entry();
  EXPECT_EQ(entry->level(), ChartEntryLevelNormal);
  EXPECT_FALSE(entry->isIndented());
  EXPECT_TRUE(entry->title().text.empty());
  EXPECT_FALSE(entry->hasDetails());
  EXPECT_FALSE(entry->details().has_value());
}

// The last constructor argument marks a faulty field: true adds the contentsError class to the
// table row, false leaves the tag bare. A note is given only its text, and rendering puts "Error:
// " in front.
TEST(ChartEntry, RendersRowsAndNotes)
{
  EXPECT_EQ(ChartEntryContent("Name", "00", "0", true).render(),
            "<tr class=\"contentsError\"><td>Name</td><td>00</td><td>0</td></tr>");
  EXPECT_EQ(ChartEntryContent("Name", "00", "0", false).render(), "<tr><td>Name</td><td>00</td><td>0</td></tr>");
  EXPECT_EQ(ChartEntryError("x").render(), "<div class=\"error\">Error: x</div>");
}

// What the front ends print: page fragments decoded, and a chunk row's title,
// which holds the code from the file as it is, unchanged.
TEST(ChartEntry, PlainTextOfEveryText)
{
  // Hands back the entry it was given, so a row can be made, titled and read in one expression.
  // Error rows go through it as their base type.
  const auto titled = [](std::shared_ptr<ChartEntry> entry, const char* title) {
    entry->setTitle(LocalizedText(title));
    return entry;
  };
  // Builds the expected title from the same localized format as the row, so these cases do not
  // depend on its wording. The code "&lt;" must come out as those four characters; decoding it
  // would leave a single "<".
  const auto chunkTitle = [](const char* code) { return localizedFormat("ChunkChartEntry_generic_title", code).text; };
  const auto error = ErrorChartEntry::entry();
  error->setDescription(LocalizedText("Size &gt; 4&nbsp;GB"));
  ChartEntry fields;
  fields.addContentItem(LocalizedText("Left &amp; right"), "00", "&quot;Take &lt;1&gt;&quot;", false);
  fields.addError(LocalizedText("ID &lt;b&gt;"));
  Treatment treatment;
  treatment.setName(LocalizedText("Cut &amp; pad"));
  treatment.setDescription(LocalizedText("Ends at &lt;data&gt;"));

  const struct {
    const char* what;
    std::string plain;
    std::string expected;
  } cases[] = {
      {"a row title", titled(ChartEntry::entry(), "&lt;b&gt; &amp; &quot;x&quot;")->plainTitle(), "<b> & \"x\""},
      {"an error row title", titled(ErrorChartEntry::entry(), "Duplicate &lt; chunk")->plainTitle(),
       "Duplicate < chunk"},
      {"a chunk row whose code reads like a reference",
       ChunkChartEntry::entryWithChunkName(fourCharCode("&lt;"), 2)->plainTitle(), chunkTitle("&lt;")},
      {"a chunk row whose code holds markup", ChunkChartEntry::entryWithChunkName(fourCharCode("<b>&"), 2)->plainTitle(),
       chunkTitle("<b>&")},
      {"an error description", error->plainDescription(), "Size > 4 GB"},
      {"a field name", fields.contents()[0].plainName(), "Left & right"},
      {"a field value", fields.contents()[0].plainValue(), "\"Take <1>\""},
      {"an error note", fields.errors()[0].plainDescription(), "ID <b>"},
      {"a treatment name", treatment.plainName(), "Cut & pad"},
      {"a treatment description", treatment.plainDescription(), "Ends at <data>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.plain, c.expected);
  }
}

}  // namespace
}  // namespace auscult
