// Chunks other programs write: named, their bytes shown, never a finding.
#include "MetadataFixtures.h"

#include <gtest/gtest.h>

namespace auscult::test::wave {
namespace {

TEST(KnownChunks, AreNamedAndShowTheirBytes)
{
  struct Case {
    const char* id;
    const char* titleKey;
  };
  // Ids are exactly four characters, so "PAD " keeps its blank. The title key of "_PMX" drops the
  // leading underscore.
  const Case cases[] = {
      {"LGWV", "KnownChunk_LGWV_title"}, {"minf", "KnownChunk_minf_title"}, {"_PMX", "KnownChunk_PMX_title"},
      {"FLLR", "KnownChunk_FLLR_title"}, {"PAD ", "KnownChunk_PAD_title"}, {"cart", "KnownChunk_cart_title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Chart chart = chartOf({fmtChunk(), dataChunk(), chunk(c.id, Bytes().text("abcd").data())});
    const auto row = chunkRow(chart, c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->chunkTitle().key, c.titleKey);
    // The letters abcd are the bytes 61 62 63 64, shown in hexadecimal in groups of two.
    EXPECT_EQ(row->contents().at(0).bytesString(), "6162 6364");
    EXPECT_EQ(row->level(), ChartEntryLevelNormal);
  }
  // An id outside the table still gets a row, under the one general title for unknown chunks.
  const Chart unknown = chartOf({fmtChunk(), dataChunk(), chunk("zzzz", Bytes().text("abcd").data())});
  EXPECT_EQ(chunkRow(unknown, "zzzz")->chunkTitle().key, "ChunkChartEntry_unknown_title");
}

}  // namespace
}  // namespace auscult::test::wave
