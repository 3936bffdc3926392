// Recovering CAF files cut short through `auscult-cli repair`: the copy
// must diagnose clean, and libsndfile must read every sample it holds.
#include "support/AudioTools.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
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

// Applies treatment NUMBER of SOURCE into OUTPUT; the copy's chart.
json repair(const fs::path& source, int number, const fs::path& output)
{
  const ProcessResult result = runProcess(
      AUSCULT_CLI, {"repair", source.string(), "--treatment", std::to_string(number), "--output", output.string(),
                    "--json"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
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
  EXPECT_EQ(chart["doctor"], "CAF");
  EXPECT_EQ(chart["verdict"], "done") << chart.dump();
  EXPECT_TRUE(findings(chart).empty());
  EXPECT_EQ(chart["treatments"], json::array());
  for (const json& entry : chart["entries"]) {
    EXPECT_EQ(entry["errors"], json::array());
    for (const json& field : entry["fields"])
      EXPECT_EQ(field["error"], false) << field["nameKey"];
  }
}

uint64_t bigEndianAt(const std::vector<uint8_t>& bytes, size_t offset, size_t width)
{
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i)
    value = value << 8 | bytes.at(offset + i);
  return value;
}

// The offset of the "data" chunk's header in a CAF file.
std::optional<size_t> dataChunkOffset(const std::vector<uint8_t>& bytes)
{
  for (size_t at = 8; at + 12 <= bytes.size();) {
    if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                   "data"))
      return at;
    at += 12 + bigEndianAt(bytes, at + 4, 8);
  }
  return std::nullopt;
}

struct Recording {
  const char* what;
  const char* program;
  std::function<bool(const fs::path& folder, const fs::path& out)> write;
  size_t frameBytes;  // bytes of one frame of every channel
};

void PrintTo(const Recording& recording, std::ostream* out)
{
  *out << recording.what;
}

std::function<bool(const fs::path&, const fs::path&)> sndfile(const std::string& encoding)
{
  return [=](const fs::path& folder, const fs::path& out) {
    const fs::path wav = folder / "source.wav";
    return writeWithSox(wav, {"-r", "44100", "-c", "2", "-b", "16"}, "0.5") &&
           writeWithSndfileConvert(wav, out, encoding);
  };
}

const Recording kRecordings[] = {
    {"ffmpeg 16-bit with chan and info", "ffmpeg",
     [](const fs::path&, const fs::path& out) {
       return writeWithFFmpeg(out, "pcm_s16be", 2, {"-metadata", "title=Power cut"});
     },
     4},
    {"ffmpeg 32-bit float", "ffmpeg", [](const fs::path&, const fs::path& out) { return writeWithFFmpeg(out, "pcm_f32be", 1); },
     4},
    {"sndfile-convert 24-bit with free", "sndfile-convert", sndfile("-pcm24"), 6},
    {"sndfile-convert float with peak and free", "sndfile-convert", sndfile("-float32"), 8},
};

// A download stopped part way through the sound data: the data size still
// gives the whole recording. Setting it to what the file holds keeps every
// frame that arrived.
class CAFCutShort : public ::testing::TestWithParam<Recording> {};

TEST_P(CAFCutShort, TheFramesThatArrivedAreRecovered)
{
  const Recording& recording = GetParam();
  if (!findProgram(recording.program) || !findProgram("sox"))
    GTEST_SKIP() << recording.program << " is not installed";
  TemporaryFolder folder;
  const fs::path original = folder / "original.caf";
  ASSERT_TRUE(recording.write(folder.path(), original));
  const std::optional<DecodedAudio> originalAudio = readWithLibsndfile(original);
  ASSERT_TRUE(originalAudio);
  constexpr int64_t kFramesKept = 1000;
  ASSERT_GT(originalAudio->frames, kFramesKept);

  const std::vector<uint8_t> bytes = TemporaryFolder::read(original);
  const std::optional<size_t> data = dataChunkOffset(bytes);
  ASSERT_TRUE(data);
  ASSERT_EQ(*data + 12 + bigEndianAt(bytes, *data + 4, 8), bytes.size()) << "the data chunk ends the file";

  // Whole frames, and whole frames with part of the next: only whole ones count.
  for (const size_t extra : {size_t{0}, recording.frameBytes - 1}) {
    SCOPED_TRACE(extra);
    const size_t kept = *data + 12 + 4 + kFramesKept * recording.frameBytes + extra;  // header, edit count, frames
    const fs::path cutShort = folder.write("cut short.caf", std::vector<uint8_t>(bytes.begin(), bytes.begin() +
                                                                                    static_cast<std::ptrdiff_t>(kept)));

    const json first = diagnose(cutShort);
    EXPECT_EQ(findings(first), std::vector<std::string>{"Doctor_error_title"});
    ASSERT_EQ(first["treatments"].size(), 1u);
    const json& treatment = first["treatments"][0];
    EXPECT_EQ(treatment["descriptionKey"], "Doctor_lengthError_treatment_description");
    // The 8-byte size field, big-endian: the edit count and the frames that arrived.
    char size[17];
    std::snprintf(size, sizeof size, "%016zX", kept - *data - 12);
    EXPECT_EQ(treatment["patches"], json::parse(R"([{"position": )" + std::to_string(*data + 4) + R"(, "data": ")" +
                                                std::string(size) + R"("}])"));

    const fs::path repaired = folder / "repaired.caf";
    expectClean(repair(cutShort, 1, repaired));
    expectClean(diagnose(repaired));

    const std::optional<DecodedAudio> audio = readWithLibsndfile(repaired);
    ASSERT_TRUE(audio) << "libsndfile cannot open the repaired copy";
    EXPECT_EQ(audio->channels, originalAudio->channels);
    EXPECT_EQ(audio->sampleRate, originalAudio->sampleRate);
    EXPECT_EQ(audio->frames, kFramesKept);
    const std::vector<double> arrived(originalAudio->samples.begin(),
                                      originalAudio->samples.begin() + kFramesKept * originalAudio->channels);
    EXPECT_TRUE(audio->samples == arrived) << "a sample differs";
  }
}

std::string recordingName(const ::testing::TestParamInfo<Recording>& info)
{
  std::string name;
  for (const char* p = info.param.what; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Recordings, CAFCutShort, ::testing::ValuesIn(kRecordings), recordingName);

// A writer that cannot go back leaves the last chunk's size at -1: the data
// runs to the end of the file, and nothing needs repair.
TEST(CAFRepair, DataOfSizeMinusOneAtTheEndNeedsNone)
{
  if (!findProgram("sndfile-convert") || !findProgram("sox"))
    GTEST_SKIP() << "sndfile-convert is not installed";
  TemporaryFolder folder;
  const fs::path original = folder / "original.caf";
  ASSERT_TRUE(sndfile("-pcm16")(folder.path(), original));
  std::vector<uint8_t> bytes = TemporaryFolder::read(original);
  const std::optional<size_t> data = dataChunkOffset(bytes);
  ASSERT_TRUE(data);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(*data + 4), bytes.begin() + static_cast<std::ptrdiff_t>(*data + 12),
            0xFF);
  const json chart = diagnose(folder.write("streamed.caf", bytes));
  expectClean(chart);
  const json& dataEntry = chart["entries"][chart["entries"].size() - 2];
  EXPECT_EQ(dataEntry["code"], "data");
  EXPECT_EQ(dataEntry["length"], 18446744073709551615u);
}

}  // namespace
}  // namespace auscult::test
