// The WAVE chunk readers: every row, check, level and key, and the bounds
// that keep each reader inside its chunk.
#include "WAVEFixtures.h"

#include "chart/Html.h"

#include <algorithm>

namespace auscult::test::wave {
namespace {

// CHUNKS walked in a WAVE file; the entry at INDEX, which must exist.
struct ReadChunk {
  // Walks the chunks once through diagnoseWAVE and keeps the whole result. The default index 1
  // suits between(), where the fmt chunk takes entry 0 and the chunk under test comes next; tests
  // of the fmt chunk itself pass 0.
  explicit ReadChunk(const std::vector<uint8_t>& chunks, size_t index = 1)
      : diagnosis(diagnoseWAVE(waveFile(chunks)))
  {
    // A walk that stopped early leaves a chart shorter than index + 1. The entry then stays null,
    // so that a test can report it with ASSERT_NE instead of reading past the end of the chart.
    if (index < diagnosis.chart.size())
      entry = diagnosis.chart[index];
  }

  // The localization keys of the rows, in row order, so comparing them also checks the order and
  // the number of rows. It dereferences the entry, so a test asserts that the entry exists first.
  std::vector<std::string> nameKeys() const
  {
    std::vector<std::string> keys;
    for (const ChartEntryContent& content : entry->contents())
      keys.push_back(content.name().key);
    return keys;
  }
  // The keys of the entry's own errors, in the order they were added. Comparing the whole list
  // proves that no further error came with the expected one.
  std::vector<std::string> errorKeys() const
  {
    std::vector<std::string> keys;
    for (const ChartEntryError& error : entry->errors())
      keys.push_back(error.description().key);
    return keys;
  }
  // One flag for each row, at the same index as in nameKeys(): in a fmt chunk, flag 1 belongs to
  // the channels and flag 5 to the depth.
  std::vector<bool> flags() const
  {
    std::vector<bool> flags;
    for (const ChartEntryContent& content : entry->contents())
      flags.push_back(content.error());
    return flags;
  }
  const ChartEntryContent& row(size_t index) const { return entry->contents().at(index); }
  // Null both when there is no entry and when the entry is of another type, such as a length
  // finding, so one ASSERT_NE on it covers both.
  std::shared_ptr<ChunkChartEntry> chunkEntry() const { return std::dynamic_pointer_cast<ChunkChartEntry>(entry); }

  // Must come before the entry in the initialization order: the constructor fills it first and its
  // body then picks the entry out of its chart.
  WAVEDiagnosis diagnosis;
  // Shares ownership with the chart in the diagnosis; null when the chart has no entry at the
  // index asked for.
  std::shared_ptr<ChartEntry> entry;
};

// The chunk between a fmt chunk and a data chunk, read as entry 1.
std::vector<uint8_t> between(const std::vector<uint8_t>& chunkBytes)
{
  // The fmt chunk in front also supplies the sample rate of 8000 Hz, from which the smpl and bext
  // tests below expect their times.
  return joined({fmtChunk(), chunkBytes, dataChunk()});
}

// The bytes 1, 2, 3 and so on, so that a preview shows by its values which bytes it took and where
// it stopped: counting(4) gives 01 02 03 04. The values wrap to 0 at the 256th byte.
std::vector<uint8_t> counting(size_t count)
{
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

// The six rows of a plain 16-byte fmt chunk, in the order of its fields. The tests address rows by
// their position here: 1 is the channels, 3 the bytes per second, 4 the block alignment and 5 the
// depth.
const std::vector<std::string> kFmtRows = {
    "WAVEDoctor_fmtChunk_contentItem_compressionCode", "WAVEDoctor_fmtChunk_contentItem_channels",
    "WAVEDoctor_fmtChunk_contentItem_sampleRate",      "WAVEDoctor_fmtChunk_contentItem_avgBytesPerSec",
    "WAVEDoctor_fmtChunk_contentItem_blockAlign",      "WAVEDoctor_fmtChunk_contentItem_depth",
};

// The rows of a fmt chunk of 18 bytes or more: the six above, then the extra-format length at
// index 6 and the preview of the extra data at index 7.
std::vector<std::string> fmtRowsWithExtra()
{
  std::vector<std::string> rows = kFmtRows;
  rows.push_back("WAVEDoctor_fmtChunk_contentItem_extraFormatLength");
  rows.push_back("WAVEDoctor_fmtChunk_contentItem_extraFormatData");
  return rows;
}

// Reads fmt chunks of 16, 17, 18 and 40 bytes. The two extra rows depend on whether the length
// field at offset 16 fits whole, not on whether it is zero: 18 bytes with a length of 0 still show
// both.
TEST(WAVEChunkReaders, FmtShowsItsFieldsAndAsMuchExtraDataAsItHolds)
{
  // 16 bytes of fields, 2 of length and the 22 bytes that the length announces make 40.
  const std::vector<uint8_t> extensible = Bytes().bytes(fmtData(6, 24)).u16le(22).bytes(counting(22));
  const std::vector<uint8_t> noExtra = Bytes().bytes(fmtData()).u16le(0);
  const struct {
    const char* what;
    std::vector<uint8_t> fmt;
    std::vector<std::string> rows;
    // A null pointer and an empty string differ here: null means that row 7 does not exist and
    // must not be read, while "" means that the row exists with no bytes in it.
    const char* extraBytes;  // the preview's bytes column, when there is one
  } cases[] = {
      {"16 bytes", chunk("fmt ", fmtData()), kFmtRows, nullptr},
      {"18 bytes, no extra data", chunk("fmt ", noExtra), fmtRowsWithExtra(), ""},
      {"40 bytes (extensible)", chunk("fmt ", extensible), fmtRowsWithExtra(), "0102 0304 0506 0708 090A 0B0C 0D0E 0F10..."},
      // Odd with a zero pad byte: the size range is not tested, and the
      // extra-format length, two bytes at 16, does not fit in 17.
      {"17 bytes", chunk("fmt ", Bytes().bytes(fmtData()).u8(0)), kFmtRows, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fmt chunk is the first in the file, so it is entry 0.
    const ReadChunk read(joined({c.fmt, dataChunk()}), 0);
    ASSERT_NE(read.chunkEntry(), nullptr);
    EXPECT_EQ(read.chunkEntry()->code(), fourCharCode("fmt "));
    EXPECT_EQ(read.chunkEntry()->chunkTitle().key, "WAVEDoctor_fmtChunk_title");
    EXPECT_EQ(read.chunkEntry()->usage().key, "WAVEDoctor_fmtChunk_usage");
    EXPECT_EQ(read.chunkEntry()->description().key, "WAVEDoctor_fmtChunk_description");
    EXPECT_EQ(read.entry->level(), ChartEntryLevelNormal);
    EXPECT_EQ(read.nameKeys(), c.rows);
    // Row 7 is there only with the extra-format rows; with the six plain rows, reading it would go
    // past the end.
    if (c.extraBytes != nullptr) {
      EXPECT_EQ(read.row(7).bytesString(), c.extraBytes);
    }
    EXPECT_TRUE(read.diagnosis.completed);
  }

  // The values are checked on the 40-byte chunk, whose numbers differ from one another, so that a
  // field read from the wrong offset shows up.
  const ReadChunk extensibleRead(joined({chunk("fmt ", extensible), dataChunk()}), 0);
  EXPECT_EQ(extensibleRead.row(1).valueString(), "6");
  EXPECT_EQ(extensibleRead.row(2).valueString(), "8000");
  // 8000 frames a second of 18 bytes each.
  EXPECT_EQ(extensibleRead.row(3).valueString(), "144000");
  // 6 channels of 24 bits, that is 6 * 3 bytes.
  EXPECT_EQ(extensibleRead.row(4).valueString(), "18");
  EXPECT_EQ(extensibleRead.row(5).valueString(), "24");
  EXPECT_EQ(extensibleRead.row(6).valueString(), "22");
}

// Without a usable channel count or depth the samples cannot be interpreted, so the walk ends at
// the fmt chunk. Its six rows are still shown, with the fields at fault flagged.
TEST(WAVEChunkReaders, FmtWithoutChannelsOrWithADepthBelow2StopsTheWalk)
{
  // Dropping the last byte cuts the two-byte depth at offset 14 in half, while the channels before
  // it stay whole.
  std::vector<uint8_t> fifteen = fmtData();
  fifteen.pop_back();
  const struct {
    const char* what;
    std::vector<uint8_t> fmt;
    // In the order of kFmtRows. A channel count of -1, stored as 0xFFFF, is flagged just like 0,
    // so the field counts as signed.
    std::vector<bool> flags;
    std::vector<std::string> errors;
  } cases[] = {
      {"0 channels", fmtChunk(0, 16), {false, true, false, false, false, false},
       {"WAVEDoctor_fmtChunk_contentItem_channels_error_noChannels"}},
      {"-1 channels", fmtChunk(-1, 16), {false, true, false, false, false, false},
       {"WAVEDoctor_fmtChunk_contentItem_channels_error_noChannels"}},
      {"depth 1", fmtChunk(1, 1), {false, false, false, false, false, true},
       {"WAVEDoctor_fmtChunk_contentItem_depth_error_badDepth"}},
      {"neither", fmtChunk(0, 0), {false, true, false, false, false, true},
       {"WAVEDoctor_fmtChunk_contentItem_channels_error_noChannels",
        "WAVEDoctor_fmtChunk_contentItem_depth_error_badDepth"}},
      // 15 bytes and a zero pad byte: the depth does not fit and counts as 0.
      {"15 bytes", chunk("fmt ", fifteen),
       {false, false, false, false, false, true}, {"WAVEDoctor_fmtChunk_contentItem_depth_error_badDepth"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadChunk read(joined({c.fmt, dataChunk()}), 0);
    ASSERT_NE(read.chunkEntry(), nullptr);
    EXPECT_EQ(read.entry->level(), ChartEntryLevelError);
    EXPECT_EQ(read.flags(), c.flags);
    EXPECT_EQ(read.errorKeys(), c.errors);
    // The data chunk that follows in the file must leave no entry.
    EXPECT_EQ(read.diagnosis.chart.size(), 1u) << "the walk stops after the fmt chunk";
    EXPECT_FALSE(read.diagnosis.completed);
  }

  // The smallest depth that passes this check, one above the case that stops the walk.
  const ReadChunk depth2(joined({fmtChunk(1, 2), dataChunk()}), 0);
  EXPECT_EQ(depth2.entry->level(), ChartEntryLevelNormal);
  EXPECT_TRUE(depth2.errorKeys().empty());
}

// Bits per sample no reader decodes in the encoding are an error on the
// fmt row, whether or not the data chunk holds a frame.
TEST(WAVEChunkReaders, BitsImpossibleForTheEncodingAreAnErrorWithOrWithoutFrames)
{
  // The format tag that marks floating-point samples; without it fmtPCM is used here for integer
  // PCM.
  constexpr uint16_t kFloat = 3;
  const struct {
    const char* what;
    std::vector<uint8_t> fmt;
    // What counts as impossible depends on the encoding: 32 bits pass as PCM, while 16 and 24
    // bits, common in PCM, fail as float.
    bool impossible;
  } cases[] = {
      {"PCM of 33 bits", fmtPCM(1, 8000, 33), true},
      {"PCM of 100 bits", fmtPCM(1, 8000, 100), true},
      {"float of 24 bits", fmtPCM(1, 8000, 24, kFloat), true},
      {"float of 16 bits", fmtPCM(2, 8000, 16, kFloat), true},
      {"PCM of 32 bits", fmtPCM(1, 8000, 32), false},
      {"float of 64 bits", fmtPCM(1, 8000, 64, kFloat), false},
  };
  for (const auto& c : cases) {
    // A data chunk with no frames gives a reader nothing to decode, so this pass shows that the
    // check rests on the fmt fields alone.
    for (const size_t frames : {size_t{0}, size_t{4}}) {
      SCOPED_TRACE(std::string(c.what) + (frames == 0 ? ", no frames" : ", with frames"));
      const ReadChunk read(joined({chunk("fmt ", c.fmt), dataChunk(frames)}), 0);
      ASSERT_NE(read.chunkEntry(), nullptr);
      if (c.impossible) {
        EXPECT_EQ(read.entry->level(), ChartEntryLevelError);
        // Exactly one error: an impossible depth must not bring a second one on the entry.
        EXPECT_EQ(read.errorKeys(), std::vector<std::string>{"Doctor_fmtChunk_error_impossibleDepth"});
        EXPECT_TRUE(read.row(5).error());
      } else {
        EXPECT_EQ(read.entry->level(), ChartEntryLevelNormal);
        EXPECT_TRUE(read.errorKeys().empty());
      }
    }
  }
}

// The block alignment and the bytes per second are checked against the
// channels and the bits only where those are valid themselves, and plain
// PCM stored in a wider container than its bits is read so, with a note.
TEST(WAVEChunkReaders, FrameFieldsAreCheckedOnlyAgainstValidChannelsAndBits)
{
  // Overwrites the two derived fields of a finished fmt chunk and leaves the channels, the rate
  // and the bits alone. The chunk comes in by value, so the caller's copy is untouched; it must
  // hold at least 14 bytes.
  const auto withFields = [](ByteList fmt, uint16_t blockAlign, uint32_t byteRate) {
    Bytes fields;
    fields.u16le(blockAlign);
    // The block alignment lies at offsets 12 and 13, after the bytes per second.
    std::copy(fields.data().begin(), fields.data().end(), fmt.begin() + 12);
    // The bytes per second, low byte first, at offsets 8 to 11: 64000 is 0xFA00 and is stored as
    // 00 FA 00 00.
    fmt[8] = static_cast<uint8_t>(byteRate);
    fmt[9] = static_cast<uint8_t>(byteRate >> 8);
    fmt[10] = static_cast<uint8_t>(byteRate >> 16);
    fmt[11] = static_cast<uint8_t>(byteRate >> 24);
    return fmt;
  };
  constexpr uint16_t kFloat = 3;
  const struct {
    const char* what;
    std::vector<uint8_t> fmt;
    // Set where the fields fit neither the bits nor a wider container. For two channels of 24
    // bits, an alignment of 10 gives 5 bytes a channel, which is too wide; 4 gives 2 bytes, which
    // cannot hold 24 bits; 8 gives 4 bytes and passes, but only with 8 * 8000 = 64000 bytes per
    // second, not 48000. Float gets no such allowance.
    bool finding;
    bool widerContainer = false;  // the note on samples stored wider than their bits
  } cases[] = {
      {"65535 channels of 8 bits, fields of one channel", withFields(fmtPCM(0xFFFF, 8000, 8), 1, 8000), false},
      {"PCM of 33 bits, fields of 4 bytes", withFields(fmtPCM(1, 8000, 33), 4, 32000), false},
      {"float of 24 bits, fields of 4 bytes", withFields(fmtPCM(1, 8000, 24, kFloat), 4, 32000), false},
      // Plain PCM in a wider container: every channel a whole width of 2 to
      // 4 bytes that holds the bits, and bytes per second of that width.
      {"two channels of 24 bits in 4 bytes each", withFields(fmtPCM(2, 8000, 24), 8, 64000), false, true},
      {"one channel of 12 bits in 4 bytes", withFields(fmtPCM(1, 8000, 12), 4, 32000), false, true},
      {"one channel of 16 bits, a block alignment of 4", withFields(fmtPCM(1, 8000, 16), 4, 32000), false, true},
      {"two channels of 24 bits in 4 bytes, bytes per second of 3", withFields(fmtPCM(2, 8000, 24), 8, 48000), true},
      {"two channels of 24 bits, a block alignment of 10", withFields(fmtPCM(2, 8000, 24), 10, 80000), true},
      {"two channels of 16 bits, a block alignment of 7", withFields(fmtPCM(2, 8000, 16), 7, 56000), true},
      {"two channels of 24 bits in 2 bytes each", withFields(fmtPCM(2, 8000, 24), 4, 32000), true},
      {"one channel of 8 bits, a block alignment of 1, bytes per second of 2", withFields(fmtPCM(1, 8000, 8), 1, 16000),
       true},
      {"float of 32 bits, a block alignment of 8", withFields(fmtPCM(1, 8000, 32, kFloat), 8, 64000), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadChunk read(joined({chunk("fmt ", c.fmt), dataChunk()}), 0);
    // Searches the whole chart, because the finding and the note are entries of their own and
    // their place in the chart is not what is tested here.
    const auto has = [&](const char* titleKey) {
      return std::any_of(read.diagnosis.chart.begin(), read.diagnosis.chart.end(),
                         [&](const auto& entry) { return entry->title().key == titleKey; });
    };
    // Both titles are looked for in all cases, so a wider container must give its note without the
    // finding, and a real mismatch the finding without the note.
    EXPECT_EQ(has("Doctor_fmtChunk_error_frameFields_title"), c.finding);
    EXPECT_EQ(has("Doctor_fmtChunk_note_widerContainer_title"), c.widerContainer);
  }
}

// An extension size the fmt chunk does not hold is a finding for every
// format but plain PCM, whose readers never look at it.
TEST(WAVEChunkReaders, AnExtensionSizePastTheFormatChunkIsAFinding)
{
  // Builds a fmt chunk whose extension size field and actual extension length are chosen
  // separately, so that the two can disagree. The 16 bytes of fields and the 2 of the size field
  // come first.
  const auto withExtension = [](uint16_t tag, uint16_t extensionSize, size_t extensionBytes) {
    // The depth follows the tag, 16 bits for PCM and 4 for the other, so that no complaint about
    // the depth joins the error under test.
    return chunk("fmt ", joined({fmtPCM(1, 8000, tag == 1 ? 16 : 4, tag), Bytes().u16le(extensionSize).data(),
                                 std::vector<uint8_t>(extensionBytes, 0)}));
  };
  constexpr uint16_t kPCM = 1;
  constexpr uint16_t kIMAADPCM = 0x11;
  const struct {
    const char* what;
    std::vector<uint8_t> fmt;
    // Set when 18 plus the extension size exceeds the chunk. With size 2 and one byte held, 20 is
    // more than 19; the pad byte after the chunk would make up the difference but does not count
    // as part of it.
    bool pastChunk;
  } cases[] = {
      {"PCM, extension size 0", withExtension(kPCM, 0, 0), false},
      {"PCM of 18 bytes, extension size 196", withExtension(kPCM, 196, 0), false},
      {"IMA ADPCM of 19 bytes and a pad byte, extension size 2", withExtension(kIMAADPCM, 2, 1), true},
      {"IMA ADPCM, extension size 2 held", withExtension(kIMAADPCM, 2, 2), false},
      {"IMA ADPCM, extension size 32 past the chunk", withExtension(kIMAADPCM, 32, 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadChunk read(joined({c.fmt, dataChunk()}), 0);
    ASSERT_NE(read.chunkEntry(), nullptr);
    // Compares the full error list, so the PCM chunk that claims 196 bytes and holds none must
    // come through with no error at all.
    EXPECT_EQ(read.errorKeys(), c.pastChunk ? std::vector<std::string>{"Doctor_fmtChunk_error_extensionPastChunk"}
                                            : std::vector<std::string>{});
  }
}

// A chunk of an impossible size is not decoded: an error entry takes its place and the walk ends.
// The sizes lie just outside what is accepted, for instance 6 and 8 around the 7 bytes of inst, or
// 600 where bext needs 602. They are even because an odd size with a zero pad byte skips the range
// test, as with the fmt chunk of 17 bytes above.
TEST(WAVEChunkReaders, ASizeOutsideItsRangeGivesTheLengthFindingInsteadOfTheChunk)
{
  const struct {
    const char* what;
    std::vector<uint8_t> chunks;
    // Where the finding is expected: 0 when the fmt chunk itself is wrong, otherwise 1, after a
    // good fmt chunk.
    size_t index;
    uint32_t level;
  } cases[] = {
      {"fmt of 14 bytes", joined({chunk("fmt ", std::vector<uint8_t>(14)), dataChunk()}), 0, ChartEntryLevelError},
      {"inst of 8 bytes", between(chunk("inst", std::vector<uint8_t>(8))), 1, ChartEntryLevelError},
      {"inst of 6 bytes", between(chunk("inst", std::vector<uint8_t>(6))), 1, ChartEntryLevelError},
      {"cue of 2 bytes", between(chunk("cue ", std::vector<uint8_t>(2))), 1, ChartEntryLevelError},
      {"LIST of 2 bytes", between(chunk("LIST", std::vector<uint8_t>(2))), 1, ChartEntryLevelError},
      {"smpl of 34 bytes", between(chunk("smpl", std::vector<uint8_t>(34))), 1, ChartEntryLevelError},
      {"bext of 600 bytes", between(chunk("bext", std::vector<uint8_t>(600))), 1, ChartEntryLevelError},
      {"fact past the end", joined({fmtChunk(), Bytes().text("fact").u32le(40).u32le(0)}), 1, ChartEntryLevelError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadChunk read(c.chunks, c.index);
    ASSERT_NE(read.entry, nullptr);
    // The kind tells an error entry from a chunk entry that merely carries errors.
    EXPECT_EQ(read.entry->kind(), "error");
    EXPECT_EQ(read.entry->title().key, "Doctor_error_title");
    EXPECT_EQ(read.entry->level(), c.level);
    // In the cases with a data chunk behind the bad one, that chunk must not add an entry.
    EXPECT_EQ(read.diagnosis.chart.size(), c.index + 1) << "the walk stops at the length finding";
  }
}

// For these kinds row 0 shows the raw bytes in hexadecimal, two to a group. At most 16 bytes
// appear, with "..." when there are more; the pad byte after an odd chunk is not among them, so
// three bytes read "0102 03".
TEST(WAVEChunkReaders, PreviewChunksShowTheirFirstBytes)
{
  const struct {
    const char* what;
    std::vector<uint8_t> chunks;
    size_t index;
    const char* code;
    const char* titleKey;
    const char* rowKey;
    const char* bytes;
    // Empty for chunks that show nothing but their preview; the LIST chunk adds its list type and
    // its one item.
    std::vector<std::string> decodedRows = {};
  } cases[] = {
      {"fact of 4 bytes", between(chunk("fact", counting(4))), 1, "fact", "WAVEDoctor_factChunk_title",
       "WAVEDoctor_factChunk_contentItem_data", "0102 0304"},
      {"data of 100 bytes", joined({fmtChunk(), chunk("data", counting(100))}), 1, "data", "WAVEDoctor_dataChunk_title",
       "WAVEDoctor_dataChunk_contentItem_soundData", "0102 0304 0506 0708 090A 0B0C 0D0E 0F10..."},
      {"empty data", joined({fmtChunk(), chunk("data", {}), chunk("JUNK", {0, 0})}), 1, "data", "WAVEDoctor_dataChunk_title",
       "WAVEDoctor_dataChunk_contentItem_soundData", ""},
      {"wavl", between(chunk("wavl", counting(3))), 1, "wavl", "WAVEDoctor_wavlChunk_title",
       "WAVEDoctor_wavlChunk_contentItem_data", "0102 03"},
      {"LIST INFO", between(chunk("LIST", Bytes().text("INFO").text("INAM").u32le(2).text("A").u8(0))), 1, "LIST",
       "WAVEDoctor_LISTChunk_title", "WAVEDoctor_LISTChunk_contentItem_data", "494E 464F 494E 414D 0200 0000 4100",
       {"Doctor_LIST_type", "Doctor_INFO_INAM"}},  // then the list decoded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadChunk read(c.chunks, c.index);
    ASSERT_NE(read.chunkEntry(), nullptr);
    EXPECT_EQ(stringWithFourCharCode(read.chunkEntry()->code()), c.code);
    EXPECT_EQ(read.chunkEntry()->chunkTitle().key, c.titleKey);
    // The preview comes first and the decoded rows after it, so row 0 is the preview for the LIST
    // chunk too.
    std::vector<std::string> rows = {c.rowKey};
    rows.insert(rows.end(), c.decodedRows.begin(), c.decodedRows.end());
    EXPECT_EQ(read.nameKeys(), rows);
    EXPECT_EQ(read.row(0).bytesString(), c.bytes);
    EXPECT_EQ(read.entry->level(), ChartEntryLevelNormal);
  }
}

// A second data, inst, cue, smpl or bext chunk becomes a duplicate warning, while fact, LIST and
// wavl chunks are decoded again. The chunks have the smallest accepted sizes or close to them,
// because a length finding on the first copy would end the walk before the second.
TEST(WAVEChunkReaders, KindsThatOccurOnceReportASecondChunkAsADuplicate)
{
  const std::vector<uint8_t> smpl = chunk("smpl", std::vector<uint8_t>(36));
  const std::vector<uint8_t> bext = chunk("bext", std::vector<uint8_t>(602));
  const std::vector<uint8_t> inst = chunk("inst", std::vector<uint8_t>(7));
  const std::vector<uint8_t> cue = chunk("cue ", std::vector<uint8_t>(4));
  const std::vector<uint8_t> fact = chunk("fact", std::vector<uint8_t>(4));
  const std::vector<uint8_t> list = chunk("LIST", Bytes().text("INFO"));
  const std::vector<uint8_t> wavl = chunk("wavl", {0, 0});
  const struct {
    const char* what;
    std::vector<uint8_t> twice;
    // Whether the second copy is reported instead of decoded.
    bool duplicate;
  } cases[] = {
      {"data", joined({fmtChunk(), dataChunk(), dataChunk()}), true},
      {"inst", joined({fmtChunk(), inst, inst}), true},
      {"cue ", joined({fmtChunk(), cue, cue}), true},
      {"smpl", joined({fmtChunk(), smpl, smpl}), true},
      {"bext", joined({fmtChunk(), bext, bext}), true},
      {"fact", joined({fmtChunk(), fact, fact}), false},
      {"LIST", joined({fmtChunk(), list, list}), false},
      {"wavl", joined({fmtChunk(), wavl, wavl}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Entry 0 is the fmt chunk and entry 1 the first copy, so the second copy is entry 2.
    const ReadChunk read(c.twice, 2);
    ASSERT_NE(read.entry, nullptr);
    if (c.duplicate) {
      EXPECT_EQ(read.entry->title().key, "Doctor_duplicateChunk_title");
      // A repeated chunk is a warning, not an error as a wrong length is.
      EXPECT_EQ(read.entry->level(), ChartEntryLevelWarning);
    } else {
      ASSERT_NE(read.chunkEntry(), nullptr) << "decoded again";
      // The case's label is also the expected code, so the labels of the chunks that may repeat
      // must be their exact four characters.
      EXPECT_EQ(stringWithFourCharCode(read.chunkEntry()->code()), c.what);
    }
  }
}

// The seven inst bytes: base note, detune, gain, low and high note, low and high velocity.
std::vector<uint8_t> instData(int8_t baseNote, int8_t detune, int8_t gain, int8_t lowNote = 0, int8_t highNote = 127,
                              int8_t lowVelocity = 1, int8_t highVelocity = 127)
{
  // The casts keep the bit pattern of a negative value: a detune of -50 is written as 0xCE. The
  // defaults for the notes and velocities are in range, so a case needs to name only the bytes it
  // tests.
  return Bytes()
      .u8(static_cast<uint8_t>(baseNote))       // 0: base note
      .u8(static_cast<uint8_t>(detune))         // 1: detune, cents
      .u8(static_cast<uint8_t>(gain))           // 2: gain, dB
      .u8(static_cast<uint8_t>(lowNote))        // 3: low note
      .u8(static_cast<uint8_t>(highNote))       // 4: high note
      .u8(static_cast<uint8_t>(lowVelocity))    // 5: low velocity
      .u8(static_cast<uint8_t>(highVelocity))   // 6: high velocity
      .data();
}

// Tests both limits of the ranges and the first value beyond them: -50 to 50 for the detune, -64
// to 64 for the gain and 0 to 127 for the notes and velocities. A value out of range is flagged
// but still shown, and the walk continues.
TEST(WAVEChunkReaders, InstFlagsEachByteOutOfItsRange)
{
  // The byte 0x80 is 128 read as unsigned and -128 read as signed, so it is outside 0 to 127
  // either way.
  const int8_t above127 = static_cast<int8_t>(0x80);
  const struct {
    const char* what;
    std::vector<uint8_t> inst;
    std::vector<std::string> errors;
  } cases[] = {
      {"at the limits", instData(60, 50, -64), {}},
      {"at the other limits", instData(127, -50, 64, 127, 0, 0, 0), {}},
      {"detune 51", instData(60, 51, 0), {"WAVEDoctor_instChunk_contentItem_detune_error_outOfRange"}},
      {"detune -51", instData(60, -51, 0), {"WAVEDoctor_instChunk_contentItem_detune_error_outOfRange"}},
      {"gain 65", instData(60, 0, 65), {"WAVEDoctor_instChunk_contentItem_gain_error_outOfRange"}},
      {"gain -65", instData(60, 0, -65), {"WAVEDoctor_instChunk_contentItem_gain_error_outOfRange"}},
      {"every note and velocity above 127", instData(above127, 0, 0, above127, above127, above127, above127),
       {"WAVEDoctor_instChunk_contentItem_baseNote_error_outOfRange",
        "WAVEDoctor_instChunk_contentItem_lowNote_error_outOfRange",
        "WAVEDoctor_instChunk_contentItem_highNote_error_outOfRange",
        "WAVEDoctor_instChunk_contentItem_lowVelocity_error_outOfRange",
        "WAVEDoctor_instChunk_contentItem_highVelocity_error_outOfRange"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Seven bytes is an odd size, so a pad byte follows the chunk in the file.
    const ReadChunk read(between(chunk("inst", c.inst)));
    ASSERT_NE(read.chunkEntry(), nullptr);
    // The seven rows are the same in all cases, since an error adds a flag and not a row.
    EXPECT_EQ(read.nameKeys(), (std::vector<std::string>{
                                   "WAVEDoctor_instChunk_contentItem_baseNote",
                                   "WAVEDoctor_instChunk_contentItem_detune",
                                   "WAVEDoctor_instChunk_contentItem_gain",
                                   "WAVEDoctor_instChunk_contentItem_lowNote",
                                   "WAVEDoctor_instChunk_contentItem_highNote",
                                   "WAVEDoctor_instChunk_contentItem_lowVelocity",
                                   "WAVEDoctor_instChunk_contentItem_highVelocity",
                               }));
    EXPECT_EQ(read.errorKeys(), c.errors);
    const std::vector<bool> flags = read.flags();
    // One flagged row for each error. Only the number is compared here; the keys above tell which
    // fields were at fault.
    EXPECT_EQ(static_cast<size_t>(std::count(flags.begin(), flags.end(), true)), c.errors.size());
    EXPECT_EQ(read.entry->level(), c.errors.empty() ? ChartEntryLevelNormal : ChartEntryLevelWarning);
    EXPECT_TRUE(read.diagnosis.completed) << "the walk goes on";
  }
  // The detune must appear as a signed number; the same byte 0xCE read as unsigned would show 206.
  const ReadChunk signedRows(between(chunk("inst", instData(60, -50, 64))));
  EXPECT_EQ(signedRows.row(1).valueString(), "-50");
  EXPECT_EQ(signedRows.row(1).bytesString(), "CE");
}

// A cue point: ID, position, data chunk ID, chunk start, block start, sample offset.
std::vector<uint8_t> cuePoint(uint32_t id)
{
  // Six fields of 4 bytes, 24 in all. The position is 100 times the ID, so that the rows of two
  // points can be told apart.
  return Bytes()
      .u32le(id)       // 0: cue ID
      .u32le(100 * id) // 4: position
      .text("data")    // 8: data chunk ID
      .u32le(0)        // 12: chunk start
      .u32le(0)        // 16: block start
      .u32le(7)        // 20: sample offset
      .data();
}

// The number of points comes from the file and may claim more than there is, so the reader shows
// the smaller of the claimed and the held number. Spare bytes that do not fill a point are
// ignored, and too large a count is flagged without ending the walk.
TEST(WAVEChunkReaders, CueShowsNoMorePointsThanTheChunkHolds)
{
  const struct {
    const char* what;
    std::vector<uint8_t> cue;
    // One row for the count and six for each point shown: two points give 1 + 2 * 6 = 13.
    size_t rows;
    bool tooMany;
  } cases[] = {
      {"no points", Bytes().u32le(0), 1, false},
      {"two points", Bytes().u32le(2).bytes(cuePoint(1)).bytes(cuePoint(2)), 13, false},
      {"two points and spare bytes", Bytes().u32le(2).bytes(cuePoint(1)).bytes(cuePoint(2)).zeros(10), 13, false},
      // The count claims three, the chunk holds (4 + 48 + 23 − 4) / 24 = 2.
      {"three claimed, two held", Bytes().u32le(3).bytes(cuePoint(1)).bytes(cuePoint(2)).zeros(23), 13, true},
      {"the largest count in a bare chunk", Bytes().u32le(0xFFFFFFFF), 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadChunk read(between(chunk("cue ", c.cue)));
    ASSERT_NE(read.chunkEntry(), nullptr);
    EXPECT_EQ(read.chunkEntry()->chunkTitle().key, "WAVEDoctor_cueChunk_title");
    // An assertion, because the checks below read rows by index.
    ASSERT_EQ(read.entry->contents().size(), c.rows);
    EXPECT_EQ(read.row(0).name().key, "WAVEDoctor_cueChunk_contentItem_numberOfCuePoints");
    EXPECT_EQ(read.row(0).error(), c.tooMany);
    EXPECT_EQ(read.errorKeys(),
              c.tooMany ? std::vector<std::string>{"WAVEDoctor_cueChunk_contentItem_numberOfCuePoints_error_tooMany"}
                        : std::vector<std::string>{});
    EXPECT_EQ(read.entry->level(), c.tooMany ? ChartEntryLevelWarning : ChartEntryLevelNormal);
    EXPECT_TRUE(read.diagnosis.completed);
  }

  const ReadChunk two(between(chunk("cue ", Bytes().u32le(2).bytes(cuePoint(1)).bytes(cuePoint(2)))));
  // The six names repeat for every point, unnumbered.
  EXPECT_EQ(two.row(1).name().key, "WAVEDoctor_cueChunk_contentItem_cueID");
  // The second point starts at 1 + 6 = 7.
  EXPECT_EQ(two.row(7).name().key, "WAVEDoctor_cueChunk_contentItem_cueID");
  EXPECT_EQ(two.row(8).name().key, "WAVEDoctor_cueChunk_contentItem_position");
  // The position that cuePoint gives the ID 2.
  EXPECT_EQ(two.row(8).valueString(), "200");
  EXPECT_EQ(two.row(9).name().key, "WAVEDoctor_cueChunk_contentItem_dataChunkID");
  EXPECT_EQ(two.row(9).bytesString(), "6461 7461");  // the four bytes in file order
  EXPECT_EQ(two.row(9).valueString(), "data");
  EXPECT_EQ(two.row(12).name().key, "WAVEDoctor_cueChunk_contentItem_sampleOffset");

  // A code from the file is escaped where it enters a page.
  std::vector<uint8_t> point = cuePoint(1);
  // Offset 8 is the first byte of the data chunk ID, which turns "data" into "<ata".
  point[8] = '<';
  const ReadChunk escaped(between(chunk("cue ", Bytes().u32le(1).bytes(point))));
  // Row 0 is the count, then come the ID, the position and the data chunk ID.
  EXPECT_EQ(escaped.row(3).valueString(), "&lt;ata");
}

// The nine smpl fields before the loops.
std::vector<uint8_t> smplHead(uint32_t loops, uint32_t samplerDataSize)
{
  // Nine fields of 4 bytes, 36 in all, shown as rows 0 to 8 in this order: row 7 is the number of
  // loops and row 8 the sampler data size. Both are written as given, whatever follows them, so a
  // case can make them claim too much.
  return Bytes()
      .u32le(0x01000047)        // 0: manufacturer
      .u32le(2)                 // 4: product
      .u32le(22676)             // 8: sample period, ns
      .u32le(60)                // 12: MIDI base note
      .u32le(0)                 // 16: MIDI pitch fraction
      .u32le(25)                // 20: SMPTE format
      .u32le(0)                 // 24: SMPTE offset
      .u32le(loops)             // 28: number of loops
      .u32le(samplerDataSize)   // 32: sampler data size
      .data();
}

// A loop: cue ID, type, start, end, fraction, play count.
std::vector<uint8_t> sampleLoop(uint32_t id)
{
  // Six fields of 4 bytes, 24 in all. Start and end depend on the ID: loop 1 runs from 10 to 20
  // and loop 2 from 20 to 40.
  return Bytes().u32le(id).u32le(0).u32le(10 * id).u32le(20 * id).u32le(0).u32le(0).data();
}

// Two sizes from the file are held to the chunk here: the number of loops, and the sampler data
// size for what remains after the loops. Either one is flagged as a warning when it claims too
// much, and what the chunk does hold is still shown.
TEST(WAVEChunkReaders, SmplNumbersItsLoopsAndStaysInsideTheChunk)
{
  const struct {
    const char* what;
    std::vector<uint8_t> smpl;
    // The loops that fit, not those claimed. With three claimed and 26 bytes after the 36 of the
    // head, 26 / 24 leaves room for one.
    size_t loopsShown;
    bool tooMany;
    const char* samplerData;  // the preview's bytes, nullptr when there is none
    // The size claims more than is left after the loops: 5 with 4 bytes left, or 1000 with 6. The
    // preview then shows the bytes that are there.
    bool dataPastChunk = false;
  } cases[] = {
      {"no loops", smplHead(0, 0), 0, false, nullptr},
      {"two loops", joined({smplHead(2, 0), sampleLoop(1), sampleLoop(2)}), 2, false, nullptr},
      {"two loops and sampler data", joined({smplHead(2, 4), sampleLoop(1), sampleLoop(2), counting(4)}), 2, false,
       "0102 0304"},
      {"sampler data larger than the chunk", joined({smplHead(0, 1000), counting(6)}), 0, false, "0102 0304 0506",
       true},
      {"sampler data one byte past the chunk after a loop", joined({smplHead(1, 5), sampleLoop(1), counting(4)}), 1,
       false, "0102 0304", true},
      // Three claimed, room for one: the bytes after it show as sampler data.
      {"three claimed, one held", joined({smplHead(3, 2), sampleLoop(1), counting(2)}), 1, true, "0102"},
      {"the largest count in a bare chunk", smplHead(0xFFFFFFFF, 0), 0, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadChunk read(between(chunk("smpl", c.smpl)));
    ASSERT_NE(read.chunkEntry(), nullptr);
    EXPECT_EQ(read.chunkEntry()->chunkTitle().key, "WAVEDoctor_smplChunk_title");
    // Nine rows of fields, six for each loop and one for the sampler data if there is any: two
    // loops with data give 9 + 12 + 1 = 22. Without sampler data this count also proves that there
    // is no preview row.
    ASSERT_EQ(read.entry->contents().size(), 9 + 6 * c.loopsShown + (c.samplerData ? 1 : 0));
    EXPECT_EQ(read.row(7).name().key, "WAVEDoctor_smplChunk_contentItem_numberOfLoops");
    EXPECT_EQ(read.row(7).error(), c.tooMany);
    EXPECT_EQ(read.row(8).error(), c.dataPastChunk);
    // Built in the order the reader reports them, the number of loops before the data size.
    std::vector<std::string> errors;
    if (c.tooMany)
      errors.push_back("WAVEDoctor_smplChunk_contentItem_numberOfLoops_error_tooMany");
    if (c.dataPastChunk)
      errors.push_back("WAVEDoctor_smplChunk_contentItem_additionalDataSize_error_pastChunk");
    EXPECT_EQ(read.errorKeys(), errors);
    EXPECT_EQ(read.entry->level(), errors.empty() ? ChartEntryLevelNormal : ChartEntryLevelWarning);
    if (c.samplerData != nullptr) {
      // The sampler data follows the loops in the chunk, so its row is the last one.
      const ChartEntryContent& last = read.entry->contents().back();
      EXPECT_EQ(last.name().key, "WAVEDoctor_smplChunk_contentItem_data");
      EXPECT_EQ(last.bytesString(), c.samplerData);
    }
  }

  const ReadChunk two(between(chunk("smpl", joined({smplHead(2, 0), sampleLoop(1), sampleLoop(2)}))));
  // The manufacturer 0x01000047 as a decimal number.
  EXPECT_EQ(two.row(0).valueString(), "16777287");
  EXPECT_EQ(two.row(8).name().key, "WAVEDoctor_smplChunk_contentItem_additionalDataSize");
  EXPECT_EQ(two.row(9).name().key, "WAVEDoctor_smplChunk_contentItem_loopCueID");
  // The key is the same for all loops; the number goes into the text, counted from 1 and not taken
  // from the cue ID.
  EXPECT_EQ(two.row(9).name().text, QORLocalizedFormat("WAVEDoctor_smplChunk_contentItem_loopCueID", 1));
  // The second loop starts six rows after the first, at 9 + 6 = 15.
  EXPECT_EQ(two.row(15).name().text, QORLocalizedFormat("WAVEDoctor_smplChunk_contentItem_loopCueID", 2));
  // If the localized text had no place for the number, the two checks above would still pass with
  // equal names; this one would not.
  EXPECT_NE(two.row(15).name().text, two.row(9).name().text) << "the loop number is in the name";
  EXPECT_EQ(two.row(17).name().key, "WAVEDoctor_smplChunk_contentItem_loopStart");
  // Loop 2 starts at 20, and 20 / 8000 is 0.0025 s, shown as .003. The sample period in the chunk,
  // 22676 ns, would give about 0.00045 s, so it plainly is not what the time is made from.
  EXPECT_EQ(two.row(17).valueString(), "20 (00:00:00.003)");  // with its time at the format's 8000 Hz
  EXPECT_EQ(two.row(20).name().key, "WAVEDoctor_smplChunk_contentItem_loopPlayCount");
}

// The 602 bytes of a bext chunk before its coding history.
std::vector<uint8_t> bextFixed(const std::vector<uint8_t>& description)
{
  // The field widths must add up to 602, since a shift in one would move all the fields after it;
  // the test checks the total before using the bytes.
  Bytes bytes;
  std::vector<uint8_t> field = description;
  // Pads a short description with zeros to its fixed width, and would cut a longer one.
  field.resize(256);
  bytes.bytes(field);                                   // 0: description, 256
  bytes.text("Auscult tests").zeros(32 - 13);           // 256: originator, 32
  bytes.text("REF-1").zeros(32 - 5);                    // 288: originator reference, 32
  bytes.text("2024-05-17");                             // 320: origination date, 10
  bytes.text("12:34:56");                               // 330: origination time, 8
  // Both 32-bit halves are set and differ, so a reader that drops or swaps one gives another
  // number than 4294967298.
  bytes.u64le(0x0000000100000002);                      // 338: time reference, 8
  bytes.u16le(1);                                       // 346: version, 2
  // The byte at index 12 is 13, or 0x0D, the length byte that the test below refers to.
  bytes.bytes(counting(64));                            // 348: SMPTE UMID, 64
  bytes.zeros(190);                                     // 412: reserved, 190
  return bytes.data();
}

// Reads the chunk three times: without a coding history, with one of two lines, and with one too
// long to show in full. The history adds its rows between the fixed fields and the times.
TEST(WAVEChunkReaders, BextShowsItsFieldsAndItsCodingHistory)
{
  // The markup characters test the escaping. The 0xE9 is not followed by a continuation byte,
  // which makes the whole text invalid as UTF-8, and 0x01 is a control byte.
  const std::vector<uint8_t> description = Bytes().text("Take <1> & \"more\"").u8(0xE9).u8(0x01);
  const std::vector<uint8_t> fixed = bextFixed(description);
  ASSERT_EQ(fixed.size(), 602u);
  // The first line has five parts that can be decoded; the second, 62 times x, has none.
  const std::string history = std::string("A=PCM,F=48000,W=24,M=stereo,T=test\r\n") + std::string(62, 'x');
  ASSERT_EQ(history.size(), 98u);

  // The fields in the order of the chunk's bytes (the UMID's length byte,
  // 0x0D, names no SMPTE UMID, so it has no parts), then the times the
  // format's rate gives the time reference, made after the walk.
  const std::vector<std::string> fixedRows = {
      "WAVEDoctor_bextChunk_contentItem_description",        "WAVEDoctor_bextChunk_contentItem_originator",
      "WAVEDoctor_bextChunk_contentItem_originatorReference", "WAVEDoctor_bextChunk_contentItem_originationDate",
      "WAVEDoctor_bextChunk_contentItem_originationTime",     "WAVEDoctor_bextChunk_contentItem_timeReference",
      "Doctor_bext_version",                                  "WAVEDoctor_bextChunk_contentItem_SMPTEUMID",
  };
  // Kept apart from the fixed rows because they go at the very end, after the rows of the coding
  // history where there is one.
  const std::vector<std::string> timeRows = {"Doctor_bext_timeReferenceSeconds", "Doctor_bext_timeOfDay"};
  const ReadChunk bare(between(chunk("bext", fixed)));
  ASSERT_NE(bare.chunkEntry(), nullptr);
  EXPECT_EQ(bare.chunkEntry()->chunkTitle().key, "WAVEDoctor_bextChunk_title");
  std::vector<std::string> bareRows = fixedRows;
  bareRows.insert(bareRows.end(), timeRows.begin(), timeRows.end());
  EXPECT_EQ(bare.nameKeys(), bareRows);
  EXPECT_EQ(bare.entry->level(), ChartEntryLevelNormal);
  // Text from the file is escaped; NUL padding is left out; not being UTF-8,
  // the text reads as Latin-1, and control bytes show as \xHH.
  EXPECT_EQ(bare.row(0).valueString(), "Take &lt;1&gt; &amp; &quot;more&quot;\xC3\xA9\\x01");
  // The bytes column shows the first 16 bytes as they are in the file, without the escaping of the
  // value column.
  EXPECT_EQ(bare.row(0).bytesString(), "5461 6B65 203C 313E 2026 2022 6D6F 7265...");
  EXPECT_EQ(bare.row(1).valueString(), "Auscult tests");
  EXPECT_EQ(bare.row(2).valueString(), "REF-1");
  EXPECT_EQ(bare.row(3).valueString(), "2024-05-17");
  EXPECT_EQ(bare.row(3).bytesString(), "3230 3234 2D30 352D 3137");
  EXPECT_EQ(bare.row(4).valueString(), "12:34:56");
  EXPECT_EQ(bare.row(5).valueString(), "4294967298");
  // The bytes of a number are shown with the highest first, although the chunk stores them lowest
  // first, as 02 00 00 00 01 00 00 00.
  EXPECT_EQ(bare.row(5).bytesString(), "0000 0001 0000 0002");
  EXPECT_EQ(bare.row(6).valueString(), "1");
  EXPECT_EQ(bare.row(7).bytesString(), "0102 0304 0506 0708 090A 0B0C 0D0E 0F10...");
  // With no coding history, the first of the times follows the eight fixed rows directly.
  EXPECT_EQ(bare.row(8).valueString(), "536870.912250 s");  // 4294967298 samples at 8000 Hz

  const ReadChunk withHistory(between(chunk("bext", joined({fixed, Bytes().text(history).data()}))));
  std::vector<std::string> allRows = fixedRows;
  // The full history takes row 8, which moves the times to the end.
  allRows.push_back("WAVEDoctor_bextChunk_contentItem_codingHistory");
  // Rows 9 to 15: the first line, its five parts in the order A, F, W, M and T, and the second
  // line, which has no parts.
  for (const char* key : {"Doctor_bext_historyLine", "Doctor_bext_historyPart_algorithm",
                          "Doctor_bext_historyPart_frequency", "Doctor_bext_historyPart_wordLength",
                          "Doctor_bext_historyPart_mode", "Doctor_bext_historyPart_text", "Doctor_bext_historyLine"})
    allRows.push_back(key);
  allRows.insert(allRows.end(), timeRows.begin(), timeRows.end());
  EXPECT_EQ(withHistory.nameKeys(), allRows);
  EXPECT_EQ(withHistory.row(8).valueString(), history);
  EXPECT_EQ(withHistory.row(8).bytesString(), "413D 5043 4D2C 463D 3438 3030 302C 573D...");
  // The second line, without the line break that ends the first.
  EXPECT_EQ(withHistory.row(15).valueString(), std::string(62, 'x'));
  EXPECT_TRUE(withHistory.diagnosis.completed);

  // A coding history of 70000 bytes is shown up to 65536 of them, then "...".
  const ReadChunk longHistory(between(chunk("bext", joined({fixed, std::vector<uint8_t>(70000, 'h')}))));
  // The history is row 8 again. The cut counts only the text shown, so the value is 65536
  // characters followed by the three dots.
  const std::string& value = longHistory.row(8).valueString();
  EXPECT_EQ(value, std::string(65536, 'h') + "...");
}

}  // namespace
}  // namespace auscult::test::wave
