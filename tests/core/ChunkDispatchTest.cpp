#include "doctors/ChunkDoctor.h"

#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace auscult {
namespace {

using test::Bytes;

// A chunk doctor with two readers of its own, declared as a table the way a
// format doctor declares its own. Its readers only say who read the chunk.
class TestDoctor : public ChunkDoctor {
public:
  std::shared_ptr<ChartEntry> entryForcue_ChunkWithLength(uint64_t length) { return readBy("cue ", length); }
  std::shared_ptr<ChartEntry> entryForab_cChunkWithLength(uint64_t length) { return readBy("ab c", length); }
  std::shared_ptr<ChartEntry> entryForownJUNKChunkWithLength(uint64_t length) { return readBy("JUNK", length); }

protected:
  std::span<const ChunkReader> chunkReaders() const override
  {
    static constexpr ChunkReader kReaders[] = {
        {"cue ", chunkReader<&TestDoctor::entryForcue_ChunkWithLength>},
        {"ab c", chunkReader<&TestDoctor::entryForab_cChunkWithLength>},
    };
    return kReaders;
  }

private:
  std::shared_ptr<ChartEntry> readBy(const char (&code)[5], uint64_t length)
  {
    auto entry = ChunkChartEntry::entryWithChunkName(fourCharCode(code), length);
    entry->setUsage(LocalizedText("read by the test reader"));
    return entry;
  }
};

// A doctor whose own table has a reader under a shared reader's ID.
class OverridingDoctor : public TestDoctor {
protected:
  std::span<const ChunkReader> chunkReaders() const override
  {
    static constexpr ChunkReader kReaders[] = {{"JUNK", chunkReader<&OverridingDoctor::entryForownJUNKChunkWithLength>}};
    return kReaders;
  }
};

// A file whose one chunk has its data at 20: a 12-byte form header, the chunk
// header, then DATA.
std::vector<uint8_t> fileWithDataAt20(const Bytes& data)
{
  return Bytes()
      .text("RIFF").u32le(0).text("WAVE")  // 0: form header
      .text("test").u32le(0)               // 12: chunk ID and length field
      .bytes(data)                          // 20: data
      .data();
}

std::vector<uint8_t> counting(size_t count)
{
  std::vector<uint8_t> bytes;
  for (size_t i = 1; i <= count; ++i)
    bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

template <typename SomeDoctor = TestDoctor>
struct Examination {
  explicit Examination(const std::vector<uint8_t>& bytes, uint64_t position = 20)
      : patient(QORFileReader::fromBytes(bytes))
  {
    doctor.setChart(&chart);
    doctor.setPatient(patient.get());
    patient->setPosition(position);
  }

  std::unique_ptr<QORFileReader> patient;
  Chart chart;
  SomeDoctor doctor;
};

// The code of a four-character ID given at run time.
uint32_t codeOf(std::string_view id)
{
  uint32_t code = 0;
  for (const char c : id.substr(0, 4))
    code = code << 8 | static_cast<uint8_t>(c);
  return code;
}

// The entry as a chunk row; it fails the test when it is another kind of row.
std::shared_ptr<ChunkChartEntry> asChunk(const std::shared_ptr<ChartEntry>& entry)
{
  auto chunk = std::dynamic_pointer_cast<ChunkChartEntry>(entry);
  EXPECT_NE(chunk, nullptr) << "not a chunk row";
  return chunk ? chunk : ChunkChartEntry::entry();
}

TEST(ChunkDispatch, FindsTheReaderByTheIDWithBlanksAsUnderscores)
{
  struct Case {
    const char* id;
    uint32_t entryCode;      // the code the returned entry carries
    const char* chunkTitleKey;  // empty: one of the test doctor's readers
  };
  const Case cases[] = {
      {"cue ", fourCharCode("cue "), ""},
      {"cue_", fourCharCode("cue "), ""},
      {"ab c", fourCharCode("ab c"), ""},
      {"ab_c", fourCharCode("ab c"), ""},
      {"iXML", fourCharCode("iXML"), "Doctor_iXMLChunk_title"},
      {"QOAn", fourCharCode("QOAn"), "Doctor_QOAnChunk_title"},
      {"anal", fourCharCode("anal"), "Doctor_analChunk_title"},
      {"QOmd", fourCharCode("QOmd"), "Doctor_QOmdChunk_title"},
      {"JUNK", fourCharCode("JUNK"), "Doctor_junkChunk_title"},
      {"    ", fourCharCode("    "), "Doctor_unusedChunk_title"},
      {"____", fourCharCode("    "), "Doctor_unusedChunk_title"},
      // Exact and case-sensitive: these have no reader and get the generic
      // entry under the code as read ("junk" named from the table of chunks
      // other programs write, not read as JUNK).
      {"junk", fourCharCode("junk"), "KnownChunk_junk_title"},
      {"zzzz", fourCharCode("zzzz"), "ChunkChartEntry_unknown_title"},
      {"cue-", fourCharCode("cue-"), "ChunkChartEntry_unknown_title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Examination exam(fileWithDataAt20(Bytes().zeros(8)));
    const auto entry = asChunk(exam.doctor.readChunk(codeOf(c.id), 8));
    EXPECT_EQ(entry->code(), c.entryCode);
    EXPECT_EQ(entry->length(), 8u);
    if (*c.chunkTitleKey)
      EXPECT_EQ(entry->chunkTitle().key, c.chunkTitleKey);
    else
      EXPECT_EQ(entry->usage().text, "read by the test reader");
  }
}

TEST(ChunkDispatch, ExactKeysFindNoReaderForABlank)
{
  // How a walk that builds reader names without the blank rule looks up.
  TestDoctor doctor;
  EXPECT_EQ(doctor.chunkReaderForKey(fourCharCode("cue ")), nullptr);
  EXPECT_EQ(doctor.chunkReaderForKey(fourCharCode("    ")), nullptr);
  ASSERT_NE(doctor.chunkReaderForKey(fourCharCode("cue_")), nullptr);
  ASSERT_NE(doctor.chunkReaderForKey(fourCharCode("____")), nullptr);
  EXPECT_EQ(doctor.chunkReaderForKey(fourCharCode("____"))->read, &chunkReader<&ChunkDoctor::entryForUnusedChunkWithLength>);
}

TEST(ChunkDispatch, OwnReadersComeBeforeTheSharedOnes)
{
  Examination<OverridingDoctor> exam(fileWithDataAt20(Bytes().zeros(4)));
  EXPECT_EQ(asChunk(exam.doctor.readChunk(fourCharCode("JUNK"), 4))->usage().text, "read by the test reader");
}

TEST(ChunkDispatch, SharedTableHoldsEachIDOnce)
{
  const auto shared = ChunkDoctor::sharedChunkReaders();
  ASSERT_EQ(shared.size(), 8u);  // iXML, QOAn, anal, QOmd, four blanks, JUNK, id3 and ID3
  for (size_t i = 0; i < shared.size(); ++i)
    for (size_t j = i + 1; j < shared.size(); ++j)
      EXPECT_NE(shared[i].key, shared[j].key);
}

TEST(GenericChunkEntry, ShowsAtMost16OfItsFirstBytes)
{
  struct Case {
    uint64_t length;
    const char* bytes;
  };
  const Case cases[] = {
      {0, ""},
      {2, "0102"},
      {16, "0102 0304 0506 0708 090A 0B0C 0D0E 0F10"},
      {17, "0102 0304 0506 0708 090A 0B0C 0D0E 0F10..."},
      {18, "0102 0304 0506 0708 090A 0B0C 0D0E 0F10..."},
      {1000, "0102 0304 0506 0708 090A 0B0C 0D0E 0F10..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // An even length, or an odd one followed by its zero pad byte.
    Examination exam(fileWithDataAt20(Bytes().bytes(counting(c.length)).zeros(1)));
    const auto entry = exam.doctor.entryForChunk(fourCharCode("zzzz"), c.length);
    const auto chunk = asChunk(entry);
    EXPECT_EQ(chunk->code(), fourCharCode("zzzz"));
    EXPECT_EQ(chunk->title(), localizedFormat("ChunkChartEntry_generic_title", "zzzz"));
    EXPECT_EQ(chunk->chunkTitle(), localized("ChunkChartEntry_unknown_title"));
    ASSERT_EQ(chunk->contents().size(), 1u);
    EXPECT_EQ(chunk->contents()[0].name(), localized("Doctor_dataItem_unknown"));
    EXPECT_EQ(chunk->contents()[0].bytesString(), c.bytes);
    EXPECT_EQ(chunk->contents()[0].valueString(), "");
    EXPECT_TRUE(exam.chart.empty()) << "the walk appends the entry";
  }
}

TEST(GenericChunkEntry, ReturnsTheLengthFindingInstead)
{
  // Named by the escaped code: it comes from the file.
  Examination exam(fileWithDataAt20(Bytes().zeros(4)));
  const auto entry = exam.doctor.entryForChunk(fourCharCode("<z&>"), 10);
  const auto* error = dynamic_cast<const ErrorChartEntry*>(entry.get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->title(), localizedFormat("Doctor_error_title", "&lt;z&amp;&gt;"));
  EXPECT_EQ(error->level(), ChartEntryLevelError);
}

TEST(GenericChunkEntry, WithoutACodeIsTitledAsAnUnknownChunk)
{
  Examination exam(fileWithDataAt20(Bytes().zeros(4)));
  const auto chunk = asChunk(exam.doctor.entryForChunk(0, 4));
  EXPECT_EQ(chunk->code(), 0u);
  EXPECT_EQ(chunk->title(),
            localizedFormat("ChunkChartEntry_known_title", QORLocalizedString("ChunkChartEntry_unknown_title")));
}

struct SharedReaderCase {
  const char* code;
  std::function<std::shared_ptr<ChartEntry>(ChunkDoctor&, uint64_t)> read;
  const char* lengthErrorName;
  bool onlyOnce;
  const char* keyPrefix;  // of its title, usage and description keys
};

const SharedReaderCase kSharedReaders[] = {
    {"iXML", &ChunkDoctor::entryForiXMLChunkWithLength, "iXML", true, "Doctor_iXMLChunk"},
    {"QOAn", &ChunkDoctor::entryForQOAnChunkWithLength, "QOAn", true, "Doctor_QOAnChunk"},
    {"anal", &ChunkDoctor::entryForanalChunkWithLength, "anal", true, "Doctor_analChunk"},
    {"QOmd", &ChunkDoctor::entryForQOmdChunkWithLength, "QOmd", true, "Doctor_QOmdChunk"},
    {"    ", &ChunkDoctor::entryForUnusedChunkWithLength, "&nbsp;&nbsp;&nbsp;&nbsp;", false, "Doctor_unusedChunk"},
    {"JUNK", &ChunkDoctor::entryForJUNKChunkWithLength, "JUNK", false, "Doctor_junkChunk"},
};

TEST(SharedChunkReaders, ShowTheirKindAndFirstBytes)
{
  for (const SharedReaderCase& c : kSharedReaders) {
    SCOPED_TRACE(c.code);
    Examination exam(fileWithDataAt20(Bytes().bytes(counting(17)).u8(0)));
    const auto chunk = asChunk(c.read(exam.doctor, 17));
    const std::string prefix = c.keyPrefix;
    EXPECT_EQ(chunk->code(), codeOf(c.code));
    EXPECT_EQ(chunk->length(), 17u);
    // iXML reads its bytes as a document too: these are no XML.
    const bool decoded = c.code == std::string_view("iXML");
    EXPECT_EQ(chunk->level(), decoded ? ChartEntryLevelWarning : ChartEntryLevelNormal);
    EXPECT_EQ(chunk->chunkTitle(), localized(prefix + "_title"));
    EXPECT_EQ(chunk->usage(), localized(prefix + "_usage"));
    EXPECT_EQ(chunk->description(), localized(prefix + "_description"));
    ASSERT_EQ(chunk->contents().size(), decoded ? 2u : 1u);
    EXPECT_EQ(chunk->contents()[0].name(), localized("Doctor_dataItem_title"));
    EXPECT_EQ(chunk->contents()[0].bytesString(), "0102 0304 0506 0708 090A 0B0C 0D0E 0F10...");
    EXPECT_EQ(exam.doctor.numberOfTreatments(), 0u);
  }
}

TEST(SharedChunkReaders, ASecondChunkIsADuplicateOnlyForKindsThatOccurOnce)
{
  for (const SharedReaderCase& c : kSharedReaders) {
    SCOPED_TRACE(c.code);
    Examination exam(fileWithDataAt20(Bytes().zeros(1200)), 1000);
    exam.chart.push_back(c.read(exam.doctor, 4));
    exam.patient->setPosition(1000);
    const auto second = c.read(exam.doctor, 4);
    if (c.onlyOnce) {
      const auto* error = dynamic_cast<const ErrorChartEntry*>(second.get());
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->title(), localizedFormat("Doctor_duplicateChunk_title", c.code));
      EXPECT_EQ(error->level(), ChartEntryLevelWarning);
      ASSERT_EQ(error->treatments().size(), 1u);
      EXPECT_EQ(error->treatments()[0]->objectInDataTreatmentsAtIndex(0)->position(), 992u);
    } else {
      EXPECT_EQ(asChunk(second)->code(), codeOf(c.code));
    }
  }
}

TEST(SharedChunkReaders, AskTheLengthCheckUnderTheirName)
{
  for (const SharedReaderCase& c : kSharedReaders) {
    SCOPED_TRACE(c.code);
    Examination exam(fileWithDataAt20(Bytes().zeros(4)));
    const auto entry = c.read(exam.doctor, 100);
    const auto* error = dynamic_cast<const ErrorChartEntry*>(entry.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->title(), localizedFormat("Doctor_error_title", c.lengthErrorName));
    EXPECT_EQ(error->level(), ChartEntryLevelError);
  }
}

TEST(SharedChunkReaders, AChunkTurnedIntoALengthFindingIsNoEarlierChunk)
{
  // The first iXML chunk has a bad pad byte, so the chart holds an error entry
  // in its place; the second one is read as a chunk.
  Examination exam(fileWithDataAt20(Bytes().zeros(3).u8(0x41).text("iXML").u32le(4).zeros(4)));
  exam.chart.push_back(exam.doctor.entryForiXMLChunkWithLength(3));
  ASSERT_NE(dynamic_cast<const ErrorChartEntry*>(exam.chart.back().get()), nullptr);
  EXPECT_FALSE(exam.doctor.hasEntryForChunk(fourCharCode("iXML")));
  exam.patient->setPosition(32);
  EXPECT_EQ(asChunk(exam.doctor.entryForiXMLChunkWithLength(4))->code(), fourCharCode("iXML"));
}

// A chunk row of a format's own class still counts as a chunk row.
class MarkerChartEntry : public ChunkChartEntry {};

TEST(HasEntryForChunk, CountsChunkRowsOnly)
{
  TestDoctor doctor;
  Chart chart;
  doctor.setChart(&chart);
  EXPECT_FALSE(doctor.hasEntryForChunk(fourCharCode("fmt ")));

  chart.push_back(ChartEntry::entry());
  chart.push_back(ErrorChartEntry::entry());
  EXPECT_FALSE(doctor.hasEntryForChunk(0)) << "rows without a code are no chunk rows";

  auto marker = std::make_shared<MarkerChartEntry>();
  marker->setCode(fourCharCode("mark"));
  chart.push_back(marker);
  chart.push_back(ChunkChartEntry::entryWithChunkName(fourCharCode("fmt "), 16));
  EXPECT_TRUE(doctor.hasEntryForChunk(fourCharCode("mark")));
  EXPECT_TRUE(doctor.hasEntryForChunk(fourCharCode("fmt ")));
  EXPECT_FALSE(doctor.hasEntryForChunk(fourCharCode("fmt_")));
  EXPECT_FALSE(doctor.hasEntryForChunk(fourCharCode("data")));
}

}  // namespace
}  // namespace auscult
