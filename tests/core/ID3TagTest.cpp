// ID3v2 tags in chunks: decoded on their own, and as a WAVE file's rows and findings.
#include "MetadataFixtures.h"

#include "metadata/ID3Tag.h"

#include <gtest/gtest.h>

namespace auscult::test::wave {
namespace {

// The decoder alone: the header's fields, what is unreadable, and the frames.
TEST(ID3Tag, DecodesTheHeaderAndTheFrames)
{
  // Two cases of the table and the field checks at the end share this tag, so its two frames and
  // their order are repeated in the expected id lists.
  const ByteList v3 = id3Tag(3, {{"TIT2", "Title"}, {"TPE1", "Band"}}, 10);
  ByteList flagged = id3Tag(4, {{"TIT2", "T"}});
  // Three bytes of "ID3" and two of version come first, so byte 5 holds the flags. In version 2.4
  // the footer is bit 0x10 and unsynchronisation bit 0x80, which is why the last check finds the
  // latter clear.
  flagged[5] = 0x10;  // a footer is present
  struct Case {
    const char* name;
    ByteList bytes;
    // Given apart from the bytes, so that a chunk can be shorter than its tag while the decoder
    // still gets every byte.
    uint64_t chunkLength;
    bool empty;
    bool headerUnsound;
    bool pastChunk;
    bool framesUnreadable;
    std::vector<std::string> frames;
  };
  // A header is "ID3", major version, revision, flags and four size bytes of seven bits each.
  // 0x80808080 sets the top bit of all four, so that header is unsound. A size of 0 is sound but
  // leaves no frame to read, which sets framesUnreadable, as do ten question marks after a size of
  // 10. With a chunk length 4 short of v3, pastChunk is set and both frames are still read.
  const Case cases[] = {
      {"an empty chunk", {}, 0, true, false, false, false, {}},
      {"no header", textBytes("TAG not a tag at all"), 20, false, true, false, false, {}},
      {"version 9", Bytes().text("ID3").u8(9).zeros(20).data(), 24, false, true, false, false, {}},
      {"a size byte over 0x7F", Bytes().text("ID3").u8(3).u8(0).u8(0).u32be(0x80808080).data(), 10, false, true,
       false, false, {}},
      {"version 2.3 with two frames", v3, v3.size(), false, false, false, false, {"TIT2", "TPE1"}},
      {"a tag declaring more than the chunk", v3, v3.size() - 4, false, false, true, false, {"TIT2", "TPE1"}},
      {"a header of no tag", Bytes().text("ID3").u8(3).zeros(6).data(), 10, false, false, false, true, {}},
      {"frames that cannot be read", Bytes().text("ID3").u8(3).zeros(5).u8(10).text("??????????").data(), 20, false,
       false, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ID3Tag tag = ID3Tag::decode(c.bytes, c.chunkLength);
    EXPECT_EQ(tag.empty, c.empty);
    EXPECT_EQ(tag.headerUnsound, c.headerUnsound);
    EXPECT_EQ(tag.pastChunk, c.pastChunk);
    EXPECT_EQ(tag.framesUnreadable, c.framesUnreadable);
    std::vector<std::string> frames;
    for (const ID3Tag::Frame& frame : tag.frames)
      frames.push_back(frame.id);
    EXPECT_EQ(frames, c.frames);
  }
  const ID3Tag tag = ID3Tag::decode(v3, v3.size());
  EXPECT_EQ(tag.majorVersion, 3u);
  // The declared size covers the whole tag, header included, so it can be compared with the chunk
  // length directly.
  EXPECT_EQ(tag.declaredSize, v3.size());
  EXPECT_TRUE(tag.frames[0].isText);
  EXPECT_EQ(tag.frames[0].text, "Title");
  const ID3Tag withFooter = ID3Tag::decode(flagged, flagged.size());
  EXPECT_TRUE(withFooter.footer);
  EXPECT_FALSE(withFooter.unsynchronisation);
}

TEST(ID3, TagsOfVersionsThreeAndFourShowTheirFrames)
{
  struct Case {
    const char* name;
    const char* id;
    uint8_t major;
    std::string title;
  };
  // The same word in two encodings: é is E9 in Latin-1 and C3 A9 in UTF-8. Both rows must show the
  // UTF-8 form, so the 2.3 title has to be converted on the way.
  const Case cases[] = {
      {"v2.3 in an id3 chunk", "id3 ", 3, "Caf\xE9"},
      {"v2.4 in an ID3 chunk", "ID3 ", 4, "Caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteList tag = id3Tag(c.major, {{"TIT2", c.title}, {"TPE1", "Band"}}, 20);
    const Chart chart = chartOf({fmtChunk(), dataChunk(), chunk(c.id, tag)});
    const auto row = chunkRow(chart, c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->level(), ChartEntryLevelNormal);
    EXPECT_EQ(valueOf(*row, "Doctor_ID3_version"), "2." + std::to_string(c.major) + ".0");
    EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_ID3_frame", "TIT2")), "Caf\xC3\xA9");
    EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_ID3_frame", "TPE1")), "Band");
    EXPECT_EQ(valueOf(*row, "Doctor_ID3_size"), QORLocalizedFormat("Doctor_ID3_size_value", tag.size(), tag.size()));
  }
}

TEST(ID3, AnUnreadableOrOversizedTagIsAFinding)
{
  const ByteList tag = id3Tag(3, {{"TIT2", "Title"}});
  // The header is untouched and still declares the full size, four bytes more than the chunk now
  // holds.
  ByteList cut(tag.begin(), tag.end() - 4);
  struct Case {
    const char* name;
    ByteList data;
    uint32_t level;
  };
  // An empty chunk has nothing in it that could be wrong and stays normal; the four others raise
  // the level of the chunk's own row.
  const Case cases[] = {
      {"an empty chunk", {}, ChartEntryLevelNormal},
      {"no ID3 header", Bytes().text("TAG not a tag at all").data(), ChartEntryLevelWarning},
      {"version 9", Bytes().text("ID3").u8(9).zeros(20).data(), ChartEntryLevelWarning},
      {"a size that is not sync-safe", Bytes().text("ID3").u8(3).u8(0).u8(0).u32be(0x80808080).data(),
       ChartEntryLevelWarning},
      {"a tag declaring more than the chunk", cut, ChartEntryLevelWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf({fmtChunk(), dataChunk(), chunk("id3 ", c.data)});
    const auto row = chunkRow(chart, "id3 ");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->level(), c.level);
  }
}

}  // namespace
}  // namespace auscult::test::wave
