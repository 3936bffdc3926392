// Recovering real recordings through `auscult-cli repair`: each copy must
// diagnose clean, and libsndfile must read every sample that survived.
#include "support/AudioTools.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <functional>
#include <optional>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

json diagnose(const fs::path& file)
{
  const ProcessResult result = runProcess(AUSCULT_CLI, {"--json", file.string()});
  return json::parse(result.out);
}

// The 1-based number of the treatment whose KEY_FIELD ("nameKey" or
// "descriptionKey") is KEY; 0 when the chart offers none such.
int treatmentNumber(const json& chart, const char* keyField, const std::string& key)
{
  for (size_t i = 0; i < chart["treatments"].size(); ++i) {
    if (chart["treatments"][i][keyField] == key)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

// Applies treatment NUMBER of SOURCE into OUTPUT; the copy's chart.
json repair(const fs::path& source, int number, const fs::path& output)
{
  const ProcessResult result = runProcess(
      AUSCULT_CLI, {"repair", source.string(), "--treatment", std::to_string(number), "--output", output.string(),
                    "--json"});
  EXPECT_NE(result.status, 74) << result.err;
  return json::parse(result.out);
}

// The error entries of a chart, by title key.
std::vector<std::string> findings(const json& chart)
{
  std::vector<std::string> keys;
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] == "error")
      keys.push_back(entry["titleKey"]);
  }
  return keys;
}

void expectClean(const json& chart)
{
  EXPECT_EQ(chart["verdict"], "done") << chart.dump();
  EXPECT_TRUE(findings(chart).empty());
  for (const json& entry : chart["entries"]) {
    EXPECT_EQ(entry["errors"], json::array());
    for (const json& field : entry["fields"])
      EXPECT_EQ(field["error"], false) << field["nameKey"];
  }
}

uint32_t littleEndianAt(const std::vector<uint8_t>& bytes, size_t offset)
{
  return bytes.at(offset) | bytes.at(offset + 1) << 8 | bytes.at(offset + 2) << 16 |
         static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

// The offset of the "data" chunk's header in a sound RIFF WAVE file.
std::optional<size_t> dataChunkOffset(const std::vector<uint8_t>& bytes)
{
  for (size_t at = 12; at + 8 <= bytes.size();) {
    if (std::equal(bytes.begin() + at, bytes.begin() + at + 4, "data"))
      return at;
    const uint32_t size = littleEndianAt(bytes, at + 4);
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

void zeroSizeField(std::vector<uint8_t>& bytes, size_t offset)
{
  std::fill(bytes.begin() + offset, bytes.begin() + offset + 4, 0);
}

struct Recording {
  const char* what;
  const char* program;
  std::function<bool(const fs::path&)> write;
};

const Recording kRecordings[] = {
    {"sox 16-bit stereo", "sox", [](const fs::path& out) { return writeWithSox(out, {"-c", "2", "-b", "16"}, "0.5"); }},
    {"sox 24-bit 6 channels", "sox", [](const fs::path& out) { return writeWithSox(out, {"-c", "6", "-b", "24"}); }},
    {"ffmpeg 16-bit with bext and LIST", "ffmpeg",
     [](const fs::path& out) {
       return writeWithFFmpeg(out, "pcm_s16le", 2, {"-write_bext", "1", "-metadata", "title=Power cut"});
     }},
    {"ffmpeg 32-bit float", "ffmpeg", [](const fs::path& out) { return writeWithFFmpeg(out, "pcm_f32le", 1); }},
};

void expectSameAudio(const fs::path& repaired, const DecodedAudio& original)
{
  const std::optional<DecodedAudio> audio = readWithLibsndfile(repaired);
  ASSERT_TRUE(audio) << "libsndfile cannot open the repaired copy";
  EXPECT_EQ(audio->channels, original.channels);
  EXPECT_EQ(audio->sampleRate, original.sampleRate);
  EXPECT_EQ(audio->frames, original.frames);
  EXPECT_TRUE(audio->samples == original.samples) << "a sample differs";
}

// A recorder lost power before it could write its sizes: the RIFF size and
// the data size are both still 0. Extending the RIFF size, then the chunk
// before the bytes that no longer parse (the data chunk), brings it all back.
class WAVEPowerLoss : public ::testing::TestWithParam<Recording> {};

TEST_P(WAVEPowerLoss, TheRecordingIsRecovered)
{
  const Recording& recording = GetParam();
  if (!findProgram(recording.program))
    GTEST_SKIP() << recording.program << " is not installed";
  TemporaryFolder folder;
  const fs::path original = folder / "original.wav";
  ASSERT_TRUE(recording.write(original));
  const std::optional<DecodedAudio> originalAudio = readWithLibsndfile(original);
  ASSERT_TRUE(originalAudio);
  ASSERT_GT(originalAudio->frames, 0);

  std::vector<uint8_t> bytes = TemporaryFolder::read(original);
  const std::optional<size_t> data = dataChunkOffset(bytes);
  ASSERT_TRUE(data);
  ASSERT_EQ(*data + 8 + littleEndianAt(bytes, *data + 4), bytes.size()) << "the data chunk ends the file";
  zeroSizeField(bytes, 4);
  zeroSizeField(bytes, *data + 4);
  const fs::path cutOff = folder.write("cut off.wav", bytes);

  const json first = diagnose(cutOff);
  EXPECT_EQ(findings(first), std::vector<std::string>{"WAVEDoctor_error_iffSizeTooSmall_title"});
  const int extendRIFF = treatmentNumber(first, "nameKey", "WAVEDoctor_treatment_iffSizeTooSmall_extend_name");
  ASSERT_NE(extendRIFF, 0);
  const fs::path step1 = folder / "step 1.wav";
  const json second = repair(cutOff, extendRIFF, step1);

  // The empty data chunk is read; the samples after it are not chunks.
  EXPECT_EQ(findings(second), std::vector<std::string>{"WAVEDoctor_error_badChunkName_title"});
  const int extendData = treatmentNumber(second, "nameKey", "WAVEDoctor_treatment_badChunkName_extend_name");
  ASSERT_NE(extendData, 0);
  const fs::path step2 = folder / "step 2.wav";
  expectClean(repair(step1, extendData, step2));

  EXPECT_TRUE(TemporaryFolder::read(step2) == TemporaryFolder::read(original)) << "not the original bytes";
  expectSameAudio(step2, *originalAudio);
}

void PrintTo(const Recording& recording, std::ostream* out)
{
  *out << recording.what;
}

std::string recordingName(const ::testing::TestParamInfo<Recording>& info)
{
  std::string name;
  for (const char* p = info.param.what; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Recordings, WAVEPowerLoss, ::testing::ValuesIn(kRecordings), recordingName);

// A copy that stopped part way through the sound data: both sizes claim more
// than the file holds. Correcting the RIFF size, then the data size, keeps
// every whole frame that arrived.
TEST(WAVERepair, ACopyCutShortKeepsTheFramesThatArrived)
{
  if (!findProgram("sox"))
    GTEST_SKIP() << "sox is not installed";
  TemporaryFolder folder;
  const fs::path original = folder / "original.wav";
  ASSERT_TRUE(writeWithSox(original, {"-c", "2", "-b", "16"}, "0.5"));
  const std::optional<DecodedAudio> originalAudio = readWithLibsndfile(original);
  ASSERT_TRUE(originalAudio);

  std::vector<uint8_t> bytes = TemporaryFolder::read(original);
  const std::optional<size_t> data = dataChunkOffset(bytes);
  ASSERT_TRUE(data);
  constexpr size_t kFramesKept = 1000;
  bytes.resize(*data + 8 + kFramesKept * 4);  // 4 bytes a stereo 16-bit frame
  const fs::path cutShort = folder.write("cut short.wav", bytes);

  const json first = diagnose(cutShort);
  EXPECT_EQ(findings(first), std::vector<std::string>{"WAVEDoctor_error_iffSizeTooBig_title"});
  const fs::path step1 = folder / "step 1.wav";
  const json second =
      repair(cutShort, treatmentNumber(first, "descriptionKey", "WAVEDoctor_treatment_iffSizeTooBig_description"), step1);
  EXPECT_EQ(findings(second), std::vector<std::string>{"Doctor_error_title"});
  const int extendData = treatmentNumber(second, "descriptionKey", "Doctor_lengthError_treatment_description");
  ASSERT_NE(extendData, 0);
  const fs::path step2 = folder / "step 2.wav";
  expectClean(repair(step1, extendData, step2));

  DecodedAudio expected = *originalAudio;
  expected.frames = kFramesKept;
  expected.samples.resize(kFramesKept * 2);
  expectSameAudio(step2, expected);
}

}  // namespace
}  // namespace auscult::test
