// The AIFF doctor's chunk readers: every field row, its check, the level and
// the error notes they leave, and the limits of what a reader reads.
#include "AIFFTestFiles.h"

#include "platform/FourCharCode.h"

#include <gtest/gtest.h>

#include <string>

namespace auscult {
namespace {

using namespace test;

// One expected line of a chart entry. expectEntry compares these four fields with the name(),
// bytesString(), valueString() and error() of the content item at the same position.
struct Row {
  LocalizedText name;
  // The raw field as hex in groups of two bytes, so three bytes read "6162 63". Past 16 bytes the
  // expected string ends in "...", and an empty field gives an empty string.
  std::string bytes;
  // The decoded field as the chart shows it, with markup already escaped: a "<" in the file is
  // expected as "&lt;". It stays empty for fields shown as bytes alone, such as sound data.
  std::string value;
  // Whether this row itself is flagged. The note's wording is checked apart, through
  // ReaderCase::errors, because a note can exist without a flagged row, as with an SSND chunk of 7
  // bytes.
  bool error = false;
};

// Builds a row whose label takes no argument. The overload below puts a record number into the
// label, for the repeated fields of MARK and COMT.
Row row(const char* key, std::string bytes, std::string value, bool error = false)
{
  return {localized(key), std::move(bytes), std::move(value), error};
}

// A row of record INDEX, its label made from KEY with the index.
Row row(const char* key, uint32_t index, std::string bytes, std::string value, bool error = false)
{
  // The index counts records from 1, as the MARK and COMT tables use it: the first marker's ID row
  // is row(id, 1, ...).
  return {localizedFormat(key, index), std::move(bytes), std::move(value), error};
}

// One file and the complete picture expected of one of its chart entries. The tables list these as
// aggregates, so the field order here is the order in which the cases are written.
struct ReaderCase {
  // Names the case in a failure message. It is a bare pointer, so a caller that builds the text
  // must keep the string alive until expectEntry returns.
  const char* what;
  ByteList file;
  size_t entryIndex;  // of the entry under test in the chart
  // The level of the entry as a whole. The cases show how it follows from the findings: no finding
  // leaves it normal, and the gravest finding decides where there are several.
  uint32_t level;
  std::vector<Row> rows;
  // The notes in the order the reader leaves them. The empty default lets a case without findings
  // leave the field out, and it still asserts that no note appears.
  std::vector<LocalizedText> errors = {};
};

// Diagnoses the whole file, then compares one entry with the case. The ASSERT macros return from
// this function alone, so a caller's loop goes on to its next case after a failure here. They also
// require the function to return void.
void expectEntry(const ReaderCase& c)
{
  SCOPED_TRACE(c.what);
  auto diagnosis = diagnoseAIFF(c.file);
  // The index is checked before it is used: a walk that stopped early leaves a shorter chart, and
  // reading past its end would be undefined.
  ASSERT_GT(diagnosis->chart.size(), c.entryIndex);
  // A chunk with a bad length or a duplicate appears in the chart as a finding instead of a chunk
  // entry. The cast then gives null, and the message prints that finding's title to show what took
  // the place.
  auto entry = std::dynamic_pointer_cast<ChunkChartEntry>(diagnosis->chart[c.entryIndex]);
  ASSERT_NE(entry, nullptr) << diagnosis->chart[c.entryIndex]->title().text;
  EXPECT_EQ(entry->level(), c.level);
  // The counts must agree before the loop, which indexes both lists with the same i. A missing or
  // additional row therefore fails here.
  ASSERT_EQ(entry->contents().size(), c.rows.size());
  for (size_t i = 0; i < c.rows.size(); ++i) {
    SCOPED_TRACE(c.rows[i].name.text);
    EXPECT_EQ(entry->contents()[i].name(), c.rows[i].name);
    EXPECT_EQ(entry->contents()[i].bytesString(), c.rows[i].bytes);
    EXPECT_EQ(entry->contents()[i].valueString(), c.rows[i].value);
    EXPECT_EQ(entry->contents()[i].error(), c.rows[i].error);
  }
  // The descriptions are gathered and compared as whole lists, so a note too many, a note missing
  // or two notes in the wrong order fails the case.
  std::vector<LocalizedText> errors;
  for (const ChartEntryError& error : entry->errors())
    errors.push_back(error.description());
  EXPECT_EQ(errors, c.errors);
}

// The chunk under test after COMM and SSND: entry 2.
ByteList after(const ByteList& chunkUnderTest)
{
  // The argument may hold more than one chunk, joined end to end. The first of them is still entry
  // 2, which the cases on running into the following chunk rely on.
  return aiffWith({chunkUnderTest});
}

// An AIFF-C file whose COMM chunk is the one under test: entry 1.
ByteList withCOMM(const ByteList& commData)
{
  // FVER comes first and takes entry 0, which moves COMM to 1. The compression fields are expected
  // when the data is longer than 18 bytes; with exactly 18 bytes the cases expect the four plain
  // rows even in this AIFC form.
  return formFile("AIFC", {fverChunk(), chunk("COMM", commData), ssndChunk()});
}

// 44100 as an 80-bit extended float. The exponent 400E is 16398, less the bias of 16383 gives 15.
// The mantissa starts with AC44, which is 44100, and has its binary point after the first bit, so
// 44100 / 2^15 * 2^15 gives the rate.
const char* const kRate = "400E AC44 0000 0000 0000";

// The four rows that a COMM chunk made by commData() without arguments yields. The tables append
// compression rows to them, or replace single rows where a field is meant to be bad.
std::vector<Row> commRows(const char* channels = "0001", const char* channelCount = "1")
{
  return {row("AIFFDoctor_COMMChunk_contentItem_channels", channels, channelCount),
          row("AIFFDoctor_COMMChunk_contentItem_frames", "0000 0002", "2"),
          row("AIFFDoctor_COMMChunk_contentItem_depth", "0010", "16"),
          row("AIFFDoctor_COMMChunk_contentItem_sampleRate", kRate, "44100.000000")};
}

// Joins row lists inside the case tables. The left side is taken by value and extended, so neither
// operand of the caller changes and several joins can be chained.
std::vector<Row> operator+(std::vector<Row> rows, const std::vector<Row>& more)
{
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// The compression name is a count byte followed by characters. The cases vary that count against
// the characters and against the end of the chunk. A name cut short by the chunk's end is a
// warning, while impossible channels or depth are errors.
TEST(AIFFReaders, COMM)
{
  // Kept as a named list so that the case with negative channels can take the rows from the second
  // on and put its own flagged channels row in front.
  const std::vector<Row> plain = commRows();
  // In the case of 20 bytes, 18 are the plain fields and 2 are left for a type that needs 4. The
  // type is then shown as four zero bytes, not as the "fl" that is there. Type and name both lie
  // past the end, yet one note covers the two.
  const std::vector<ReaderCase> cases = {
      {"plain AIFF", aiffWith(), 0, ChartEntryLevelNormal, commRows()},
      {"sowt, empty name", withCOMM(Bytes().bytes(commData()).text("sowt").u8(0).u8(0)), 1, ChartEntryLevelNormal,
       commRows() + std::vector<Row>{row("AIFFDoctor_COMMChunk_contentItem_compressionType", "736F 7774", "sowt"),
                                     row("AIFFDoctor_COMMChunk_contentItem_compressionName", "", "")}},
      // The value is the whole name; the bytes show 16 and "...".
      {"fl32 and its name", withCOMM(Bytes().bytes(commData()).text("fl32").u8(21).text("32-bit floating point")), 1,
       ChartEntryLevelNormal,
       commRows() + std::vector<Row>{
                        row("AIFFDoctor_COMMChunk_contentItem_compressionType", "666C 3332", "fl32"),
                        row("AIFFDoctor_COMMChunk_contentItem_compressionName",
                            "3332 2D62 6974 2066 6C6F 6174 696E 6720...", "32-bit floating point")}},
      {"a name ends at its first zero byte",
       withCOMM(Bytes().bytes(commData()).text("NONE").u8(4).text("ab").u8(0).text("c").u8(0)), 1,
       ChartEntryLevelNormal,
       commRows() + std::vector<Row>{row("AIFFDoctor_COMMChunk_contentItem_compressionType", "4E4F 4E45", "NONE"),
                                     row("AIFFDoctor_COMMChunk_contentItem_compressionName", "6162 0063", "ab")}},
      {"markup and a byte above ASCII in the name",
       withCOMM(Bytes().bytes(commData()).text("ulaw").u8(5).text("<").u8(0xB5).text(">&x")), 1,
       ChartEntryLevelNormal,
       commRows() + std::vector<Row>{row("AIFFDoctor_COMMChunk_contentItem_compressionType", "756C 6177", "ulaw"),
                                     row("AIFFDoctor_COMMChunk_contentItem_compressionName", "3CB5 3E26 78",
                                         "&lt;\\xB5&gt;&amp;x")}},
      {"a type with markup", withCOMM(Bytes().bytes(commData()).text("<&> ").u8(0).u8(0)), 1, ChartEntryLevelNormal,
       commRows() + std::vector<Row>{
                        row("AIFFDoctor_COMMChunk_contentItem_compressionType", "3C26 3E20", "&lt;&amp;&gt; "),
                        row("AIFFDoctor_COMMChunk_contentItem_compressionName", "", "")}},
      // The count byte claims 200 characters; the chunk holds 3, and the
      // SSND chunk after it is not read as the name.
      {"a name longer than the chunk", withCOMM(Bytes().bytes(commData()).text("NONE").u8(200).text("abc")), 1,
       ChartEntryLevelWarning,
       commRows() + std::vector<Row>{row("AIFFDoctor_COMMChunk_contentItem_compressionType", "4E4F 4E45", "NONE"),
                                     row("AIFFDoctor_COMMChunk_contentItem_compressionName", "6162 63", "abc", true)},
       {localizedFormat("AIFFDoctor_COMMChunk_contentItem_compressionName_error_pastChunk", 200, 3)}},
      {"no channels and a depth of 40", withCOMM(commData(0, 2, 40)), 1, ChartEntryLevelError,
       {row("AIFFDoctor_COMMChunk_contentItem_channels", "0000", "0", true),
        row("AIFFDoctor_COMMChunk_contentItem_frames", "0000 0002", "2"),
        row("AIFFDoctor_COMMChunk_contentItem_depth", "0028", "40", true),
        row("AIFFDoctor_COMMChunk_contentItem_sampleRate", kRate, "44100.000000")},
       {localized("AIFFDoctor_COMMChunk_contentItem_channels_error_noChannels"),
        localized("AIFFDoctor_COMMChunk_contentItem_depth_error_outOfRange")}},
      {"negative channels", withCOMM(commData(-2)), 1, ChartEntryLevelError,
       std::vector<Row>{row("AIFFDoctor_COMMChunk_contentItem_channels", "FFFE", "-2", true)} +
           std::vector<Row>(plain.begin() + 1, plain.end()),
       {localized("AIFFDoctor_COMMChunk_contentItem_channels_error_noChannels")}},
      // 19 to 21 bytes cannot hold the compression type: it is not taken
      // from the chunk after.
      {"20 bytes", withCOMM(Bytes().bytes(commData()).text("fl")), 1, ChartEntryLevelWarning,
       commRows() + std::vector<Row>{
                        row("AIFFDoctor_COMMChunk_contentItem_compressionType", "0000 0000", "\\x00\\x00\\x00\\x00"),
                        row("AIFFDoctor_COMMChunk_contentItem_compressionName", "", "", true)},
       {localized("AIFFDoctor_chunk_error_fieldsPastEnd")}},
      {"22 bytes, no count byte", withCOMM(Bytes().bytes(commData()).text("NONE")), 1, ChartEntryLevelWarning,
       commRows() + std::vector<Row>{row("AIFFDoctor_COMMChunk_contentItem_compressionType", "4E4F 4E45", "NONE"),
                                     row("AIFFDoctor_COMMChunk_contentItem_compressionName", "", "", true)},
       {localized("AIFFDoctor_chunk_error_fieldsPastEnd")}},
  };
  // Cases are independent: each brings its own file, and a fatal failure within expectEntry ends
  // that case alone.
  for (const ReaderCase& c : cases)
    expectEntry(c);
}

TEST(AIFFReaders, COMMOfOddSizeBelowItsMinimumShowsWhatItHolds)
{
  // 17 bytes and a zero pad byte pass the length check; the rate's last
  // byte lies past the data, so the rate is not read.
  ByteList data = commData();
  data.back() = 0;  // becomes the pad byte
  // The size field says 17 while 18 bytes follow, so the last byte of the rate is now the chunk's
  // pad byte.
  const ByteList file = formFile("AIFF", {chunkWithSize("COMM", 17, data), ssndChunk()});
  const std::vector<Row> plain = commRows();
  // Channels, frames and depth take 2 + 4 + 2 = 8 bytes and fit. The rate needs bytes 8 to 17, one
  // more than the 17 available. Its row stays in the chart with zeros and is not flagged; the note
  // alone tells of it.
  expectEntry({"17 bytes", file, 0, ChartEntryLevelWarning,
               std::vector<Row>(plain.begin(), plain.begin() + 3) +
                   std::vector<Row>{row("AIFFDoctor_COMMChunk_contentItem_sampleRate", "0000 0000 0000 0000 0000",
                                        "0.000000")},
               {localized("AIFFDoctor_chunk_error_fieldsPastEnd")}});
}

// Depths from 1 to 32 pass without a type. A depth of 64 passes with the type fl64 in either case
// of letters, but not with NONE or in a plain chunk, and 65 is refused even with fl64.
TEST(AIFFReaders, COMMSampleSizes)
{
  const struct {
    int16_t depth;
    const char* type;  // nullptr: a plain AIFF COMM chunk
    // Stands for three results at once: the depth row is not flagged, the entry's level is normal
    // and the walk reaches its end.
    bool valid;
  } cases[] = {
      {1, nullptr, true},   {8, nullptr, true},  {32, nullptr, true}, {0, nullptr, false},   {33, nullptr, false},
      {-1, nullptr, false}, {64, nullptr, false}, {64, "NONE", false}, {64, "fl64", true},   {64, "FL64", true},
      {32, "fl32", true},   {16, "ulaw", true},  {65, "fl64", false}, {-32768, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " " << (c.type ? c.type : "AIFF"));
    Bytes data;
    data.bytes(commData(1, 2, c.depth));
    // The two zero bytes are an empty name's count and the byte that keeps the length even.
    // Without a type the data stays at 18 bytes and is read as a plain COMM chunk.
    if (c.type != nullptr)
      data.text(c.type).u8(0).u8(0);
    auto diagnosis = diagnoseAIFF(withCOMM(data));
    const ChartEntry& comm = *diagnosis->chart.at(1);
    // Row 2 is the depth, after channels and frames. The at() calls throw if the entry or row is
    // absent, which fails the test instead of reading out of bounds.
    EXPECT_EQ(comm.contents().at(2).error(), !c.valid);
    EXPECT_EQ(comm.level(), c.valid ? ChartEntryLevelNormal : ChartEntryLevelError);
    EXPECT_EQ(diagnosis->completes, c.valid) << "a bad sample size stops the walk";
  }
}

// The value is mantissa / 2^63 * 2^(exponent - 16383). For 8000 the exponent 400B gives 12, and
// the upper mantissa word FA000000 is 4194304000; divided by 2^19 (31 - 12) that is 8000. Ten zero
// bytes must come out as 0 and not as a tiny number or a failure.
TEST(AIFFReaders, SampleRates)
{
  const struct {
    ByteList extended;
    const char* value;
  } cases[] = {
      {rate44100(), "44100.000000"},
      {Bytes().u16be(0x400B).u32be(0xFA000000).u32be(0), "8000.000000"},
      {Bytes().u16be(0x400F).u32be(0xBB800000).u32be(0), "96000.000000"},
      {Bytes().zeros(10), "0.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Channels, frames and depth are valid here, so that the rate is the one thing that differs
    // between the files. Together with the 10 bytes of the rate they make the 18 bytes of a plain
    // COMM chunk.
    const ByteList data = Bytes().u16be(1).u32be(2).u16be(16).bytes(c.extended);
    auto diagnosis = diagnoseAIFF(formFile("AIFF", {chunk("COMM", data), ssndChunk()}));
    // This form has no FVER chunk, so COMM is entry 0. Row 3 is the sample rate.
    EXPECT_EQ(diagnosis->chart.at(0)->contents().at(3).valueString(), c.value);
  }
}

// Offset and block size are measured against the size of the whole chunk data, including their own
// 8 bytes. With 4 sound bytes the size is 12: a value of 12 passes and 13 is flagged, as a
// warning.
TEST(AIFFReaders, SSND)
{
  // The data begins with the offset and block size fields. COMM is entry 0, so the SSND chunk
  // under test is entry 1.
  const auto ssnd = [](const ByteList& data) { return formFile("AIFF", {commChunk(), chunk("SSND", data)}); };
  // In the case of 7 bytes the block size would need the pad byte as its last byte. It is
  // therefore shown as 0 with a note, and the sound data row remains, empty.
  const std::vector<ReaderCase> cases = {
      {"offset and block size up to the size", ssnd(Bytes().u32be(12).u32be(12).u32be(0x01020304)), 1,
       ChartEntryLevelNormal,
       {row("AIFFDoctor_SSNDChunk_contentItem_offset", "0000 000C", "12"),
        row("AIFFDoctor_SSNDChunk_contentItem_blockSize", "0000 000C", "12"),
        row("AIFFDoctor_SSNDChunk_contentItem_soundData", "0102 0304", "")}},
      {"both beyond the size", ssnd(Bytes().u32be(13).u32be(4096).u32be(0)), 1, ChartEntryLevelWarning,
       {row("AIFFDoctor_SSNDChunk_contentItem_offset", "0000 000D", "13", true),
        row("AIFFDoctor_SSNDChunk_contentItem_blockSize", "0000 1000", "4096", true),
        row("AIFFDoctor_SSNDChunk_contentItem_soundData", "0000 0000", "")},
       {localized("AIFFDoctor_COMMChunk_contentItem_offset_error_outOfRange"),
        localized("AIFFDoctor_COMMChunk_contentItem_blockSize_error_outOfRange")}},
      {"no sound bytes", ssnd(Bytes().u32be(0).u32be(0)), 1, ChartEntryLevelNormal,
       {row("AIFFDoctor_SSNDChunk_contentItem_offset", "0000 0000", "0"),
        row("AIFFDoctor_SSNDChunk_contentItem_blockSize", "0000 0000", "0"),
        row("AIFFDoctor_SSNDChunk_contentItem_soundData", "", "")}},
      {"more sound than a row shows", ssnd(Bytes().u32be(0).u32be(0).zeros(40)), 1, ChartEntryLevelNormal,
       {row("AIFFDoctor_SSNDChunk_contentItem_offset", "0000 0000", "0"),
        row("AIFFDoctor_SSNDChunk_contentItem_blockSize", "0000 0000", "0"),
        row("AIFFDoctor_SSNDChunk_contentItem_soundData", "0000 0000 0000 0000 0000 0000 0000 0000...", "")}},
      // 7 bytes and a zero pad byte pass the length check.
      {"7 bytes", formFile("AIFF", {commChunk(), chunkWithSize("SSND", 7, Bytes().u32be(1).zeros(4))}), 1,
       ChartEntryLevelWarning,
       {row("AIFFDoctor_SSNDChunk_contentItem_offset", "0000 0001", "1"),
        row("AIFFDoctor_SSNDChunk_contentItem_blockSize", "0000 0000", "0"),
        row("AIFFDoctor_SSNDChunk_contentItem_soundData", "", "")},
       {localized("AIFFDoctor_chunk_error_fieldsPastEnd")}},
  };
  for (const ReaderCase& c : cases)
    expectEntry(c);
}

// An SSND offset past the chunk is set to 0 where the bytes after the offset
// and block size fields hold exactly COMM's frames (2 of 2 bytes each).
TEST(AIFFReaders, AnSSNDOffsetPastTheChunkIsSetTo0WhereCOMMsFramesFollowTheFields)
{
  // The block size is 0 throughout, which leaves the offset and the number of sound bytes as the
  // two things that decide whether the treatment is offered.
  const auto ssnd = [](uint32_t offset, size_t soundBytes) {
    return formFile("AIFF", {commChunk(), chunk("SSND", Bytes().u32be(offset).u32be(0).zeros(soundBytes))});
  };
  // COMM announces 2 frames of one 16-bit channel, so 4 bytes. A count of 4 matches, and 5 is
  // accepted as well, with one byte left over. 6 bytes would be 3 frames and 2 bytes one frame, so
  // no treatment is offered. An offset of 4 lies inside its 16-byte chunk and needs none.
  const struct {
    const char* what;
    ByteList file;
    bool offered;
  } cases[] = {
      {"offset 13 past 12 bytes, 2 frames after the fields", ssnd(13, 4), true},
      {"offset 4096, 2 frames and a byte after the fields", ssnd(4096, 5), true},
      {"offset 4096, 3 frames after the fields", ssnd(4096, 6), false},
      {"offset 4096, 1 frame after the fields", ssnd(4096, 2), false},
      {"offset 4 within the chunk", ssnd(4, 8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto diagnosis = diagnoseAIFF(c.file);
    // Stays null when the chart has no such finding, which is the expected result where offered is
    // false. The search goes by the title's key, so the position in the chart does not matter.
    std::shared_ptr<ErrorChartEntry> finding;
    for (const auto& entry : diagnosis->chart)
      if (entry->title().key == "AIFFDoctor_error_SSNDOffsetPastChunk_title")
        finding = std::dynamic_pointer_cast<ErrorChartEntry>(entry);
    // Fatal because finding is dereferenced below. In a test body this ends the test, so the
    // remaining cases are not run after such a failure.
    ASSERT_EQ(finding != nullptr, c.offered);
    if (!c.offered)
      continue;
    // The number of treatments is settled before front() is called, which is undefined on an empty
    // list. The same holds for the data treatments below.
    ASSERT_EQ(finding->treatments().size(), 1u);
    const Treatment& treatment = *finding->treatments().front();
    EXPECT_EQ(treatment.name().key, "AIFFDoctor_treatment_SSNDOffset_name");
    ASSERT_EQ(treatment.dataTreatments().size(), 1u);
    // The position counts from the start of the file: 12 bytes of FORM header, 8 of COMM header,
    // 18 of COMM data and 8 of SSND header make 46. The offset is the first field of SSND's data,
    // so the treatment starts right there.
    EXPECT_EQ(treatment.dataTreatments().front()->position(), 12u + 8 + 18 + 8);  // FORM, COMM, SSND's data
    // Four bytes, the width of the offset field, so that the block size after it is left as it
    // was.
    EXPECT_EQ(treatment.dataTreatments().front()->data(), (ByteList{0, 0, 0, 0}));
  }
}

// Checks an instrument with valid fields first, then changes one field per case and expects just
// that one row, with its note and the level, to differ.
TEST(AIFFReaders, INST)
{
  // The rows of a default Instrument, in file order: six fields of one byte and seven of two, 20
  // bytes in all. FieldCase::rowIndex counts in this list, so inserting or moving a row here means
  // renumbering the cases.
  const std::vector<Row> plainRows = {
      row("AIFFDoctor_INSTChunk_contentItem_baseNote", "3C", "60"),
      row("AIFFDoctor_INSTChunk_contentItem_detune", "00", "0"),
      row("AIFFDoctor_INSTChunk_contentItem_lowNote", "00", "0"),
      row("AIFFDoctor_INSTChunk_contentItem_highNote", "7F", "127"),
      row("AIFFDoctor_INSTChunk_contentItem_lowVelocity", "01", "1"),
      row("AIFFDoctor_INSTChunk_contentItem_highVelocity", "7F", "127"),
      row("AIFFDoctor_INSTChunk_contentItem_gain", "0000", "0"),
      row("AIFFDoctor_INSTChunk_contentItem_sustainLoopMode", "0000", "0"),
      row("AIFFDoctor_INSTChunk_contentItem_sustainLoopStartMarkerID", "0000", "0"),
      row("AIFFDoctor_INSTChunk_contentItem_sustainLoopEndMarkerID", "0000", "0"),
      row("AIFFDoctor_INSTChunk_contentItem_releaseLoopMode", "0000", "0"),
      row("AIFFDoctor_INSTChunk_contentItem_releaseLoopStartMarkerID", "0000", "0"),
      row("AIFFDoctor_INSTChunk_contentItem_releaseLoopEndMarkerID", "0000", "0"),
  };
  expectEntry({"plain", after(chunk("INST", Instrument().data())), 2, ChartEntryLevelNormal, plainRows});

  // One field changed: the row it shows, and whether it is flagged.
  struct FieldCase {
    const char* what;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing.
    void (*change)(Instrument&);
    // The row that the change affects, counted from 0 in plainRows: 1 is detune, 7 the sustain
    // loop mode and 10 the release loop mode.
    size_t rowIndex;
    const char* bytes;
    const char* value;
    const char* errorKey;  // nullptr: not flagged
  };
  // The cases sit on the edges of the ranges. Detune runs from -50 to 50, loop modes from 0 to 2,
  // and a negative note or velocity is flagged. Fields are signed: the byte CE is 206 - 256 = -50,
  // and a loop mode of FFFF is shown as -1.
  const FieldCase cases[] = {
      {"detune -50", [](Instrument& i) { i.detune = -50; }, 1, "CE", "-50", nullptr},
      {"detune 50", [](Instrument& i) { i.detune = 50; }, 1, "32", "50", nullptr},
      {"detune -51", [](Instrument& i) { i.detune = -51; }, 1, "CD", "-51",
       "AIFFDoctor_INSTChunk_contentItem_detune_error_outOfRange"},
      {"detune 51", [](Instrument& i) { i.detune = 51; }, 1, "33", "51",
       "AIFFDoctor_INSTChunk_contentItem_detune_error_outOfRange"},
      {"base note 127", [](Instrument& i) { i.baseNote = 127; }, 0, "7F", "127", nullptr},
      {"base note -1", [](Instrument& i) { i.baseNote = -1; }, 0, "FF", "-1",
       "AIFFDoctor_INSTChunk_contentItem_baseNote_error_outOfRange"},
      {"low note -128", [](Instrument& i) { i.lowNote = -128; }, 2, "80", "-128",
       "AIFFDoctor_INSTChunk_contentItem_lowNote_error_outOfRange"},
      {"high note -1", [](Instrument& i) { i.highNote = -1; }, 3, "FF", "-1",
       "AIFFDoctor_INSTChunk_contentItem_highNote_error_outOfRange"},
      {"low velocity -1", [](Instrument& i) { i.lowVelocity = -1; }, 4, "FF", "-1",
       "AIFFDoctor_INSTChunk_contentItem_lowVelocity_error_outOfRange"},
      {"high velocity -1", [](Instrument& i) { i.highVelocity = -1; }, 5, "FF", "-1",
       "AIFFDoctor_INSTChunk_contentItem_highVelocity_error_outOfRange"},
      {"gain -6", [](Instrument& i) { i.gain = -6; }, 6, "FFFA", "-6", nullptr},
      {"sustain loop mode 2", [](Instrument& i) { i.sustainLoopMode = 2; }, 7, "0002", "2", nullptr},
      {"sustain loop mode 3", [](Instrument& i) { i.sustainLoopMode = 3; }, 7, "0003", "3",
       "AIFFDoctor_INSTChunk_contentItem_sustainLoopMode_error_outOfRange"},
      {"release loop mode FFFF", [](Instrument& i) { i.releaseLoopMode = 0xFFFF; }, 10, "FFFF", "-1",
       "AIFFDoctor_INSTChunk_contentItem_releaseLoopMode_error_outOfRange"},
  };
  for (const FieldCase& c : cases) {
    // A new instrument and a new copy of the plain rows for each case keep one change from
    // carrying over into the next.
    Instrument instrument;
    c.change(instrument);
    std::vector<Row> rows = plainRows;
    rows[c.rowIndex].bytes = c.bytes;
    rows[c.rowIndex].value = c.value;
    // One key drives three expectations: the flag on the row, the note and the level. In this
    // chunk a value out of range is a warning, where bad channels or depth in COMM are errors.
    rows[c.rowIndex].error = c.errorKey != nullptr;
    std::vector<LocalizedText> errors;
    if (c.errorKey != nullptr)
      errors.push_back(localized(c.errorKey));
    expectEntry({c.what, after(chunk("INST", instrument.data())), 2,
                 c.errorKey ? ChartEntryLevelWarning : ChartEntryLevelNormal, rows, errors});
  }
}

// After the count, a marker is an ID, a position and a counted string. A marker that does not fit
// whole into the chunk gives no rows; instead the count row is flagged, and the note states the
// count claimed and the number read.
TEST(AIFFReaders, MARK)
{
  const char* const count = "AIFFDoctor_MARKChunk_contentItem_numberOfMarkers";
  const char* const id = "AIFFDoctor_MARKChunk_contentItem_markerID";
  // Positions show their time at the COMM chunk's rate, which came first.
  const char* const position = "AIFFDoctor_MARKChunk_contentItem_markerPosition";
  // Unlike the compression name in COMM, the bytes of this row include the count byte, and the pad
  // byte where there is one. "bc" shows as 0262 6300, count 2 and a pad, while "a" shows as 0161,
  // being even already.
  const char* const name = "AIFFDoctor_MARKChunk_contentItem_markerName";
  // Times are rounded to the millisecond: frame 100 at 44100 Hz is 2.27 ms and shows as .002,
  // frame 200 is 4.54 ms and shows as .005. The count is shown as signed but compared as unsigned:
  // 8000 appears as -32768 in the row and as 32768 in the note.
  const std::vector<ReaderCase> cases = {
      {"no markers", after(chunk("MARK", markData({}))), 2, ChartEntryLevelNormal, {row(count, "0000", "0")}},
      {"two markers",
       after(chunk("MARK", markData({{1, 100, pascalString("a")}, {-2, 200, pascalString("bc")}}))), 2,
       ChartEntryLevelNormal,
       {row(count, "0002", "2"), row(id, 1, "0001", "1"), row(position, 1, "0000 0064", "100 (00:00:00.002)"),
        row(name, 1, "0161", "a"), row(id, 2, "FFFE", "-2"), row(position, 2, "0000 00C8", "200 (00:00:00.005)"),
        row(name, 2, "0262 6300", "bc")}},
      // A later, milder finding does not lower the level of an earlier one.
      {"a bad pad byte, then an unprintable name",
       after(chunk("MARK", markData({{1, 0, pascalString("ab", 0x20)}, {2, 0, pascalString("a\tb")}}))), 2,
       ChartEntryLevelError,
       {row(count, "0002", "2"), row(id, 1, "0001", "1"), row(position, 1, "0000 0000", "0 (00:00:00.000)"),
        row(name, 1, "0261 6220", "ab", true), row(id, 2, "0002", "2"), row(position, 2, "0000 0000", "0 (00:00:00.000)"),
        row(name, 2, "0361 0962", "a\tb", true)},
       {localized("AIFFDoctor_MARKChunk_contentItem_markerName_error_badPad"),
        localized("AIFFDoctor_MARKChunk_contentItem_markerName_error_badName")}},
      {"a name above ASCII", after(chunk("MARK", markData({{1, 0, Bytes().u8(1).u8(0xE9)}}))), 2,
       ChartEntryLevelWarning,
       {row(count, "0001", "1"), row(id, 1, "0001", "1"), row(position, 1, "0000 0000", "0 (00:00:00.000)"),
        row(name, 1, "01E9", "", true)},
       {localized("AIFFDoctor_MARKChunk_contentItem_markerName_error_badName")}},
      {"a name with markup", after(chunk("MARK", markData({{1, 0, pascalString("<&>")}}))), 2, ChartEntryLevelNormal,
       {row(count, "0001", "1"), row(id, 1, "0001", "1"), row(position, 1, "0000 0000", "0 (00:00:00.000)"),
        row(name, 1, "033C 263E", "&lt;&amp;&gt;")}},
      {"a count of three over one marker", after(chunk("MARK", markData({{1, 0, pascalString("a")}}, 3))), 2,
       ChartEntryLevelWarning,
       {row(count, "0003", "3", true), row(id, 1, "0001", "1"), row(position, 1, "0000 0000", "0 (00:00:00.000)"),
        row(name, 1, "0161", "a")},
       {localizedFormat("AIFFDoctor_MARKChunk_contentItem_numberOfMarkers_error_tooMany", 3, 1)}},
      {"a count of 0x8000", after(chunk("MARK", markData({{1, 0, pascalString("a")}}, 0x8000))), 2,
       ChartEntryLevelWarning,
       {row(count, "8000", "-32768", true), row(id, 1, "0001", "1"), row(position, 1, "0000 0000", "0 (00:00:00.000)"),
        row(name, 1, "0161", "a")},
       {localizedFormat("AIFFDoctor_MARKChunk_contentItem_numberOfMarkers_error_tooMany", 32768, 1)}},
      // The name's count reaches into the NAME chunk after it, which would
      // make a valid name: the marker is not read.
      {"a name past the end of the chunk",
       after(joined(chunk("MARK", markData({{1, 0, Bytes().u8(9).text("abc")}})),
                    chunk("NAME", Bytes().text("defghijkl")))),
       2, ChartEntryLevelWarning, {row(count, "0001", "1", true)},
       {localizedFormat("AIFFDoctor_MARKChunk_contentItem_numberOfMarkers_error_tooMany", 1, 0)}},
      {"a marker cut short after its ID", after(chunk("MARK", Bytes().u16be(1).u16be(1).u16be(0))), 2,
       ChartEntryLevelWarning, {row(count, "0001", "1", true)},
       {localizedFormat("AIFFDoctor_MARKChunk_contentItem_numberOfMarkers_error_tooMany", 1, 0)}},
  };
  for (const ReaderCase& c : cases)
    expectEntry(c);
}

TEST(AIFFReaders, MARKRecordsOnlyTheMarkersItRead)
{
  // The second marker's name claims 7 characters where the chunk ends, so marker 5 is not read.
  // Its ID was readable all the same, and must not be left in the list of known markers.
  auto diagnosis = diagnoseAIFF(after(chunk("MARK", markData({{4, 0, pascalString("a")}, {5, 0, Bytes().u8(7)}}))));
  EXPECT_EQ(diagnosis->doctor.existingMarkers(), std::vector<int16_t>{4});
}

// Like markers, comments that do not fit are dropped and the count row is flagged. The length row
// shows the count as stored, without a pad byte, even where the text itself is shortened for
// display.
TEST(AIFFReaders, COMT)
{
  const char* const count = "AIFFDoctor_COMTChunk_contentItem_numberOfComments";
  const char* const timestamp = "AIFFDoctor_COMTChunk_contentItem_commentTimestamp";
  const char* const marker = "AIFFDoctor_COMTChunk_contentItem_commentMarkerID";
  const char* const length = "AIFFDoctor_COMTChunk_contentItem_commentLength";
  const char* const text = "AIFFDoctor_COMTChunk_contentItem_commentText";
  // The four rows of comment i, with timestamp and marker ID fixed. The stamp counts seconds from
  // the start of 1904: 1000 s is 16 min 40 s, hence 00:16:40. The error flag goes to the text row,
  // the one that the bad cases in the table concern.
  const auto comment = [&](uint32_t i, const char* size, const char* sizeValue, const char* bytes, const char* value,
                           bool error = false) {
    return std::vector<Row>{row(timestamp, i, "0000 03E8", "1000 (1904-01-01 00:16:40 UTC)"), row(marker, i, "0000", "0"),
                            row(length, i, size, sizeValue), row(text, i, bytes, value, error)};
  };
  // The second comment after a text of 3 bytes checks that the pad byte is skipped: if it were
  // not, the next timestamp would be read one byte early. For display, 16 characters appear whole
  // and 17 are cut to 16 with "..." in both bytes and value.
  const std::vector<ReaderCase> cases = {
      {"no comments", after(chunk("COMT", comtData({}))), 2, ChartEntryLevelNormal, {row(count, "0000", "0")}},
      // SoX pads a text of odd length with a blank and counts it.
      {"as SoX writes it", after(chunk("COMT", comtData({{1000, 0, "x "}}))), 2, ChartEntryLevelNormal,
       std::vector<Row>{row(count, "0001", "1")} + comment(1, "0002", "2", "7820", "x ")},
      {"odd length, zero pad, and a second comment",
       after(chunk("COMT", comtData({{1000, 0, "abc"}, {1000, 0, "<b>"}}))), 2, ChartEntryLevelNormal,
       std::vector<Row>{row(count, "0002", "2")} + comment(1, "0003", "3", "6162 63", "abc") +
           comment(2, "0003", "3", "3C62 3E", "&lt;b&gt;")},
      // Without a pad byte of its own, the last text ends the chunk, and the
      // chunk's pad byte follows it.
      {"the chunk's pad byte after the last text", after(chunk("COMT", comtData({{1000, 0, "abc", std::nullopt}}))),
       2, ChartEntryLevelNormal, std::vector<Row>{row(count, "0001", "1")} + comment(1, "0003", "3", "6162 63", "abc")},
      {"a pad byte that is not zero", after(chunk("COMT", comtData({{1000, 0, "abc", 0x20}}))), 2,
       ChartEntryLevelError,
       std::vector<Row>{row(count, "0001", "1")} + comment(1, "0003", "3", "6162 63", "abc", true),
       {localized("AIFFDoctor_COMTChunk_contentItem_commentText_error_badPad")}},
      {"a tab", after(chunk("COMT", comtData({{1000, 0, "a\tb "}}))), 2, ChartEntryLevelWarning,
       std::vector<Row>{row(count, "0001", "1")} + comment(1, "0004", "4", "6109 6220", "a\tb ", true),
       {localized("AIFFDoctor_MARKChunk_contentItem_markerName_error_badName")}},
      {"17 characters", after(chunk("COMT", comtData({{1000, 0, "abcdefghijklmnopq"}}))), 2, ChartEntryLevelNormal,
       std::vector<Row>{row(count, "0001", "1")} +
           comment(1, "0011", "17", "6162 6364 6566 6768 696A 6B6C 6D6E 6F70...", "abcdefghijklmnop...")},
      {"16 characters", after(chunk("COMT", comtData({{1000, 0, "abcdefghijklmnop"}}))), 2, ChartEntryLevelNormal,
       std::vector<Row>{row(count, "0001", "1")} +
           comment(1, "0010", "16", "6162 6364 6566 6768 696A 6B6C 6D6E 6F70", "abcdefghijklmnop")},
      {"a count of two over one comment", after(chunk("COMT", comtData({{1000, 0, "ab"}}, 2))), 2,
       ChartEntryLevelWarning, std::vector<Row>{row(count, "0002", "2", true)} + comment(1, "0002", "2", "6162", "ab"),
       {localizedFormat("AIFFDoctor_COMTChunk_contentItem_numberOfComments_error_tooMany", 2, 1)}},
      // The text would run into the chunk after it: the comment is not read.
      {"a text longer than the chunk",
       after(joined(chunk("COMT", Bytes().u16be(1).u32be(1000).u16be(0).u16be(100).text("abcd")),
                    chunk("ANNO", Bytes().zeros(100)))),
       2, ChartEntryLevelWarning, {row(count, "0001", "1", true)},
       {localizedFormat("AIFFDoctor_COMTChunk_contentItem_numberOfComments_error_tooMany", 1, 0)}},
  };
  for (const ReaderCase& c : cases)
    expectEntry(c);
}

// Runs the same texts through four kinds of chunk, which differ here in their ID and the label of
// their single row. None of the texts is a finding, so the level is normal throughout and no note
// is expected.
TEST(AIFFReaders, TextChunks)
{
  const struct {
    const char* id;
    const char* itemKey;
  } kinds[] = {
      {"NAME", "AIFFDoctor_NAMEChunk_contentItem_text"},
      {"AUTH", "AIFFDoctor_AUTHChunk_contentItem_text"},
      {"(c) ", "AIFFDoctor_COPYChunk_contentItem_text"},
      {"ANNO", "AIFFDoctor_ANNOChunk_contentItem_text"},
  };
  // The value ends before a final zero byte, though the bytes still show it. Text above ASCII
  // gives an empty value without a flag, unlike a marker name, where the same is a warning. An
  // empty chunk still has its one row.
  const struct {
    const char* what;
    ByteList text;
    const char* bytes;
    const char* value;
  } texts[] = {
      {"16 characters", Bytes().text("abcdefghijklmnop"), "6162 6364 6566 6768 696A 6B6C 6D6E 6F70",
       "abcdefghijklmnop"},
      {"17 characters", Bytes().text("abcdefghijklmnopq"), "6162 6364 6566 6768 696A 6B6C 6D6E 6F70...",
       "abcdefghijklmnop..."},
      {"ending in a zero byte", Bytes().text("abc").u8(0), "6162 6300", "abc"},
      {"markup", Bytes().text("<me> & \"co\""), "3C6D 653E 2026 2022 636F 22", "&lt;me&gt; &amp; &quot;co&quot;"},
      {"UTF-8", Bytes().text("caf\xC3\xA9"), "6361 66C3 A9", ""},
      {"empty", {}, "", ""},
  };
  for (const auto& kind : kinds) {
    for (const auto& text : texts) {
      // A named string, because ReaderCase keeps just the pointer from c_str(), and it has to stay
      // valid until expectEntry is done.
      const std::string what = std::string(kind.id) + ", " + text.what;
      expectEntry({what.c_str(), after(chunk(kind.id, text.text)), 2, ChartEntryLevelNormal,
                   {row(kind.itemKey, text.bytes, text.value)}});
    }
  }
}

// Chunks shown mostly as raw bytes. An APPL chunk keeps its data row even when nothing follows the
// signature, so the number of rows does not depend on the length.
TEST(AIFFReaders, APPLMIDIAESDAndFVER)
{
  // FVER is read from an AIFC form, where it is the first chunk and so entry 0. Its timestamp is
  // above 2^31 and is expected as 2726318400, which a signed 32-bit reading would turn negative.
  const std::vector<ReaderCase> cases = {
      {"APPL of 4 bytes", after(chunk("APPL", Bytes().text("pdos"))), 2, ChartEntryLevelNormal,
       {row("AIFFDoctor_MARKChunk_contentItem_signature", "7064 6F73", "pdos"),
        row("AIFFDoctor_MARKChunk_contentItem_data", "", "")}},
      {"APPL with data", after(chunk("APPL", Bytes().text("<&> ").zeros(20))), 2, ChartEntryLevelNormal,
       {row("AIFFDoctor_MARKChunk_contentItem_signature", "3C26 3E20", "&lt;&amp;&gt; "),
        row("AIFFDoctor_MARKChunk_contentItem_data", "0000 0000 0000 0000 0000 0000 0000 0000...", "")}},
      {"MIDI", after(chunk("MIDI", Bytes().u8(0xF0).u8(0x7E).u8(0xF7))), 2, ChartEntryLevelNormal,
       {row("AIFFDoctor_MIDIChunk_contentItem_data", "F07E F7", "")}},
      {"AESD", after(chunk("AESD", Bytes().u8(0x01).zeros(23))), 2, ChartEntryLevelNormal,
       {row("AIFFDoctor_AESDChunk_contentItem_data", "0100 0000 0000 0000 0000 0000 0000 0000...", "")}},
      {"FVER", formFile("AIFC", {fverChunk(), commChunk(), ssndChunk()}), 0, ChartEntryLevelNormal,
       {row("AIFFDoctor_FVERChunk_contentItem_timestamp", "A280 5140", "2726318400")}},
  };
  for (const ReaderCase& c : cases)
    expectEntry(c);
}

// A chunk whose length is outside the range for its kind is replaced in the chart by a finding,
// and its fields are not read. The pairs lie on both sides of a limit: INST passes with 20 bytes
// and fails with 18 and 22.
TEST(AIFFReaders, LengthsOutsideTheirRangeAreFindings)
{
  const struct {
    const char* what;
    ByteList chunk;
    // True if the length itself is refused. An empty MIDI chunk is accepted, whereas MARK and COMT
    // need at least their count field.
    bool finding;
  } cases[] = {
      {"FVER of 4", chunk("FVER", Bytes().zeros(4)), false},
      {"FVER of 8", chunk("FVER", Bytes().zeros(8)), true},
      {"INST of 20", chunk("INST", Instrument().data()), false},
      {"INST of 22", chunk("INST", Bytes().bytes(Instrument().data()).zeros(2)), true},
      {"INST of 18", chunk("INST", Bytes().zeros(18)), true},
      {"AESD of 24", chunk("AESD", Bytes().zeros(24)), false},
      {"AESD of 22", chunk("AESD", Bytes().zeros(22)), true},
      {"MARK of 0", chunk("MARK", {}), true},
      {"COMT of 0", chunk("COMT", {}), true},
      {"APPL of 2", chunk("APPL", Bytes().zeros(2)), true},
      {"MIDI of 0", chunk("MIDI", {}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto diagnosis = diagnoseAIFF(after(c.chunk));
    // COMM, SSND and one entry more. The chunk under test leaves one entry whether it is read or
    // refused, so index 2 is valid in both cases.
    ASSERT_EQ(diagnosis->chart.size(), 3u);
    // Compares two truth values, so the test fails both when a finding is missing and when a valid
    // length is reported as one.
    EXPECT_EQ(diagnosis->chart[2]->title().key == "Doctor_error_title", c.finding);
  }
  // COMM holds 18 to 278 bytes of fields (an odd size with a zero pad byte
  // is not measured, so the test takes 280). Bytes after them are read past
  // with a note, as writers leave them.
  auto tooLarge = diagnoseAIFF(withCOMM(Bytes().bytes(commData()).text("NONE").u8(255).zeros(257)));
  // The data is 18 + 4 + 1 + 257 = 280 bytes, 2 above the limit. COMM must still be read as a
  // chunk, with the note placed directly after it at index 2.
  EXPECT_NE(std::dynamic_pointer_cast<ChunkChartEntry>(tooLarge->chart[1]), nullptr);
  EXPECT_EQ(tooLarge->chart[2]->kind(), "note");
  EXPECT_EQ(tooLarge->chart[2]->title().key, "AIFFDoctor_note_longCOMM_title");
  // The longest COMM that its fields can fill: 18 bytes of plain fields, 4 of type, 1 count byte
  // and 255 characters, the highest count a byte can hold, make 278.
  auto largest = diagnoseAIFF(withCOMM(Bytes().bytes(commData()).text("NONE").u8(255).zeros(255)));
  EXPECT_NE(std::dynamic_pointer_cast<ChunkChartEntry>(largest->chart[1]), nullptr);
}

// Puts the same chunk into a file twice. Where a kind may occur once, the second is reported as a
// duplicate with a warning; APPL, ANNO, MIDI and AESD may repeat, and their second chunk is read
// like the first.
TEST(AIFFReaders, OnlySomeKindsMayOccurOnce)
{
  const struct {
    const char* id;
    // Valid data for its kind, so that a finding on the second chunk can come from the repetition
    // alone and not from a bad length.
    ByteList data;
    bool onlyOnce;
  } cases[] = {
      {"FVER", Bytes().u32be(0xA2805140), true}, {"INST", Instrument().data(), true},
      {"MARK", markData({}), true},             {"COMT", comtData({}), true},
      {"NAME", Bytes().text("a"), true},        {"AUTH", Bytes().text("a"), true},
      {"(c) ", Bytes().text("a"), true},        {"APPL", Bytes().text("abcd"), false},
      {"ANNO", Bytes().text("a"), false},       {"MIDI", Bytes().text("a"), false},
      {"AESD", Bytes().zeros(24), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto diagnosis = diagnoseAIFF(aiffWith({chunk(c.id, c.data), chunk(c.id, c.data)}));
    // The two chunks follow COMM and SSND as entries 2 and 3. A duplicate still takes a place of
    // its own in the chart, so the size is 4 in both branches.
    ASSERT_EQ(diagnosis->chart.size(), 4u);
    if (c.onlyOnce) {
      EXPECT_EQ(diagnosis->chart[3]->title().key, "Doctor_duplicateChunk_title");
      EXPECT_EQ(diagnosis->chart[3]->level(), ChartEntryLevelWarning);
    } else {
      // The cast shows that the second chunk was read and not reported. The code is then compared
      // as text, to make sure that entry 3 is this chunk.
      auto second = std::dynamic_pointer_cast<ChunkChartEntry>(diagnosis->chart[3]);
      ASSERT_NE(second, nullptr);
      EXPECT_EQ(stringWithFourCharCode(second->code()), c.id);
    }
  }
  // SSND and COMM too, as the walk's outline shows elsewhere.
  auto twoSSND = diagnoseAIFF(aiffWith({ssndChunk()}));
  // aiffWith supplies an SSND chunk already, so the one passed in is the second and is expected as
  // the last entry.
  EXPECT_EQ(twoSSND->chart.back()->title().key, "Doctor_duplicateChunk_title");
}

}  // namespace
}  // namespace auscult
