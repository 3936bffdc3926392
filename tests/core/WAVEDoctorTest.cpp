// The WAVE doctor's header check, chunk walk, structural findings with their
// exact patches, and the required-chunk checks.
#include "WAVEFixtures.h"

#include "platform/FourCharCode.h"
#include "support/ContainerBytes.h"
#include "support/TemporaryFolder.h"
#include "support/TreatmentChecks.h"

#include <filesystem>
#include <optional>

namespace auscult::test::wave {
namespace {

TEST(WAVEDoctor, AcceptsEveryFileThatStartsWithRIFF)
{
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
  } cases[] = {
      {"a WAVE file", waveFile(joined({fmtChunk(), dataChunk()})), true},
      {"another RIFF form", Bytes().text("RIFF").u32le(4).text("AVI "), true},
      {"just the magic", Bytes().text("RIFF"), true},
      {"lower-case riff (Wave64)", Bytes().text("riff").u32le(4).text("WAVE"), false},
      {"RIFX", Bytes().text("RIFX").u32le(4).text("WAVE"), false},
      {"shorter than the magic", Bytes().text("RIF"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto patient = QORFileReader::fromBytes(c.bytes);
    EXPECT_EQ(WAVEDoctor::canDiagnosePatient(*patient), c.accepted);
  }
  EXPECT_EQ(WAVEDoctor().name(), "WAVE");
}

void expectTreatments(const WAVEDiagnosis& diagnosis, const ErrorChartEntry& error,
                      const std::vector<ExpectedTreatment>& expected)
{
  ASSERT_EQ(diagnosis.treatments.size(), expected.size());
  ASSERT_EQ(error.treatments().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].descriptionKey);
    EXPECT_EQ(error.treatments()[i], diagnosis.treatments[i]);
    expectTreatment(*diagnosis.treatments[i], expected[i]);
  }
}

// A sound 52-byte file: fmt at 12, four frames of data at 36.
std::vector<uint8_t> soundFile()
{
  return waveFile(joined({fmtChunk(), dataChunk(4)}));
}

std::vector<uint8_t> withRIFFSize(std::vector<uint8_t> bytes, uint32_t size)
{
  setFormSize(bytes, Container::WAVE, size);
  return bytes;
}

// The entries' codes as text, an error entry as "!".
std::vector<std::string> codesOf(const WAVEDiagnosis& diagnosis)
{
  std::vector<std::string> codes;
  for (const auto& entry : diagnosis.chart) {
    const auto chunkEntry = std::dynamic_pointer_cast<ChunkChartEntry>(entry);
    codes.push_back(chunkEntry ? stringWithFourCharCode(chunkEntry->code()) : "!");
  }
  return codes;
}

// A RIFF size that disagrees with the file leads the chart with its
// treatments, and the chunks of the whole file follow as for any file. A
// form type that is not WAVE, or a file that ends inside the RIFF header,
// leaves nothing to walk.
TEST(WAVEDoctor, AHeaderFindingLeadsTheChartWithItsTreatments)
{
  using Codes = std::vector<std::string>;
  const std::vector<uint8_t> sound = soundFile();
  ASSERT_EQ(sound.size(), 52u);  // so L − 8 = 44 = 0x2C
  std::vector<uint8_t> notWave = sound;
  notWave[8] = 'A', notWave[9] = '<', notWave[10] = 'I', notWave[11] = ' ';
  std::vector<uint8_t> strayBytes = sound;
  strayBytes.insert(strayBytes.end(), {'J', 'U', 'N', 'K', '!'});  // L − 8 = 49 = 0x31; the RIFF size stays 44

  const ExpectedTreatment setSize = {"WAVEDoctor_treatment_iffSizeTooBig_name",
                                     "WAVEDoctor_treatment_iffSizeTooBig_description", TreatmentPrognosisGood, 0,
                                     {{4, "2C000000"_hex}}};
  const auto extend = [](const char* size) {
    return ExpectedTreatment{"WAVEDoctor_treatment_iffSizeTooSmall_extend_name",
                             "WAVEDoctor_treatment_iffSizeTooSmall_extend_description", TreatmentPrognosisFair, 0,
                             {{4, bytesOfHex(size)}}};
  };
  const auto truncate = [](uint64_t length) {
    return ExpectedTreatment{"WAVEDoctor_treatment_iffSizeTooSmall_truncate_name",
                             "WAVEDoctor_treatment_iffSizeTooSmall_truncate_description", TreatmentPrognosisGood,
                             length, {}};
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* titleKey;
    uint32_t level;
    const char* description;
    std::vector<ExpectedTreatment> treatments;
    Codes codes;
    bool completed;
  } cases[] = {
      {"RIFF size one too big", withRIFFSize(sound, 45), "WAVEDoctor_error_iffSizeTooBig_title", ChartEntryLevelError,
       "45", {setSize}, {"!", "fmt ", "data"}, true},
      {"RIFF size 0xFFFFFFFF (a streaming writer's)", withRIFFSize(sound, 0xFFFFFFFF),
       "WAVEDoctor_error_iffSizeTooBig_title", ChartEntryLevelError, "4294967295", {setSize},
       {"!", "fmt ", "data"}, true},
      // One byte short of a file ending in a zero byte, judged after the walk:
      // the chunks are even, so that byte is audio and no pad byte. A cut at
      // the declared end would lose it: the size that keeps it comes first.
      {"RIFF size one too small", withRIFFSize(sound, 43), "WAVEDoctor_error_iffSizeTooSmall_title",
       ChartEntryLevelWarning, "43", {extend("2C000000"), truncate(51)}, {"!", "fmt ", "data"}, true},
      {"RIFF size 0 (never written)", withRIFFSize(sound, 0), "WAVEDoctor_error_iffSizeTooSmall_title",
       ChartEntryLevelWarning, "0", {extend("2C000000"), truncate(8)}, {"!", "fmt ", "data"}, true},
      // Stray bytes after the chunks: the cut loses none of them and comes first.
      {"five stray bytes past the RIFF size", strayBytes, "WAVEDoctor_error_iffSizeTooSmall_title",
       ChartEntryLevelWarning, "44", {truncate(52), extend("31000000")}, {"!", "fmt ", "data"}, true},
      // Too short for a RIFF size: no size to set and nothing to cut to.
      {"six bytes", Bytes().text("RIFF").u16le(0), "WAVEDoctor_error_iffSizeTooSmall_title", ChartEntryLevelWarning,
       "0", {}, {"!"}, false},
      // The form type comes from the file, so its text is escaped.
      {"another form type", notWave, "WAVEDoctor_error_badRIFFType_title", ChartEntryLevelError, "A&lt;I ",
       {{"WAVEDoctor_treatment_badRIFFType_name", "WAVEDoctor_treatment_badRIFFType_description",
         TreatmentPrognosisGood, 0, {{8, "57415645"_hex}}}},
       {"!"}, false},
      {"another form type and a RIFF size too big", withRIFFSize(notWave, 45), "WAVEDoctor_error_iffSizeTooBig_title",
       ChartEntryLevelError, "45", {setSize}, {"!", "!"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WAVEDiagnosis diagnosis = diagnoseWAVE(c.bytes);
    EXPECT_EQ(diagnosis.completed, c.completed);
    EXPECT_EQ(codesOf(diagnosis), c.codes);
    const auto error = diagnosis.errorAt(0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->title().key, c.titleKey);
    EXPECT_EQ(error->level(), c.level);
    EXPECT_FALSE(error->isIndented());
    EXPECT_NE(error->description().text.find(c.description), std::string::npos) << error->description().text;
    // The finding's treatments lead the list.
    ASSERT_EQ(error->treatments().size(), c.treatments.size());
    ASSERT_GE(diagnosis.treatments.size(), c.treatments.size());
    for (size_t i = 0; i < c.treatments.size(); ++i) {
      SCOPED_TRACE(c.treatments[i].descriptionKey);
      EXPECT_EQ(diagnosis.treatments[i], error->treatments()[i]);
      expectTreatment(*error->treatments()[i], c.treatments[i]);
    }
  }
}

// Writers that leave the pad byte of an odd last chunk out of the RIFF size
// make a file readers read as it is: a note, and the file is sound.
TEST(WAVEDoctor, ARIFFSizeLeavingOutOnlyTheLastPadByteIsANote)
{
  Bytes data;
  data.text("data").u32le(3).bytes({1, 2, 3}).u8(0);  // odd data and its pad byte
  const std::vector<uint8_t> chunks = joined({fmtChunk(1, 8), data.data()});  // 8-bit: 3 whole frames
  const std::vector<uint8_t> file = withRIFFSize(waveFile(chunks), static_cast<uint32_t>(4 + chunks.size() - 1));
  const WAVEDiagnosis diagnosis = diagnoseWAVE(file);
  EXPECT_TRUE(diagnosis.completed);
  ASSERT_EQ(diagnosis.chart.size(), 3u);
  EXPECT_EQ(diagnosis.chart[2]->kind(), "note");
  EXPECT_EQ(diagnosis.chart[2]->title().key, "WAVEDoctor_note_sizeLeavesOutPad_title");
  EXPECT_TRUE(diagnosis.treatments.empty());
}

TEST(WAVEDoctor, AFilePast4GiBIsToldSoAndOfferedOnlyARebuildAsRF64)
{
  // A sparse file of 4 GiB + 52 bytes: no RIFF size can count it, and no
  // cut at the size it declares may be offered. Nothing after the 4 bytes of
  // sound leads to a chunk, so the audio runs to the end of the file.
  TemporaryFolder folder;
  const std::filesystem::path file = folder.write("long.wav", soundFile());
  const uint64_t length = (uint64_t{1} << 32) + 52;
  std::filesystem::resize_file(file, length);
  auto patient = QORFileReader::open(file);
  ASSERT_NE(patient, nullptr);
  Chart chart;
  WAVEDoctor doctor;
  doctor.setChart(&chart);
  doctor.setPatient(patient.get());
  EXPECT_TRUE(doctor.diagnose());
  ASSERT_GE(chart.size(), 3u);
  const auto finding = std::dynamic_pointer_cast<ErrorChartEntry>(chart[0]);
  ASSERT_NE(finding, nullptr);
  EXPECT_EQ(finding->title().key, "WAVEDoctor_error_pastFourGiB_title");
  EXPECT_EQ(stringWithFourCharCode(std::dynamic_pointer_cast<ChunkChartEntry>(chart[2])->code()), "data");
  EXPECT_EQ(doctor.audioFacts().audioLength, length - 44);
  ASSERT_EQ(finding->treatments().size(), 1u);
  EXPECT_EQ(doctor.treatments(), finding->treatments());
  EXPECT_EQ(finding->treatments()[0]->name().key, "WAVEDoctor_treatment_pastFourGiB_rebuild_name");
  EXPECT_TRUE(finding->treatments()[0]->rewrite());
}

TEST(WAVEDoctor, WalksTheChunksToTheEnd)
{
  using Codes = std::vector<std::string>;
  const std::vector<uint8_t> fmt = fmtChunk();
  const std::vector<uint8_t> data = dataChunk();
  const struct {
    const char* what;
    std::vector<uint8_t> chunks;
    Codes codes;
    bool completed;
  } cases[] = {
      {"fmt and data", joined({fmt, data}), {"fmt ", "data"}, true},
      // 3 bytes and a pad byte: the next chunk is read at P + 8 + 3 + 1.
      {"an odd chunk and its pad byte", joined({fmt, chunk("zzzz", {1, 2, 3}), data}), {"fmt ", "zzzz", "data"}, true},
      {"the shared readers", joined({fmt, chunk("JUNK", {}), chunk("    ", {}), chunk("iXML", {}), data}),
       {"fmt ", "JUNK", "    ", "iXML", "data"}, true},
      // A blank and an underscore reach the same reader, which labels the entry with its own code.
      {"fmt_ read as fmt ", joined({chunk("fmt_", fmtData()), data}), {"fmt ", "data"}, true},
      // The match is case-sensitive: "list" has no reader.
      {"list is not LIST", joined({fmt, chunk("list", {0, 0, 0, 0}), data}), {"fmt ", "list", "data"}, true},
      // Exactly eight bytes left hold an empty chunk when they start with an
      // ID (an empty recording ends with its data header); fewer are no chunk.
      {"an empty chunk header at the end", joined({fmt, data, Bytes().text("JUNK").u32le(0)}),
       {"fmt ", "data", "JUNK"}, true},
      {"eight zero bytes at the end", joined({fmt, data, Bytes().zeros(8)}), {"fmt ", "data"}, true},
      {"seven bytes at the end", joined({fmt, data, Bytes().text("JUNK").zeros(3)}), {"fmt ", "data"}, true},
      {"a one-byte chunk at the end", joined({fmt, data, chunk("JUNK", {7})}), {"fmt ", "data", "JUNK"}, true},
      {"a second fmt is a duplicate", joined({fmt, fmt, data}), {"fmt ", "!", "data"}, true},
      // The duplicate's treatment is proposed, but the walk went on to the end.
      {"fmt without data", fmt, {"fmt ", "!"}, false},
      {"neither fmt nor data", chunk("JUNK", {0, 0}), {"JUNK", "!"}, false},
      // A length finding of level Error ends the walk: no missing-chunk check follows.
      {"data past the end", joined({fmt, Bytes().text("data").u32le(100).u32le(0)}), {"fmt ", "!"}, false},
      // Z + 8 is near 2^32: the next position lies past the end, never before P.
      {"a size near 2^32", joined({fmt, Bytes().text("JUNK").u32le(0xFFFFFFF8).u32le(0)}), {"fmt ", "!"}, false},
      {"a fmt chunk without channels stops the walk", joined({fmtChunk(0), data}), {"fmt "}, false},
      {"nothing after the header", {}, {"!"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WAVEDiagnosis diagnosis = diagnoseWAVE(waveFile(c.chunks));
    EXPECT_EQ(codesOf(diagnosis), c.codes);
    EXPECT_EQ(diagnosis.completed, c.completed);
  }
}

TEST(WAVEDoctor, AMissingChunkIsReportedWithoutTreatment)
{
  const struct {
    const char* what;
    std::vector<uint8_t> chunks;
    const char* titleKey;
    const char* descriptionKey;
  } cases[] = {
      {"no data", fmtChunk(), "WAVEDoctor_error_missingdata_title", "WAVEDoctor_error_missingdata_description"},
      {"neither", chunk("JUNK", {}), "WAVEDoctor_error_missingfmt_title", "WAVEDoctor_error_missingfmt_description"},
      {"only data", dataChunk(), "WAVEDoctor_error_missingfmt_title", "WAVEDoctor_error_missingfmt_description"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WAVEDiagnosis diagnosis = diagnoseWAVE(waveFile(c.chunks));
    EXPECT_FALSE(diagnosis.completed);
    const auto error = diagnosis.errorAt(diagnosis.chart.size() - 1);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->title().key, c.titleKey);
    EXPECT_EQ(error->description().key, c.descriptionKey);
    EXPECT_EQ(error->level(), ChartEntryLevelError);
    EXPECT_TRUE(error->treatments().empty());
  }
}

// A chunk whose row a length finding replaced was met all the same: the
// finding says what is wrong with it, and no other claims it is missing.
TEST(WAVEDoctor, AChunkReplacedByItsLengthFindingIsNotCalledMissing)
{
  const WAVEDiagnosis diagnosis = diagnoseWAVE(
      waveFile(joined({Bytes().text("fmt ").u32le(17).bytes(fmtData()).u8(0).u8(0x41), dataChunk()})));
  EXPECT_TRUE(diagnosis.completed);
  for (size_t i = 0; i < diagnosis.chart.size(); ++i) {
    if (const auto error = diagnosis.errorAt(i)) {
      EXPECT_NE(error->title().key, "WAVEDoctor_error_missingfmt_title");
    }
  }
  const auto padFinding = diagnosis.errorAt(0);
  ASSERT_NE(padFinding, nullptr);
  EXPECT_EQ(padFinding->title().key, "Doctor_error_title");
  EXPECT_FALSE(padFinding->treatments().empty());
}

TEST(WAVEDoctor, ABadChunkIDIsCutOffOrJoinedToTheChunkBeforeIt)
{
  // fmt at 12 (24 bytes), data at 36 (16 bytes), then at 52 a bad ID and 20 more bytes.
  const std::vector<uint8_t> bad = Bytes().text("da").u8(0x01).text("a").u32le(12).zeros(16);
  const std::vector<uint8_t> afterData = waveFile(joined({fmtChunk(), dataChunk(4), bad}));
  ASSERT_EQ(afterData.size(), 76u);
  // At 12, right after the header: the extend patch would rewrite the RIFF size with the value it holds.
  const std::vector<uint8_t> first = waveFile(joined({bad, fmtChunk(), dataChunk(4)}));

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t entries;
    std::vector<ExpectedTreatment> treatments;
  } cases[] = {
      {"after the data chunk", afterData, 3,
       {{"WAVEDoctor_treatment_badChunkName_truncate_name", "WAVEDoctor_treatment_badChunkName_truncate_description",
         TreatmentPrognosisFair, 52, {{4, "2C000000"_hex}}},  // P − 8 = 44
        // L − 8 − Q = 76 − 8 − 36 = 32, in the data chunk's size field at Q + 4.
        {"WAVEDoctor_treatment_badChunkName_extend_name", "WAVEDoctor_treatment_badChunkName_extend_description",
         TreatmentPrognosisFair, 0, {{40, "20000000"_hex}}}}},
      {"the first chunk", first, 1,
       {{"WAVEDoctor_treatment_badChunkName_truncate_name", "WAVEDoctor_treatment_badChunkName_truncate_description",
         TreatmentPrognosisFair, 12, {{4, "04000000"_hex}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WAVEDiagnosis diagnosis = diagnoseWAVE(c.bytes);
    EXPECT_FALSE(diagnosis.completed);
    ASSERT_EQ(diagnosis.chart.size(), c.entries) << "the walk ends at the bad chunk, with no missing-chunk check";
    const auto error = diagnosis.errorAt(c.entries - 1);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->title().key, "WAVEDoctor_error_badChunkName_title");
    EXPECT_EQ(error->level(), ChartEntryLevelError);
    EXPECT_NE(error->description().text.find("da\\x01a"), std::string::npos) << error->description().text;
    expectTreatments(diagnosis, *error, c.treatments);
  }
}

// An ID damaged in one or two bytes is written back where the chunk's size
// and content fit its kind: a format of a sample encoding whose fields
// agree, or after the format whole frames of audio.
TEST(WAVEDoctor, ADamagedIDIsRestoredWhereTheChunkFitsItsKind)
{
  const auto withID = [](std::string_view id, const std::vector<uint8_t>& data) { return chunk(id, data); };
  std::vector<uint8_t> badFields = fmtData();
  badFields[12] = 4;  // a block alignment of 4 for 16-bit mono
  const std::string fm0 = std::string("fm\0 ", 4);
  const std::string f00 = std::string("f\0\0 ", 4);
  const std::string zeros3 = std::string("\0\0\0 ", 4);
  const std::string d0ta = std::string("d\0ta", 4);
  const std::string d000 = std::string("d\0\0\0", 4);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* restored;  // null: no ID written back
    uint64_t position = 0;
  } cases[] = {
      {"a format chunk, one byte off", waveFile(joined({withID(fm0, fmtData()), dataChunk()})), "fmt ", 12},
      {"a format chunk, two bytes off", waveFile(joined({withID(f00, fmtData()), dataChunk()})), "fmt ", 12},
      {"a format chunk, three bytes off", waveFile(joined({withID(zeros3, fmtData()), dataChunk()})), nullptr},
      {"a format whose block alignment disagrees", waveFile(joined({withID(fm0, badFields), dataChunk()})), nullptr},
      {"the audio after the format, 4 frames", waveFile(joined({fmtChunk(), withID(d0ta, std::vector<uint8_t>(8))})),
       "data", 36},
      {"the audio after the format, 3 bytes", waveFile(joined({fmtChunk(), withID(d0ta, std::vector<uint8_t>(3))})),
       nullptr},
      {"the audio, three bytes off", waveFile(joined({fmtChunk(), withID(d000, std::vector<uint8_t>(8))})), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WAVEDiagnosis diagnosis = diagnoseWAVE(c.bytes);
    const auto error = diagnosis.errorAt(diagnosis.chart.size() - 1);
    ASSERT_NE(error, nullptr);
    ASSERT_EQ(error->title().key, "WAVEDoctor_error_badChunkName_title");
    std::shared_ptr<Treatment> restore;
    for (const auto& treatment : error->treatments())
      if (treatment->name().key == "Doctor_restoreChunkID_treatment_name")
        restore = treatment;
    ASSERT_EQ(restore != nullptr, c.restored != nullptr);
    if (!restore)
      continue;
    EXPECT_EQ(error->treatments().front(), restore) << "offered first";
    ASSERT_EQ(restore->dataTreatments().size(), 1u);
    EXPECT_EQ(restore->dataTreatments().front()->position(), c.position);
    EXPECT_EQ(restore->dataTreatments().front()->data(), std::vector<uint8_t>(c.restored, c.restored + 4));
  }
}

TEST(WAVEDoctor, AFileWithoutRoomForAChunkEndsWithABadChunkID)
{
  // RIFF size 4: the form type and nothing else. The unreadable ID counts as 0.
  const WAVEDiagnosis diagnosis = diagnoseWAVE(waveFile({}));
  ASSERT_EQ(diagnosis.chart.size(), 1u);
  EXPECT_EQ(diagnosis.chart[0]->title().key, "WAVEDoctor_error_badChunkName_title");
  EXPECT_NE(std::static_pointer_cast<ErrorChartEntry>(diagnosis.chart[0])->description().text.find("\\x00\\x00\\x00\\x00"),
            std::string::npos);
}

}  // namespace
}  // namespace auscult::test::wave
