// Damaged Wave64 files repaired through `auscult-cli repair`: each copy must
// diagnose clean, and libsndfile, reading it independently, must get back
// every sample the damaged file still holds.
#include "support/AudioTools.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using ByteList = std::vector<uint8_t>;

uint64_t littleEndian64At(const ByteList& bytes, uint64_t offset)
{
  uint64_t value = 0;
  for (uint64_t i = 0; i < 8; ++i)
    value |= static_cast<uint64_t>(bytes.at(offset + i)) << (8 * i);
  return value;
}

void setLittleEndian64At(ByteList& bytes, uint64_t offset, uint64_t value)
{
  for (uint64_t i = 0; i < 8; ++i)
    bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

// The position of the chunk whose GUID starts with FIRST, found by walking
// the chunks: each a 16-byte GUID and an 8-byte size counting the header,
// the next on a multiple of 8.
uint64_t chunkPosition(const ByteList& bytes, std::string_view first)
{
  for (uint64_t position = 40; position + 24 <= bytes.size();) {
    if (std::string_view(reinterpret_cast<const char*>(&bytes[position]), 4) == first)
      return position;
    position = (position + littleEndian64At(bytes, position + 16) + 7) / 8 * 8;
  }
  ADD_FAILURE() << "no chunk " << first;
  return 0;
}

ProcessResult cli(const std::vector<std::string>& args)
{
  return runProcess(AUSCULT_CLI, args);
}

json diagnose(const fs::path& file)
{
  const ProcessResult result = cli({"--json", file.string()});
  return json::parse(result.out);
}

// The 1-based number of the treatment with DESCRIPTION_KEY in CHART; 0 when
// there is none.
int treatmentNumber(const json& chart, const std::string& descriptionKey)
{
  for (size_t i = 0; i < chart["treatments"].size(); ++i) {
    if (chart["treatments"][i]["descriptionKey"] == descriptionKey)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

// Applies the treatment with DESCRIPTION_KEY to FILE, writing OUTPUT; the
// copy's chart. The exit status is the copy's: 0 clean, 1 still repairable.
json repair(const fs::path& file, const std::string& descriptionKey, const fs::path& output, int status = 0)
{
  const json before = diagnose(file);
  const int number = treatmentNumber(before, descriptionKey);
  EXPECT_NE(number, 0) << "no such treatment in " << before.dump();
  const ProcessResult result =
      cli({"repair", file.string(), "--treatment", std::to_string(number), "--output", output.string(), "--json"});
  EXPECT_EQ(result.status, status) << result.out << result.err;
  return json::parse(result.out);
}

void expectClean(const json& chart)
{
  EXPECT_EQ(chart["doctor"], "Wave64");
  EXPECT_EQ(chart["verdict"], "done");
  EXPECT_EQ(chart["treatments"], json::array());
  for (const json& entry : chart["entries"]) {
    EXPECT_NE(entry["kind"], "error") << entry.dump();
    EXPECT_EQ(entry["errors"], json::array()) << entry.dump();
    for (const json& field : entry["fields"])
      EXPECT_FALSE(field["error"].get<bool>()) << field.dump();
  }
}

// A sound Wave64 file of 16-bit stereo PCM written by sndfile-convert.
std::optional<fs::path> soundFile(const TemporaryFolder& folder)
{
  if (!findProgram("sox") || !findProgram("sndfile-convert"))
    return std::nullopt;
  const fs::path source = folder / "source.wav";
  const fs::path sound = folder / "sound.w64";
  EXPECT_TRUE(writeWithSox(source, {"-r", "44100", "-c", "2", "-b", "16"}));
  EXPECT_TRUE(writeWithSndfileConvert(source, sound, "-pcm16"));
  return sound;
}

TEST(WAV64Repair, AFileSizeTooLargeIsSetToTheFileLength)
{
  TemporaryFolder folder;
  const std::optional<fs::path> sound = soundFile(folder);
  if (!sound)
    GTEST_SKIP() << "sox or sndfile-convert is not installed";
  const ByteList original = TemporaryFolder::read(*sound);
  ByteList damaged = original;
  setLittleEndian64At(damaged, 16, original.size() + 4096);  // F, 4 KiB more than the file holds
  const fs::path file = folder.write("too big.w64", damaged);
  EXPECT_EQ(diagnose(file)["verdict"], "repairable");

  const fs::path output = folder / "repaired.w64";
  expectClean(repair(file, "WAV64Doctor_treatment_badFileSize_description", output));
  EXPECT_TRUE(TemporaryFolder::read(output) == original);

  const std::optional<DecodedAudio> expected = readWithLibsndfile(*sound);
  const std::optional<DecodedAudio> repaired = readWithLibsndfile(output);
  ASSERT_TRUE(expected && repaired);
  EXPECT_EQ(repaired->channels, 2);
  EXPECT_EQ(repaired->frames, 4410);
  EXPECT_TRUE(repaired->samples == expected->samples);
}

TEST(WAV64Repair, ADataChunkPastTheEndIsCutToTheEndOfTheFile)
{
  // The file is cut 1001 bytes into its sound data, inside a frame: the copy
  // keeps the 250 whole frames. Cut short as it is, its file size is too
  // large as well, unless the header was written again after the cut.
  const struct {
    const char* what;
    bool fileSizeRewritten;
    std::vector<std::string> repairs;  // the treatments applied, in order
  } cases[] = {
      {"file size written again", true, {"Doctor_lengthError_treatment_description"}},
      {"cut short as it was",
       false,
       {"WAV64Doctor_treatment_badFileSize_description", "Doctor_lengthError_treatment_description"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const std::optional<fs::path> sound = soundFile(folder);
    if (!sound)
      GTEST_SKIP() << "sox or sndfile-convert is not installed";
    const ByteList original = TemporaryFolder::read(*sound);
    const uint64_t dataAt = chunkPosition(original, "data");
    ByteList damaged(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(dataAt + 24 + 1001));
    if (c.fileSizeRewritten)
      setLittleEndian64At(damaged, 16, damaged.size());
    fs::path file = folder.write("cut.w64", damaged);
    EXPECT_EQ(diagnose(file)["verdict"], "repairable");

    json chart;
    for (size_t step = 0; step < c.repairs.size(); ++step) {
      SCOPED_TRACE(c.repairs[step]);
      const fs::path output = folder / ("repaired " + std::to_string(step) + ".w64");
      const bool last = step + 1 == c.repairs.size();
      chart = repair(file, c.repairs[step], output, last ? 0 : 1);
      file = output;
    }
    expectClean(chart);

    // Every byte kept, the file size the file's length and the data size
    // (all 8 bytes of it) reaching the end of the file.
    const ByteList copy = TemporaryFolder::read(file);
    ASSERT_EQ(copy.size(), damaged.size());
    EXPECT_EQ(littleEndian64At(copy, 16), copy.size());
    EXPECT_EQ(littleEndian64At(copy, dataAt + 16), 24u + 1001u);
    for (const uint64_t offset : {uint64_t{16}, dataAt + 16})
      std::copy(copy.begin() + static_cast<std::ptrdiff_t>(offset),
                copy.begin() + static_cast<std::ptrdiff_t>(offset + 8),
                damaged.begin() + static_cast<std::ptrdiff_t>(offset));
    EXPECT_TRUE(copy == damaged) << "only the two size fields change";

    const std::optional<DecodedAudio> expected = readWithLibsndfile(*sound);
    const std::optional<DecodedAudio> repaired = readWithLibsndfile(file);
    ASSERT_TRUE(expected && repaired);
    EXPECT_EQ(repaired->channels, 2);
    EXPECT_EQ(repaired->frames, 250);  // 1001 bytes of 4-byte frames
    ASSERT_LE(repaired->samples.size(), expected->samples.size());
    EXPECT_TRUE(std::equal(repaired->samples.begin(), repaired->samples.end(), expected->samples.begin()));
  }
}

}  // namespace
}  // namespace auscult::test
