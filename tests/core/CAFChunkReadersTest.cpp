// The CAF chunk readers of fixed fields and raw data: their size ranges,
// which kinds may occur once, and the rows they show.
#include "CAFTestFile.h"

#include "platform/FourCharCode.h"

#include <gtest/gtest.h>

#include <limits>

#include <optional>
#include <string>

namespace auscult {
namespace {

using test::Bytes;
using test::ByteList;
using test::CAFDiagnosis;
using test::CAFFile;
using test::Desc;
using test::diagnoseCAF;
using test::soundData;

// A sound file holding a chunk ID with DATA: desc first, the chunk, then
// data. A desc or data chunk under test stands in its own place.
ByteList fileWithChunk(const std::string& id, const ByteList& data)
{
  // The description under test replaces the sound one. With a sound desc before it, it would be
  // reported as a duplicate and its own fields would not be tested.
  if (id == "desc")
    return CAFFile().chunk("desc", data).chunk("data", soundData());
  if (id == "data")
    return CAFFile().chunk("desc", Desc()).chunk("data", data);
  // The chunk stands before the data, so a walk that ends at it leaves the data without a row, and
  // a test can see that the walk ended.
  return CAFFile().chunk("desc", Desc()).chunk(id, data).chunk("data", soundData());
}

// The row a file made by fileWithChunk shows for the chunk under test.
const ChartEntry& rowUnderTest(const CAFDiagnosis& diagnosis, const std::string& id)
{
  // Rows follow the order of the chunks: desc comes first, and any other chunk under test is
  // second, data included. The reference points into the diagnosis's chart, so the diagnosis has
  // to outlive it.
  return diagnosis.at(id == "desc" ? 0 : 1);
}

// Bytes 0, 1, 2 ... so that each shown byte tells where it came from.
ByteList counting(size_t count)
{
  // Values repeat after 256 bytes. The tests here ask for 64 at most, so every byte is unique.
  ByteList bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

// What a reader accepts for one chunk ID. The size test and the duplicate test both run over the
// whole table, so a new row here is covered by both.
struct Kind {
  const char* id;
  bool onlyOnce;
  uint64_t smallest;               // the smallest size allowed
  // Left empty, sizes have no upper limit. Where it is set it equals the smallest, which makes the
  // size a fixed one.
  std::optional<uint64_t> largest;  // the largest, when there is one
};

const Kind kKinds[] = {
    {"desc", true, 32, 32},      {"data", true, 0, {}},   {"chan", true, 12, {}},  {"free", false, 0, {}},
    {"mark", false, 8, {}},      {"regn", false, 8, {}},  {"inst", false, 28, 28}, {"kuki", true, 0, {}},
    {"info", false, 4, {}},      {"edct", false, 4, {}},  {"pakt", true, 24, {}},  {"strg", false, 4, {}},
    {"uuid", false, 16, {}},     {"peak", true, 4, {}},   {"ovvw", false, 8, {}},  {"midi", true, 0, {}},
    {"umid", true, 64, 64},      {"ldsc", true, 0, {}},
};

// A description no reader can decode ends the walk at the desc row.
TEST(CAFChunkReaders, ADescriptionNoReaderCanDecodeIsAnError)
{
  struct Case {
    const char* what;
    Desc desc;
    const char* noteKey;
  };
  // The sound description these depart from has 2 channels of 16 bits, so a frame and its packet
  // take 4 bytes. The 72-bit case has packets of 18 bytes, which do hold its 2 samples of 9 bytes,
  // so the bit depth alone is at fault; the last case has 6 bytes where a frame takes 4.
  const Case cases[] = {
      {"no channels", Desc{44100, "lpcm", 0, 4, 1, 0, 16}, "CAFDoctor_descChunk_error_noChannels"},
      {"a sample rate of 0", Desc{0, "lpcm", 0, 4, 1, 2, 16}, "CAFDoctor_descChunk_error_badSampleRate"},
      {"an infinite sample rate", Desc{std::numeric_limits<double>::infinity(), "lpcm", 0, 4, 1, 2, 16},
       "CAFDoctor_descChunk_error_badSampleRate"},
      {"a NaN sample rate", Desc{std::numeric_limits<double>::quiet_NaN(), "lpcm", 0, 4, 1, 2, 16},
       "CAFDoctor_descChunk_error_badSampleRate"},
      {"lpcm of 0 bits", Desc{44100, "lpcm", 0, 4, 1, 2, 0}, "CAFDoctor_descChunk_error_badBits"},
      {"lpcm of 72 bits", Desc{44100, "lpcm", 0, 18, 1, 2, 72}, "CAFDoctor_descChunk_error_badBits"},
      {"packets that do not hold a frame", Desc{44100, "lpcm", 0, 6, 1, 2, 16},
       "CAFDoctor_descChunk_error_badPacketSize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CAFDiagnosis diagnosis = diagnoseCAF(fileWithChunk("desc", c.desc));
    // Besides the error on the row, the diagnosis as a whole fails.
    EXPECT_FALSE(diagnosis.result);
    const ChartEntry& row = diagnosis.at(0);
    EXPECT_EQ(row.level(), ChartEntryLevelError);
    ASSERT_FALSE(row.errors().empty());
    EXPECT_EQ(row.errors().front().description().key, c.noteKey);
    // No treatment is offered for a description that can't be decoded.
    EXPECT_TRUE(diagnosis.treatments.empty());
  }
  // Compressed formats leave the bits and packet sizes to their codec.
  const CAFDiagnosis aac = diagnoseCAF(fileWithChunk("desc", Desc{44100, "aac ", 0, 0, 1024, 2, 0}));
  EXPECT_TRUE(aac.at(0).errors().empty());
  EXPECT_EQ(aac.at(0).level(), ChartEntryLevelNormal);
}

TEST(CAFChunkReaders, AllowTheirSizesAndNoOthers)
{
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.id);
    // Five bytes over the smallest size is fine for an open range and wrong for a fixed one. For
    // inst this gives 28 allowed and 33, 27 and 29 refused; for mark, 8 and 13 allowed and 7
    // refused.
    std::vector<std::pair<uint64_t, bool>> sizes = {{kind.smallest, true}, {kind.smallest + 5, !kind.largest}};
    // Sizes are unsigned: for a kind that may be empty, one byte less would wrap round to 2^64 -
    // 1.
    if (kind.smallest > 0)
      sizes.push_back({kind.smallest - 1, false});
    if (kind.largest)
      sizes.push_back({*kind.largest + 1, false});
    for (const auto& [size, allowed] : sizes) {
      SCOPED_TRACE(size);
      // An allowed desc holds a description a reader can decode; zeros would
      // say no rate and no channels.
      const bool soundDesc = std::string(kind.id) == "desc" && size == 32;
      const CAFDiagnosis diagnosis = diagnoseCAF(fileWithChunk(kind.id, soundDesc ? ByteList(Desc()) : ByteList(size, 0)));
      const ChartEntry& row = rowUnderTest(diagnosis, kind.id);
      if (allowed) {
        // A refused chunk gets a plain error row. The cast tells the two apart and gives access to
        // the code, length and texts of a chunk row.
        const auto* chunk = dynamic_cast<const ChunkChartEntry*>(&row);
        ASSERT_NE(chunk, nullptr) << row.title().text;
        EXPECT_EQ(stringWithFourCharCode(chunk->code()), kind.id);
        EXPECT_EQ(chunk->length(), size);
        EXPECT_EQ(chunk->lengthString(), ChartEntry::hexStringForLongLongValue(static_cast<int64_t>(size)));
        // The texts are looked up by keys built from the chunk ID, so a kind added to the table
        // needs its title, usage and description under this pattern.
        const std::string prefix = std::string("CAFDoctor_") + kind.id + "Chunk_";
        EXPECT_EQ(chunk->chunkTitle(), localized(prefix + "title"));
        EXPECT_EQ(chunk->usage(), localized(prefix + "usage"));
        EXPECT_EQ(chunk->description(), localized(prefix + "description"));
        EXPECT_TRUE(chunk->errors().empty());
      } else {
        EXPECT_EQ(row.title(), localizedFormat("Doctor_error_title", kind.id));
        EXPECT_EQ(row.level(), ChartEntryLevelError);
        // In most files here a sound data chunk follows the refused one, so being the last row
        // shows that the walk went no further.
        EXPECT_EQ(&row, diagnosis.chart.back().get()) << "the walk ends";
      }
    }
  }
}

TEST(CAFChunkReaders, ReportASecondChunkOfAKindThatOccursOnce)
{
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.id);
    // The smallest size is enough for a chunk to be accepted. Zeros do for desc as well, because
    // the copies under test come after a sound desc and are reported as duplicates before their
    // fields matter.
    const ByteList data(kind.smallest, 0);
    const ByteList file = CAFFile().chunk("desc", Desc()).chunk("data", soundData()).chunk(kind.id, data).chunk(kind.id, data);
    const CAFDiagnosis diagnosis = diagnoseCAF(file);
    // Four rows for four chunks: a duplicate is a warning and the walk goes on, unlike a chunk of
    // a wrong size. For desc and data the third chunk is already a repeat, and the fourth is
    // reported the same way.
    ASSERT_EQ(diagnosis.size(), 4u);
    const ChartEntry& second = diagnosis.at(3);
    if (kind.onlyOnce) {
      EXPECT_EQ(second.title(), localizedFormat("Doctor_duplicateChunk_title", kind.id));
      EXPECT_EQ(second.level(), ChartEntryLevelWarning);
    } else {
      EXPECT_NE(dynamic_cast<const ChunkChartEntry*>(&second), nullptr);
    }
  }
}

TEST(CAFChunkReaders, ShowTheFirstBytesOfRawData)
{
  // The sizes lie on both sides of the limit on shown bytes, and some leave no raw data at all:
  // free of 0, uuid of 16, ovvw of 8 and pakt of 24 bytes.
  const struct {
    const char* id;
    size_t size;
    size_t fixed;  // bytes of fixed fields before the raw data
    const char* itemKey;
  } cases[] = {
      {"data", 40, 0, "CAFDoctor_dataChunk_contentItem_soundData"},
      {"data", 5, 0, "CAFDoctor_dataChunk_contentItem_soundData"},
      {"chan", 12, 0, "CAFDoctor_chanChunk_contentItem_layoutData"},
      {"chan", 52, 0, "CAFDoctor_chanChunk_contentItem_layoutData"},
      {"free", 0, 0, "CAFDoctor_freeChunk_contentItem_data"},
      {"free", 17, 0, "CAFDoctor_freeChunk_contentItem_data"},
      {"kuki", 48, 0, "CAFDoctor_kukiChunk_contentItem_data"},
      {"edct", 4, 0, "CAFDoctor_edctChunk_contentItem_data"},
      {"peak", 28, 0, "CAFDoctor_peakChunk_contentItem_data"},
      {"midi", 3, 0, "CAFDoctor_midiChunk_contentItem_data"},
      {"umid", 64, 0, "CAFDoctor_umidChunk_contentItem_data"},
      {"ldsc", 20, 0, "CAFDoctor_ldscChunk_contentItem_data"},
      {"uuid", 16, 16, "CAFDoctor_uuidChunk_contentItem_data"},
      {"uuid", 40, 16, "CAFDoctor_uuidChunk_contentItem_data"},
      {"ovvw", 8, 8, "CAFDoctor_ovvwChunk_contentItem_data"},
      {"ovvw", 13, 8, "CAFDoctor_ovvwChunk_contentItem_data"},
      {"pakt", 24, 24, "CAFDoctor_paktChunk_contentItem_descriptions"},
      {"pakt", 30, 24, "CAFDoctor_paktChunk_contentItem_descriptions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " of " + std::to_string(c.size));
    const ByteList data = counting(c.size);
    const CAFDiagnosis diagnosis = diagnoseCAF(fileWithChunk(c.id, data));
    const ChartEntry& row = rowUnderTest(diagnosis, c.id);
    ASSERT_FALSE(row.contents().empty());
    // Raw data comes after the fixed fields, so its row is the last. It is there even when no
    // bytes are left for it.
    const ChartEntryContent& raw = row.contents().back();
    EXPECT_EQ(raw.name(), localized(c.itemKey));
    // At most 18 bytes are shown. A uuid chunk of 40 bytes has 24 after its fixed 16 and shows
    // bytes 16 to 33; an ovvw chunk of 13 has 5 left and shows 8 to 12.
    const size_t shown = std::min<size_t>(c.size - c.fixed, 18);
    const ByteList expected(data.begin() + static_cast<std::ptrdiff_t>(c.fixed),
                            data.begin() + static_cast<std::ptrdiff_t>(c.fixed + shown));
    EXPECT_EQ(raw.bytesString(), ChartEntry::hexStringForData(expected));
    // Raw bytes have no decoded value, so the value text stays empty and the hex stands alone.
    EXPECT_EQ(raw.valueString(), "");
  }
}

// The rows of an entry as name key and value text.
std::vector<std::pair<std::string, std::string>> itemsOf(const ChartEntry& entry)
{
  // Rows keep their order, so a comparison with a whole list also catches a missing, extra or
  // misplaced row. An item marked with an error fails the test here, whatever its value.
  std::vector<std::pair<std::string, std::string>> items;
  for (const ChartEntryContent& content : entry.contents()) {
    EXPECT_FALSE(content.error()) << content.name().key;
    items.emplace_back(content.name().key, content.valueString());
  }
  return items;
}

TEST(CAFChunkReaders, DecodeTheDescriptionAndKeepIt)
{
  // The format ID holds two characters that markup would misread. Each number differs from the
  // others, so two fields read in each other's place can't pass unseen.
  const Desc desc = {.sampleRate = 96000, .formatID = "a<&b", .formatFlags = 2, .bytesPerPacket = 24,
                     .framesPerPacket = 1, .channels = 6, .bits = 32};
  const CAFDiagnosis diagnosis = diagnoseCAF(CAFFile().chunk("desc", desc).chunk("data", soundData()));
  const ChunkChartEntry* row = diagnosis.chunk("desc");
  ASSERT_NE(row, nullptr);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"CAFDoctor_descChunk_contentItem_sampleRate", "96000.000000"},
      {"CAFDoctor_descChunk_contentItem_formatID", "a&lt;&amp;b"},
      {"CAFDoctor_descChunk_contentItem_formatFlags", "2"},
      {"CAFDoctor_descChunk_contentItem_bytesPerPacket", "24"},
      {"CAFDoctor_descChunk_contentItem_framesPerPacket", "1"},
      {"CAFDoctor_descChunk_contentItem_channelsPerFrame", "6"},
      {"CAFDoctor_descChunk_contentItem_bitsPerChannel", "32"},
  };
  EXPECT_EQ(itemsOf(*row), expected);
  // Escaping belongs to the value text alone: the hex gives the four bytes as they are in the
  // file, 61 3C 26 62.
  EXPECT_EQ(row->contents()[1].bytesString(), "613C 2662");
  // The description kept for later use is the decoded one, with the format ID unescaped and the
  // rate as a number.
  const CAFAudioDescription kept = {96000, fourCharCode("a<&b"), 2, 24, 1, 6, 32};
  EXPECT_EQ(diagnosis.desc, kept);
}

TEST(CAFChunkReaders, DecodeTheirFixedFields)
{
  // The values sit where a wrong type would show. Notes and velocities are signed bytes, so 0xFF
  // is -1 and 0x80 is -128, while the instrument ID is unsigned and 0xFFFFFFFF reads 4294967295.
  // Base note and gain are 32-bit floats: 0x42700000 is 1.875 times 2^5, or 60. The 2^32 valid
  // frames of pakt would read 0 if cut to 32 bits.
  const struct {
    const char* id;
    ByteList data;
    std::vector<std::pair<std::string, std::string>> items;
  } cases[] = {
      {"inst",
       Bytes()
           .u32be(0x42700000)  // 0: base note 60.0
           .u8(0xFF)           // 4: low note -1
           .u8(127)            // 5: high note
           .u8(1)              // 6: low velocity
           .u8(0x80)           // 7: high velocity -128
           .u32be(0xC0000000)  // 8: gain -2.0
           .u32be(1)           // 12: start region ID
           .u32be(2)           // 16: sustain region ID
           .u32be(3)           // 20: release region ID
           .u32be(0xFFFFFFFF), // 24: instrument ID
       {{"CAFDoctor_instChunk_contentItem_baseNote", "60.000000"},
        {"CAFDoctor_instChunk_contentItem_lowNote", "-1"},
        {"CAFDoctor_instChunk_contentItem_highNote", "127"},
        {"CAFDoctor_instChunk_contentItem_lowVelocity", "1"},
        {"CAFDoctor_instChunk_contentItem_highVelocity", "-128"},
        {"CAFDoctor_instChunk_contentItem_gain", "-2.000000"},
        {"CAFDoctor_instChunk_contentItem_startRegionID", "1"},
        {"CAFDoctor_instChunk_contentItem_sustainRegionID", "2"},
        {"CAFDoctor_instChunk_contentItem_releaseRegionID", "3"},
        {"CAFDoctor_instChunk_contentItem_instrumentID", "4294967295"}}},
      {"pakt",
       Bytes()
           .u64be(0xFFFFFFFFFFFFFFFF)  // 0: packets, signed: -1
           .u64be(0x100000000)         // 8: valid frames
           .u32be(2112)                // 16: priming frames
           .u32be(7),                  // 20: remainder frames
       {{"CAFDoctor_paktChunk_contentItem_numberOfPackets", "-1"},
        {"CAFDoctor_paktChunk_contentItem_numberOfValidFrames", "4294967296"},
        {"CAFDoctor_paktChunk_contentItem_primingFrames", "2112"},
        {"CAFDoctor_paktChunk_contentItem_remainderFrames", "7"},
        {"CAFDoctor_paktChunk_contentItem_descriptions", ""}}},
      {"uuid", counting(16),
       {{"CAFDoctor_uuidChunk_contentItem_uuid", ""}, {"CAFDoctor_uuidChunk_contentItem_data", ""}}},
      {"ovvw",
       Bytes()
           .u32be(5)      // 0: edit count
           .u32be(1024),  // 4: frames per overview sample
       {{"CAFDoctor_ovvwChunk_contentItem_editCount", "5"},
        {"CAFDoctor_ovvwChunk_contentItem_framesPerSample", "1024"},
        {"CAFDoctor_ovvwChunk_contentItem_data", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const CAFDiagnosis diagnosis = diagnoseCAF(fileWithChunk(c.id, c.data));
    const ChartEntry& row = rowUnderTest(diagnosis, c.id);
    EXPECT_EQ(itemsOf(row), c.items);
    // A packet count of -1 is shown as it stands and raises no warning on the row.
    EXPECT_EQ(row.level(), ChartEntryLevelNormal);
  }
  // Both uuid rows have an empty value text, so the list above can't tell them apart by content.
  // Their hex does: the 16 bytes belong to the identifier and none are left for the data.
  const CAFDiagnosis uuid = diagnoseCAF(fileWithChunk("uuid", counting(16)));
  EXPECT_EQ(uuid.at(1).contents()[0].bytesString(), ChartEntry::hexStringForData(counting(16)));
  EXPECT_EQ(uuid.at(1).contents()[1].bytesString(), "");
}

}  // namespace
}  // namespace auscult
