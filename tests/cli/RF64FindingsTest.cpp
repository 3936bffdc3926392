// RF64 and BW64 files built in code, sound and with each defect of the ds64
// and the 32-bit sizes it overrides: the findings and notes the chart shows,
// its verdict, and, where a treatment is offered, that its copy diagnoses
// done.
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/HostileFiles.h"
#include "support/RF64File.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace auscult::test {
namespace {

using nlohmann::json;

constexpr uint32_t kFrames = 6;  // stereo, 16-bit: 24 bytes of sound

// The title keys of the rows of KIND ("error", "note").
std::vector<std::string> rowsOfKind(const json& chart, const std::string& kind)
{
  std::vector<std::string> keys;
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] == kind && entry["titleKey"].is_string())
      keys.push_back(entry["titleKey"]);
  }
  return keys;
}

const char* const kUnder4GiB = "RF64Doctor_note_underFourGiB_title";
const char* const kBW64 = "RF64Doctor_note_bw64_title";
const char* const kNoFrames = "Doctor_note_noAudioFrames_title";
// A header the ds64 cannot describe is written anew.
const char* const kRebuild = "RF64Doctor_treatment_rebuild_description";

struct Case {
  const char* what;
  ByteList file;
  std::vector<std::string> findings;  // title keys, in chart order
  const char* verdict;
  const char* treatment = nullptr;  // the description key of the one whose copy is tried
  std::vector<std::string> notes = {kUnder4GiB};
};

void PrintTo(const Case& c, std::ostream* out)
{
  *out << c.what;
}

const Case kCases[] = {
    {"sound RF64", rf64Take().data(steppedSound(kFrames)), {}, "done"},
    {"sound BW64", rf64Take("BW64").data(steppedSound(kFrames)), {}, "done", nullptr, {kBW64}},
    {"BW64 whose dummy sample count is 0", rf64Take("BW64").data(steppedSound(kFrames)).sampleCount(0), {}, "done", nullptr,
     {kBW64}},
    {"empty recording", rf64Take().data({}), {}, "done", nullptr, {kUnder4GiB, kNoFrames}},
    // 100 bytes: the header, a 32-byte ds64, a 24-byte fmt and 32 of data.
    {"32-bit sizes holding their true values", rf64Take().data(steppedSound(kFrames), 24).headerSize(92), {}, "done"},
    {"a table chunk over its 32-bit size", rf64Take().bigChunk("big1", ByteList(10, 1)).data(steppedSound(kFrames)), {}, "done"},
    {"table length 0 and slack after it", rf64Take().tableLength(0).slack(6).data(steppedSound(kFrames)), {}, "done"},
    {"no ds64",
     RF64File().ds64Bytes({}).chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", steppedSound(kFrames)),
     {"RF64Doctor_error_noDS64_title"}, "repairable", kRebuild, {}},
    {"a file that ends inside the header", Bytes().text("RF64").u32le(0xFFFFFFFF).data(),
     {"RF64Doctor_error_noDS64_title"}, "broken", nullptr, {}},
    {"ds64 under 24 bytes",
     RF64File().ds64Bytes(riffChunk("ds64", ByteList(16, 0))).fmt(2, 44100, 16).data(steppedSound(kFrames), 24),
     {"RF64Doctor_error_shortDS64_title"}, "repairable", kRebuild, {}},
    {"ds64 too short for its table", rf64Take().tableLength(2).data(steppedSound(kFrames), 24),
     {"RF64Doctor_error_shortDS64Table_title"}, "repairable", kRebuild, {}},
    {"a second ds64", rf64Take().data(steppedSound(kFrames)).chunk("ds64", ByteList(24, 0)), {"RF64Doctor_error_misplacedDS64_title"},
     "repairable", "RF64Doctor_treatment_misplacedDS64_description"},
    {"header size neither 0xFFFFFFFF nor true", rf64Take().data(steppedSound(kFrames)).headerSize(1000),
     {"RF64Doctor_error_overriddenSize_title"}, "repairable", "RF64Doctor_treatment_overriddenSize_description"},
    {"data size field neither 0xFFFFFFFF nor true", rf64Take().data(steppedSound(kFrames), 20),
     {"RF64Doctor_error_overriddenSize_title"}, "repairable", "RF64Doctor_treatment_overriddenSize_description"},
    {"ds64 riff size off", rf64Take().data(steppedSound(kFrames)).riffSize(5000), {"RF64Doctor_error_riffSize_title"}, "repairable",
     "RF64Doctor_treatment_riffSize_description"},
    {"ds64 data size past the end", rf64Take().data(steppedSound(kFrames)).dataSize(5000),
     {"RF64Doctor_error_dataSizePastEnd_title"}, "repairable", "RF64Doctor_treatment_dataSize_description"},
    {"ds64 data size 0 before the audio", rf64Take().data(steppedSound(kFrames)).dataSize(0),
     {"RF64Doctor_error_dataSizeShort_title"}, "repairable", "RF64Doctor_treatment_dataSize_description"},
    {"ds64 data size short of the audio", rf64Take().data(steppedSound(kFrames)).dataSize(8),
     {"RF64Doctor_error_dataSizeShort_title"}, "repairable", "RF64Doctor_treatment_dataSize_description"},
    {"ds64 data size 0, the 32-bit size true, a chunk after the audio",
     rf64Take().data(steppedSound(kFrames), 24).dataSize(0).chunk("LIST", Bytes().text("INFO").data()),
     {"RF64Doctor_error_dataSizeDisagrees_title"}, "repairable", "RF64Doctor_treatment_dataSize_description"},
    {"ds64 data size past the end, the 32-bit size true", rf64Take().data(steppedSound(kFrames), 24).dataSize(5000),
     {"RF64Doctor_error_dataSizeDisagrees_title"}, "repairable", "RF64Doctor_treatment_dataSize_description"},
    {"sample count 0", rf64Take().data(steppedSound(kFrames)).sampleCount(0), {"RF64Doctor_error_sampleCount_title"}, "repairable",
     "RF64Doctor_treatment_sampleCount_description"},
    {"sample count one frame too many", rf64Take().data(steppedSound(kFrames)).sampleCount(kFrames + 1),
     {"RF64Doctor_error_sampleCount_title"}, "repairable", "RF64Doctor_treatment_sampleCount_description"},
    {"ds64 not at offset 12, after fmt",
     RF64File().ds64Bytes({}).chunk("fmt ", fmtPCM(2, 44100, 16))
         .chunk("ds64", Bytes().u64le(100).u64le(24).u64le(kFrames).data()).chunk("data", steppedSound(kFrames)),
     {"RF64Doctor_error_noDS64_title", "RF64Doctor_error_misplacedDS64_title"}, "repairable", kRebuild, {}},
    // The cut sets the ds64's RIFF size, not the 32-bit field that defers to it.
    {"a chunk ID overwritten after a LIST chunk, cut before it",
     rf64Take().data(steppedSound(kFrames)).chunk("LIST", Bytes().text("INFO").data()).raw(Bytes().u32le(0).u32le(4).u32le(0).data()),
     {"WAVEDoctor_error_badChunkName_title"}, "repairable", "WAVEDoctor_treatment_badChunkName_truncate_description"},
    {"a table entry for a chunk not there", rf64Take().tableEntry("big1", 1).data(steppedSound(kFrames)),
     {"RF64Doctor_error_tableChunkMissing_title"}, "flawed"},
};

class RF64Findings : public ::testing::TestWithParam<Case> {};

TEST_P(RF64Findings, EachDefectIsFoundAndItsTreatmentsCopyIsDone)
{
  const Case& c = GetParam();
  const std::string doctor = c.file.size() > 4 && c.file[0] == 'B' ? "BW64" : "RF64";
  TemporaryFolder folder;
  const auto source = folder.write("take.wav", c.file);
  const json chart = diagnose(source);
  EXPECT_EQ(chart["doctor"], doctor);
  EXPECT_EQ(rowsOfKind(chart, "error"), c.findings) << chart.dump();
  EXPECT_EQ(rowsOfKind(chart, "note"), c.notes);
  EXPECT_EQ(chart["verdict"], c.verdict);
  if (c.findings.empty())
    expectCleanChart(chart, doctor);
  if (c.treatment == nullptr) {
    if (std::string(c.verdict) != "repairable") {
      EXPECT_EQ(chart["treatments"], json::array());
    }
    return;
  }
  const int number = treatmentNumber(chart, "descriptionKey", c.treatment);
  ASSERT_NE(number, 0) << chart["treatments"].dump();
  const auto copy = folder / "copy.wav";
  const ProcessResult repaired = repair(source, number, copy);
  ASSERT_EQ(repaired.status, 0) << repaired.out << repaired.err;
  expectDiagnosedClean(copy, doctor);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
  std::string name;
  for (const char* p = info.param.what; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, RF64Findings, ::testing::ValuesIn(kCases), caseName);

// A recording stopped before its writer went back to the ds64: the three
// sizes are 0. The repair plan sets each, and libsndfile reads every frame.
// (libsndfile reads bytes 24 to 27 of every ds64 as a table length, so its
// ds64 has the 28 bytes FFmpeg and libsndfile write.)
TEST(RF64Findings, TheRepairPlanCompletesARecordingWhoseDS64WasNeverWritten)
{
  TemporaryFolder folder;
  const auto source = folder.write(
      "take.wav", rf64Take().tableLength(0).data(steppedSound(kFrames)).riffSize(0).dataSize(0).sampleCount(0).bytes());
  const json chart = diagnose(source);
  EXPECT_EQ(rowsOfKind(chart, "error"),
            (std::vector<std::string>{"RF64Doctor_error_riffSize_title", "RF64Doctor_error_sampleCount_title",
                                      "RF64Doctor_error_dataSizeShort_title"}));
  EXPECT_EQ(chart["verdict"], "repairable");
  const auto copy = folder / "copy.wav";
  const ProcessResult repaired = runCli({"repair", source.string(), "--output", copy.string(), "--json"});
  ASSERT_EQ(repaired.status, 0) << repaired.out << repaired.err;
  expectDiagnosedClean(copy, "RF64");
  const std::optional<DecodedAudio> audio = readWithLibsndfile(copy);
  ASSERT_TRUE(audio.has_value());
  EXPECT_EQ(audio->frames, kFrames);
}

// A 64-bit size past 2^63 is a size like any other, shown without a sign.
TEST(RF64Findings, ASizePast2To63IsShownUnsigned)
{
  TemporaryFolder folder;
  const auto source = folder.write("take.wav", rf64Take().data(steppedSound(kFrames)).riffSize(uint64_t{1} << 63).bytes());
  const json chart = diagnose(source);
  std::vector<std::string> values;
  for (const json& entry : chart["entries"])
    if (entry.contains("code") && entry["code"] == "ds64")
      for (const json& field : entry["fields"])
        if (field["nameKey"] == "RF64Doctor_ds64Chunk_contentItem_riffSize")
          values.push_back(field["value"]);
  EXPECT_EQ(values, std::vector<std::string>{"9223372036854775808"});
}

// Over 4 GiB (a sparse file), the ds64 is needed: no note says otherwise. A
// data size field holding the low 32 bits of the true size is named as such.
TEST(RF64Findings, ADataSizeFieldHoldingTheLowBitsOfTheTrueSizeIsNamed)
{
  const uint64_t fileLength = 4 * kGigabyte + 100;
  const ByteList head = rf64Take().data({}).dataSize(0).bytes();  // the data's header ends it
  const uint64_t dataSize = fileLength - head.size();
  const ByteList file = rf64Take()
                            .data({}, static_cast<uint32_t>(dataSize))
                            .dataSize(dataSize)
                            .sampleCount(dataSize / 4)
                            .riffSize(fileLength - 8);
  TemporaryFolder folder;
  const json chart = diagnose(writeSparse(folder, "big.wav", file, fileLength));
  EXPECT_EQ(chart["doctor"], "RF64");
  EXPECT_EQ(rowsOfKind(chart, "note"), std::vector<std::string>{});
  ASSERT_EQ(rowsOfKind(chart, "error"), std::vector<std::string>{"RF64Doctor_error_overriddenSize_title"});
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] == "error") {
      EXPECT_EQ(entry["descriptionKey"], "RF64Doctor_error_overriddenSize_lowBits_description");
    }
  }
  EXPECT_EQ(chart["verdict"], "repairable");
  // Prognosis 2, good.
  expectTreatments(chart, {{"RF64Doctor_treatment_overriddenSize_name", "RF64Doctor_treatment_overriddenSize_description",
                            2, 0, {{head.size() - 4, {0xFF, 0xFF, 0xFF, 0xFF}}}}});
}

}  // namespace
}  // namespace auscult::test
