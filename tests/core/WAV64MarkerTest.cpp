/*
 * Checks how a Wave64 marker chunk becomes a chart row. The tests build chunk data in memory from
 * a count and packed marker records, wrap it into a whole file and run a diagnosis on it. They
 * then compare the row's contents, its error notes and level, and the doctor's treatments. Most go
 * through one fixture that puts the marker chunk first and a data chunk after it, while the last
 * two lay out their own chunks to test the boundaries with the next chunk and with the end of the
 * file.
 */
#include "WAV64TestFile.h"

#include <gtest/gtest.h>

#include <string>

namespace auscult {
namespace {

using namespace test;

// One marker record: the 32 fixed bytes, then NAME; K is the name's length
// unless NAME_LENGTH is given.
Bytes& marker(Bytes& out, uint32_t id, int64_t position, const ByteList& name, std::optional<uint32_t> nameLength = {})
{
  // The cast keeps the bit pattern, so position -1 is written as eight FF bytes. No padding
  // follows the name, so the next record starts right after it.
  return out.u32le(id)                                                    // 0: marker ID
      .u32le(0)                                                           // 4: reserved
      .u64le(static_cast<uint64_t>(position))                             // 8: position, signed 64-bit
      .u64le(0)                                                           // 16: length, signed 64-bit
      .u32le(nameLength.value_or(static_cast<uint32_t>(name.size())))     // 24: K
      .u32le(0)                                                           // 28: reserved
      .bytes(name);                                                       // 32: K bytes of UTF-16LE
}

ByteList utf16(std::u16string_view text)
{
  Bytes bytes;
  // Copies code units, not characters: a surrogate pair becomes 4 bytes, a lone surrogate passes
  // through unchanged, and no terminator is added.
  for (const char16_t unit : text)
    bytes.u16le(unit);
  return bytes.data();
}

// The marker row of a file of a marker chunk holding DATA and a data chunk.
struct MarkerRow {
  explicit MarkerRow(const ByteList& data)
  {
    Bytes chunks;
    // The marker chunk comes first so that its row is entry 0. The data chunk keeps a
    // missing-sound finding out of the chart.
    chunk(chunks, markerGUID(), data).bytes(soundChunk());
    diagnosis = std::make_unique<Diagnosis>(wave64File(chunks));
    row = diagnosis->chunkAt(0);
  }
  // Held by pointer because the diagnosis can be built only after the constructor body has
  // assembled the file.
  std::unique_ptr<Diagnosis> diagnosis;
  std::shared_ptr<ChunkChartEntry> row;
};

TEST(WAV64Marker, TwoMarkersShowSevenNumberedRowsEach)
{
  Bytes data;
  data.u32le(2);                                 // 0: M
  marker(data, 7, 44100, utf16(u"AB"));          // 4: K = 4
  marker(data, 8, -1, utf16(u"CDE"));            // 40: K = 6
  MarkerRow marker(data.data());
  ASSERT_NE(marker.row, nullptr);
  EXPECT_TRUE(marker.diagnosis->result);
  EXPECT_EQ(marker.row->code(), 0u);
  EXPECT_EQ(marker.row->chunkTitle().key, "WAV64Doctor_markerChunk_title");
  EXPECT_EQ(marker.row->level(), ChartEntryLevelNormal);
  EXPECT_TRUE(marker.row->errors().empty());
  const auto& rows = marker.row->contents();
  // Row 0 is the count and each marker adds seven rows in record order, so marker n, counted from
  // 1, starts at row 7n - 6: its ID is at 1 or 8 and its name at 7 or 14.
  ASSERT_EQ(rows.size(), 1u + 2u * 7u);
  EXPECT_EQ(rows[0].valueString(), "2");
  // Numbers show their bytes with the highest first (44100 is AC44), while names show them in file
  // order (A is 4100).
  const struct {
    size_t index;
    const char* key;
    uint64_t number;
    std::string bytes;
    std::string value;
  } expected[] = {
      {1, "WAV64Doctor_markerChunk_contentItem_markerID", 1, "0000 0007", "7"},
      {3, "WAV64Doctor_markerChunk_contentItem_markerPosition", 1, "0000 0000 0000 AC44", "44100"},
      {5, "WAV64Doctor_markerChunk_contentItem_markerNameLength", 1, "0000 0004", "4"},
      {7, "WAV64Doctor_markerChunk_contentItem_markerName", 1, "4100 4200", "AB"},
      {8, "WAV64Doctor_markerChunk_contentItem_markerID", 2, "0000 0008", "8"},
      {10, "WAV64Doctor_markerChunk_contentItem_markerPosition", 2, "FFFF FFFF FFFF FFFF", "-1"},
      {14, "WAV64Doctor_markerChunk_contentItem_markerName", 2, "4300 4400 4500", "CDE"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(rows[e.index].name(), localizedFormat(e.key, e.number));
    EXPECT_EQ(rows[e.index].bytesString(), e.bytes);
    EXPECT_EQ(rows[e.index].valueString(), e.value);
    EXPECT_FALSE(rows[e.index].error());
  }
}

TEST(WAV64Marker, NamesDecodeAsUTF16LittleEndian)
{
  // The split literals matter: b is a hex digit, so joined to the escape before it, it would
  // become part of that escape. A lone surrogate decodes to U+FFFD without flagging the row. The
  // odd case has K = 3, which holds one whole code unit and a spare byte.
  const struct {
    const char* what;
    ByteList name;
    std::string value;
  } cases[] = {
      {"empty", {}, ""},
      {"accented", utf16(u"Caf\u00e9"), "Caf\xC3\xA9"},
      {"outside the basic plane", utf16(u"\U0001F600"), "\xF0\x9F\x98\x80"},
      {"lone surrogate", utf16(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b"},
      {"odd last byte ignored", Bytes().u16le('x').u8('y').data(), "x"},
      {"markup escaped", utf16(u"<b>&"), "&lt;b&gt;&amp;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data;
    data.u32le(1);
    marker(data, 1, 0, c.name);
    MarkerRow marker(data.data());
    ASSERT_NE(marker.row, nullptr);
    ASSERT_EQ(marker.row->contents().size(), 8u);
    EXPECT_EQ(marker.row->contents()[7].valueString(), c.value);
    EXPECT_FALSE(marker.row->contents()[7].error());
  }
}

TEST(WAV64Marker, ALongNameShowsItsFirst256Characters)
{
  const ByteList name = utf16(std::u16string(300, u'n'));
  Bytes data;
  data.u32le(1);
  marker(data, 1, 0, name);
  MarkerRow marker(data.data());
  ASSERT_NE(marker.row, nullptr);
  EXPECT_EQ(marker.row->contents()[7].valueString(), std::string(256, 'n') + "...");
  // The byte preview has its own limit: 16 bytes, or 8 of the 300 code units. Shortening either
  // text is not an error.
  EXPECT_EQ(marker.row->contents()[7].bytesString(), "6E00 6E00 6E00 6E00 6E00 6E00 6E00 6E00...");
  EXPECT_FALSE(marker.row->contents()[7].error());
}

TEST(WAV64Marker, NothingBeyondTheChunkIsListed)
{
  const struct {
    const char* what;
    ByteList data;
    size_t markersListed;
    std::string count;           // the count row's value
    bool countFlagged;
    bool nameFlagged;            // the last listed marker's name
    std::string lastName;
  } cases[] = {
      {"no markers", Bytes().u32le(0).data(), 0, "0", false, false, ""},
      {"empty chunk", {}, 0, "0", true, false, ""},
      {"chunk of 3 bytes", ByteList(3, 0), 0, "0", true, false, ""},
      {"count above what 32-byte records allow",
       [] {
         // The chunk holds 4 + 2 * 32 = 68 bytes, so only two of the five claimed markers are
         // listed, yet the count row still shows 5.
         Bytes data;
         data.u32le(5);
         marker(data, 1, 0, {});
         marker(data, 2, 0, {});
         return data.data();
       }(),
       2, "5", true, false, ""},
      {"the largest count",
       [] {
         Bytes data;
         data.u32le(0xFFFFFFFF);
         marker(data, 1, 0, utf16(u"A"));
         return data.data();
       }(),
       1, "4294967295", true, false, "A"},
      {"a name that runs past the chunk's end",
       [] {
         Bytes data;
         data.u32le(1);
         marker(data, 1, 0, utf16(u"abcde"), 100);  // K = 100, 10 bytes left
         return data.data();
       }(),
       1, "1", false, true, "abcde"},
      {"a name that leaves no room for the next record",
       [] {
         // Dividing the space by 32 would accept this count: 73 - 4 = 69 bytes could hold two bare
         // records. The first record takes 32 + 6 = 38 of them, leaving 31, so the shortage shows
         // only once the first name has been passed.
         Bytes data;
         data.u32le(2);
         marker(data, 1, 0, utf16(u"abc"));
         marker(data, 2, 0, {});
         return ByteList(data.data().begin(), data.data().end() - 1);  // the second record one byte short
       }(),
       1, "2", true, false, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MarkerRow marker(c.data);
    ASSERT_NE(marker.row, nullptr);
    EXPECT_TRUE(marker.diagnosis->result);
    const auto& rows = marker.row->contents();
    ASSERT_EQ(rows.size(), 1 + 7 * c.markersListed);
    EXPECT_EQ(rows[0].valueString(), c.count);
    EXPECT_EQ(rows[0].error(), c.countFlagged);
    // Without markers the last row is the count row, whose flag may be set while nameFlagged is
    // false.
    if (c.markersListed > 0) {
      EXPECT_EQ(rows.back().error(), c.nameFlagged);
      EXPECT_EQ(rows.back().valueString(), c.lastName);
    }
    // Each flagged row adds one note, and a single note raises the row to a warning. That is below
    // an error, so the walk goes on to the data chunk.
    const size_t notes = (c.countFlagged ? 1 : 0) + (c.nameFlagged ? 1 : 0);
    EXPECT_EQ(marker.row->errors().size(), notes);
    EXPECT_EQ(marker.row->level(), notes > 0 ? ChartEntryLevelWarning : ChartEntryLevelNormal);
    EXPECT_EQ(marker.diagnosis->doctor.numberOfTreatments(), 0u) << "nothing to repair";
  }
}

TEST(WAV64Marker, ACountOrNameLengthNeverReadsTheNextChunk)
{
  // A marker chunk whose count and name length reach into the "data" chunk
  // after it: the record stops at the marker chunk's end, and the data chunk
  // is still read as one.
  Bytes markers;
  markers.u32le(3);
  marker(markers, 1, 0, utf16(u"ab"), 4000);
  Bytes chunks;
  chunk(chunks, markerGUID(), markers.data());
  // The 4000 bytes of 0x41 give an overlong read something to take, so it would show up as extra
  // text after "ab".
  chunk(chunks, guid("data"), ByteList(4000, 0x41));
  Diagnosis diagnosis(wave64File(chunks));
  EXPECT_TRUE(diagnosis.result);
  ASSERT_EQ(diagnosis.chart.size(), 2u);
  const auto& rows = diagnosis.chunkAt(0)->contents();
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.back().valueString(), "ab");
  EXPECT_EQ(rows.back().bytesString(), "6100 6200");
  EXPECT_EQ(diagnosis.chunkAt(1)->chunkTitle().key, "WAV64Doctor_dataChunk_title");
}

TEST(WAV64Marker, AMarkerChunkPastTheEndOfTheFileIsReported)
{
  Bytes chunks;
  chunks.bytes(markerGUID()).u64le(24 + 1000).u32le(0);  // 40: claims 1000 bytes, holds 4
  const ByteList bytes = wave64File(chunks);
  Diagnosis diagnosis(bytes);
  EXPECT_FALSE(diagnosis.result);
  // The error ends the walk, so no finding about the absent data chunk follows.
  ASSERT_EQ(diagnosis.chart.size(), 1u);
  const auto error = diagnosis.errorAt(0);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->title().text, localizedFormat("Doctor_error_title", "marker").text);
  ASSERT_EQ(diagnosis.doctor.numberOfTreatments(), 1u);
  const auto& patch = *diagnosis.doctor.treatmentAtIndex(0)->objectInDataTreatmentsAtIndex(0);
  // The size field follows the 16-byte GUID of the chunk at 40. The file is 40 + 24 + 4 = 68 bytes
  // long, so the repaired size is 68 - 40 = 28, header included.
  EXPECT_EQ(patch.position(), 56u);
  EXPECT_EQ(patch.data(), Bytes().u64le(28).data());
}

}  // namespace
}  // namespace auscult
