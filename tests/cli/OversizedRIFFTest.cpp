// WAVE recordings that grew past what a 32-bit RIFF size describes, and RF64
// files whose ds64 was left unfinished. The reach of a 32-bit size is
// lowered to 4 KiB, so that files past it stay small: each is diagnosed and
// its treatments tried by the clinic, repaired with the repair plan, and the
// copy re-diagnosed and read back by libsndfile frame for frame.
#include "cli/ChartJson.h"
#include "clinic/Clinic.h"
#include "clinic/ClinicRepair.h"
#include "containers/OversizedRIFF.h"
#include "core/RecordingWindow.h"
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/HostileFiles.h"
#include "support/RF64File.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace auscult::test {
namespace {

using nlohmann::json;

constexpr uint64_t kReach = 4096;
constexpr uint32_t kFrames = 2600;  // stereo, 16-bit: 10,400 bytes, past two multiples of the reach
constexpr uint32_t kDataLength = kFrames * 4;

ByteList sound()
{
  ByteList bytes;
  for (uint32_t i = 0; i < kDataLength; ++i)
    bytes.push_back(static_cast<uint8_t>(i * 37 + i / 251));
  return bytes;
}

ByteList list()
{
  return riffChunk("LIST", Bytes().text("INFO").text("ICMT").u32le(6).text("take1").u8(0).data());
}

enum class Layout { plain, junkFirst, junkAfterFormat };
enum class Sizes { wrapped, stuck, zero };

uint32_t sizeField(Sizes sizes, uint64_t trueSize)
{
  switch (sizes) {
  case Sizes::wrapped: return static_cast<uint32_t>(trueSize % kReach);
  case Sizes::stuck: return 0xFFFFFFFF;
  case Sizes::zero: return 0;
  }
  return 0;
}

// A take past the reach whose writer knew no RF64: the RIFF and data sizes
// as SIZES left them, a JUNK chunk of 28 bytes where LAYOUT puts it, and a
// LIST chunk after the audio when CHUNK_AFTER.
ByteList oversizedTake(Layout layout, Sizes sizes, bool chunkAfter)
{
  const ByteList fmt = riffChunk("fmt ", fmtPCM(2, 44100, 16));
  const ByteList junk = riffChunk("JUNK", ByteList(28, 0));
  ByteList body;
  const auto add = [&body](const ByteList& bytes) { body.insert(body.end(), bytes.begin(), bytes.end()); };
  if (layout == Layout::junkFirst)
    add(junk);
  add(fmt);
  if (layout == Layout::junkAfterFormat)
    add(junk);
  add(riffChunkWithSize("data", sizeField(sizes, kDataLength), sound()));
  if (chunkAfter)
    add(list());
  const uint64_t riffSize = 4 + body.size();
  return RIFFFile().raw(body).riffSize(sizeField(sizes, riffSize));
}

// The same sound in a RIFF file with true sizes: what libsndfile should read.
ByteList soundTake()
{
  return RIFFFile().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", sound());
}

// Stands for the window; records nothing.
struct Observer : ClinicRepairObserver {
  void repairDidEnd() override {}
};

json admit(Clinic& clinic, const std::filesystem::path& file)
{
  clinic.admitPatient(file);
  return json::parse(chartJsonText(clinic, std::filesystem::file_size(file), std::nullopt));
}

std::vector<std::string> titlesOfKind(const json& chart, const std::string& kind)
{
  std::vector<std::string> keys;
  for (const json& entry : chart["entries"])
    if (entry["kind"] == kind && entry["titleKey"].is_string())
      keys.push_back(entry["titleKey"]);
  return keys;
}

std::vector<std::string> codesOfChunks(const json& chart)
{
  std::vector<std::string> codes;
  for (const json& entry : chart["entries"])
    if (entry.contains("code") && entry["code"].is_string() && !entry["code"].get<std::string>().empty())
      codes.push_back(entry["code"]);
  return codes;
}

// The copy libsndfile is given: BW64 read as RF64, which it knows.
std::optional<DecodedAudio> readAsRF64(const std::filesystem::path& file)
{
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  char id[4] = {};
  stream.read(id, 4);
  if (std::string(id, 4) == "BW64") {
    stream.seekp(0);
    stream.write("RF64", 4);
  }
  stream.close();
  return readWithLibsndfile(file);
}

struct Case {
  const char* what;
  ByteList file;
  bool chunkAfter;  // a LIST chunk follows the audio
  std::vector<std::string> findings;    // title keys, in chart order
  std::vector<std::string> treatments;  // description keys, in list order
  const char* copyDoctor = "RF64";
};

void PrintTo(const Case& c, std::ostream* out)
{
  *out << c.what;
}

const char* const kPastReach = "WAVEDoctor_error_pastFourGiB_title";
const char* const kPromote = "WAVEDoctor_treatment_pastFourGiB_promote_description";
const char* const kRebuild = "WAVEDoctor_treatment_pastFourGiB_rebuild_description";

const Case kCases[] = {
    {"wrapped sizes, JUNK at 12, a chunk after the audio", oversizedTake(Layout::junkFirst, Sizes::wrapped, true), true,
     {kPastReach}, {kPromote}},
    {"wrapped sizes, JUNK after fmt, a chunk after the audio",
     oversizedTake(Layout::junkAfterFormat, Sizes::wrapped, true), true, {kPastReach}, {kPromote}},
    {"wrapped sizes, no JUNK, a chunk after the audio", oversizedTake(Layout::plain, Sizes::wrapped, true), true,
     {kPastReach}, {kRebuild}},
    {"wrapped sizes, no JUNK, the audio last", oversizedTake(Layout::plain, Sizes::wrapped, false), false, {kPastReach},
     {kRebuild}},
    {"sizes stuck at 0xFFFFFFFF, JUNK at 12, the audio last", oversizedTake(Layout::junkFirst, Sizes::stuck, false),
     false, {kPastReach}, {kPromote}},
    {"sizes stuck at 0xFFFFFFFF, no JUNK, a chunk after the audio", oversizedTake(Layout::plain, Sizes::stuck, true),
     true, {kPastReach}, {kRebuild}},
    {"sizes left at 0 by a crash, JUNK at 12, a chunk after the audio",
     oversizedTake(Layout::junkFirst, Sizes::zero, true), true, {kPastReach}, {kPromote}},
    {"sizes left at 0 by a crash, no JUNK, the audio last", oversizedTake(Layout::plain, Sizes::zero, false),
     false, {kPastReach}, {kRebuild}},
    // A crash before the ds64 was filled: its sizes 0, the data's field
    // holding the low bits of the true size, a chunk after the audio.
    {"RF64 whose ds64 sizes stayed 0, chunks after the audio",
     RF64File().tableLength(0).fmt(2, 44100, 16).data(sound(), kDataLength % kReach).raw(list())
         .riffSize(0).dataSize(0).sampleCount(0),
     true,
     {"RF64Doctor_error_riffSize_title", "RF64Doctor_error_sampleCount_title",
      "RF64Doctor_error_dataSizeDisagrees_title", "RF64Doctor_error_overriddenSize_title"},
     {"RF64Doctor_treatment_riffSize_description", "RF64Doctor_treatment_sampleCount_description",
      "RF64Doctor_treatment_dataSize_description", "RF64Doctor_treatment_overriddenSize_description"}},
    {"RF64 without a ds64, a chunk after the audio",
     RF64File().ds64Bytes({}).chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", sound()).raw(list()), true,
     {"RF64Doctor_error_noDS64_title"}, {"RF64Doctor_treatment_rebuild_description"}},
    {"BW64 whose ds64 is under 24 bytes",
     RF64File("BW64").ds64Bytes(riffChunk("ds64", ByteList(16, 0))).fmt(2, 44100, 16).data(sound(), kDataLength), false,
     {"RF64Doctor_error_shortDS64_title"}, {"RF64Doctor_treatment_rebuild_description"}, "BW64"},
};

class OversizedRIFF : public ::testing::TestWithParam<Case> {};

TEST_P(OversizedRIFF, EveryTreatmentKeepsAllTheAudioAndTheRepairedCopyReadsWhole)
{
  const Case& c = GetParam();
  const riff::ScopedSizeFieldReach reach(kReach);
  TemporaryFolder folder;
  const auto source = folder.write("take.wav", c.file);
  const auto reference = folder.write("reference.wav", soundTake());
  RecordingWindow window;
  Clinic clinic(window);
  const json chart = admit(clinic, source);
  EXPECT_EQ(titlesOfKind(chart, "error"), c.findings) << chart.dump(1);
  EXPECT_EQ(chart["verdict"], "repairable");
  std::vector<std::string> offered;
  for (const json& treatment : chart["treatments"]) {
    offered.push_back(treatment["descriptionKey"]);
    // Tried, and no treatment loses a byte of audio.
    EXPECT_EQ(treatment["outcome"]["audioBytesInSource"], kDataLength) << treatment.dump(1);
    EXPECT_EQ(treatment["outcome"]["audioBytesKept"], kDataLength) << treatment.dump(1);
  }
  EXPECT_EQ(offered, c.treatments);

  ASSERT_NE(clinic.repairPlan(), nullptr);
  const auto copy = folder / "copy.wav";
  Observer observer;
  ASSERT_EQ(clinic.repair().start(clinic.repairPlan(), copy, observer), ClinicRepair::Start::started);
  const std::optional<QORError> failure = clinic.repair().finish();
  ASSERT_FALSE(failure) << failure->localizedDescription();
  const json copied = json::parse(chartJsonText(clinic, std::filesystem::file_size(copy), std::nullopt));
  EXPECT_EQ(copied["doctor"], c.copyDoctor);
  EXPECT_EQ(copied["verdict"], "done") << copied.dump(1);
  const std::vector<std::string> codes = codesOfChunks(copied);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "LIST"), c.chunkAfter ? 1 : 0);

  const std::optional<DecodedAudio> expected = readWithLibsndfile(reference);
  const std::optional<DecodedAudio> audio = readAsRF64(copy);
  ASSERT_TRUE(expected && audio);
  EXPECT_EQ(audio->frames, kFrames);
  EXPECT_TRUE(audio->samples == expected->samples);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
  std::string name;
  for (const char* p = info.param.what; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, OversizedRIFF, ::testing::ValuesIn(kCases), caseName);

// One real take past 4 GiB (a sparse file; no copy is written): 5 GiB of
// audio whose RIFF and data sizes wrapped, and a LIST chunk after it. The
// command line finds the audio's true end and tries the one treatment it
// offers, which keeps every byte of it.
struct SparseCase {
  const char* what;
  bool junkFirst;
  const char* treatment;  // its description key
};

void PrintTo(const SparseCase& c, std::ostream* out)
{
  *out << c.what;
}

class OversizedRIFFPastFourGiB : public ::testing::TestWithParam<SparseCase> {};

TEST_P(OversizedRIFFPastFourGiB, IsToldSoAndOfferedOnlyATreatmentThatKeepsAllItsAudio)
{
  const SparseCase& c = GetParam();
  constexpr uint64_t kFourGiB = uint64_t{1} << 32;
  constexpr uint64_t kAudio = 5 * kGigabyte;
  const ByteList fmt = riffChunk("fmt ", fmtPCM(2, 48000, 16));
  const ByteList junk = c.junkFirst ? riffChunk("JUNK", ByteList(28, 0)) : ByteList{};
  const ByteList after = list();
  const uint64_t fileLength = 12 + junk.size() + fmt.size() + 8 + kAudio + after.size();
  const ByteList head = RIFFFile()
                            .raw(junk)
                            .raw(fmt)
                            .raw(Bytes().text("data").u32le(static_cast<uint32_t>(kAudio % kFourGiB)).data())
                            .riffSize(static_cast<uint32_t>((fileLength - 8) % kFourGiB));
  TemporaryFolder folder;
  const auto take = writeSparse(folder, "take.wav", head, head.size() + kAudio);
  std::ofstream(take, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(after.data()), static_cast<std::streamsize>(after.size()));
  ASSERT_EQ(std::filesystem::file_size(take), fileLength);

  const json chart = diagnose(take);
  EXPECT_EQ(chart["doctor"], "WAVE");
  EXPECT_EQ(titlesOfKind(chart, "error"), std::vector<std::string>{kPastReach}) << chart.dump(1);
  const std::vector<std::string> codes = codesOfChunks(chart);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "LIST"), 1);
  ASSERT_EQ(chart["treatments"].size(), 1u) << chart["treatments"].dump(1);
  const json& treatment = chart["treatments"][0];
  EXPECT_EQ(treatment["descriptionKey"], c.treatment);
  EXPECT_EQ(treatment["prognosis"], 1);  // good: tried, and clean with all the audio
  EXPECT_EQ(treatment["outcome"]["verdict"], "done");
  EXPECT_EQ(treatment["outcome"]["audioBytesInSource"], kAudio);
  EXPECT_EQ(treatment["outcome"]["audioBytesKept"], kAudio);
  EXPECT_EQ(treatment["outcome"]["frames"], kAudio / 4);
}

const SparseCase kSparseCases[] = {
    {"JUNK at 12: promoted in place", true, kPromote},
    {"no JUNK: rebuilt as RF64", false, kRebuild},
};

INSTANTIATE_TEST_SUITE_P(SparseFiles, OversizedRIFFPastFourGiB, ::testing::ValuesIn(kSparseCases),
                         [](const ::testing::TestParamInfo<SparseCase>& info) {
                           return std::string(info.param.junkFirst ? "JUNKAt12" : "NoJUNK");
                         });

}  // namespace
}  // namespace auscult::test
