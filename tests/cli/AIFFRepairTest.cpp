// Repairs of AIFF files through `auscult-cli repair`: every treatment the
// doctor proposes for a FORM size one too large and for 1 to 8 stray bytes
// after the last chunk gives a copy that diagnoses clean and that libsndfile
// reads with every original sample.
#include "support/AudioTools.h"
#include "support/Bytes.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace auscult::test {
namespace {

using nlohmann::json;
using ByteList = std::vector<uint8_t>;
namespace fs = std::filesystem;

void setBigEndianAt(ByteList& bytes, size_t offset, uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    bytes.at(offset + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * (3 - i)));
}

uint32_t bigEndianAt(const ByteList& bytes, size_t offset)
{
  return static_cast<uint32_t>(bytes.at(offset)) << 24 | static_cast<uint32_t>(bytes.at(offset + 1)) << 16 |
         static_cast<uint32_t>(bytes.at(offset + 2)) << 8 | bytes.at(offset + 3);
}

// Where the SSND chunk starts: SoX writes it last, after COMT and COMM.
size_t ssndPosition(const ByteList& file)
{
  size_t at = 12;
  while (at + 8 <= file.size() && std::string(file.begin() + at, file.begin() + at + 4) != "SSND") {
    const uint32_t size = bigEndianAt(file, at + 4);
    at += 8 + size + (size & 1);
  }
  return at;
}

struct Treated {
  int number;  // 1-based, as `repair --treatment` takes it
  json treatment;
};

// The treatments the doctor proposes for FILE.
std::vector<Treated> treatmentsFor(const fs::path& file)
{
  const ProcessResult result = runProcess(AUSCULT_CLI, {"--json", file.string()});
  const json chart = json::parse(result.out);
  EXPECT_EQ(chart["doctor"], "AIFF");
  std::vector<Treated> treated;
  for (size_t i = 0; i < chart["treatments"].size(); ++i)
    treated.push_back({static_cast<int>(i) + 1, chart["treatments"][i]});
  return treated;
}

class AIFFRepair : public ::testing::Test {
protected:
  void SetUp() override
  {
    source_ = folder_ / "sine.aiff";
    if (!writeWithSox(source_, {"-r", "44100", "-c", "2", "-b", "16"}))
      GTEST_SKIP() << "sox is not installed";
    original_ = TemporaryFolder::read(source_);
    audio_ = readWithLibsndfile(source_);
    ASSERT_TRUE(audio_.has_value());
    ASSERT_GT(audio_->frames, 0);
    ASSERT_EQ(ssndPosition(original_) + 8 + bigEndianAt(original_, ssndPosition(original_) + 4), original_.size())
        << "SSND is the last chunk";
  }

  // Applies every treatment proposed for DAMAGED; EXPECTED_COPY gives the
  // copy each should write, by its name key.
  void repairEach(const ByteList& damaged, const std::vector<std::string>& nameKeys,
                  const std::function<ByteList(const std::string& nameKey)>& expectedCopy)
  {
    const fs::path file = folder_.write("damaged.aiff", damaged);
    const std::vector<Treated> treated = treatmentsFor(file);
    ASSERT_EQ(treated.size(), nameKeys.size());
    for (const Treated& t : treated) {
      const std::string nameKey = t.treatment["nameKey"];
      SCOPED_TRACE(nameKey);
      EXPECT_EQ(nameKey, nameKeys[static_cast<size_t>(t.number - 1)]);
      EXPECT_FALSE(t.treatment["rewrite"].get<bool>()) << "copy and patch";
      const fs::path output = folder_ / ("repaired " + std::to_string(t.number) + ".aiff");
      const ProcessResult result = runProcess(AUSCULT_CLI, {"repair", file.string(), "--treatment",
                                                            std::to_string(t.number), "--output", output.string(),
                                                            "--json"});
      ASSERT_EQ(result.status, 0) << result.err;
      const json chart = json::parse(result.out);
      EXPECT_EQ(chart["verdict"], "done") << result.out;
      for (const json& entry : chart["entries"])
        EXPECT_EQ(entry["errors"], json::array()) << entry.dump();
      EXPECT_TRUE(TemporaryFolder::read(output) == expectedCopy(nameKey));
      expectEveryOriginalSample(output);
    }
  }

  // libsndfile reads the copy's audio: every original sample, in order. An
  // extended SSND chunk may add the stray bytes as frames after them, since
  // libsndfile counts frames from the chunk's size.
  void expectEveryOriginalSample(const fs::path& copy)
  {
    const std::optional<DecodedAudio> audio = readWithLibsndfile(copy);
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->channels, audio_->channels);
    EXPECT_EQ(audio->sampleRate, audio_->sampleRate);
    ASSERT_GE(audio->samples.size(), audio_->samples.size());
    EXPECT_TRUE(std::equal(audio_->samples.begin(), audio_->samples.end(), audio->samples.begin()));
  }

  TemporaryFolder folder_;
  fs::path source_;
  ByteList original_;
  std::optional<DecodedAudio> audio_;
};

TEST_F(AIFFRepair, FORMSizeOneTooLarge)
{
  ByteList damaged = original_;
  setBigEndianAt(damaged, 4, static_cast<uint32_t>(original_.size() - 8 + 1));
  repairEach(damaged, {"Treatment_name"}, [&](const std::string&) { return original_; });
}

TEST_F(AIFFRepair, StrayBytesAfterTheLastChunk)
{
  const size_t ssnd = ssndPosition(original_);
  const uint32_t ssndSize = bigEndianAt(original_, ssnd + 4);
  for (size_t stray = 1; stray <= 8; ++stray) {
    SCOPED_TRACE(stray);
    ByteList damaged = original_;
    for (size_t i = 1; i <= stray; ++i)
      damaged.push_back(static_cast<uint8_t>(0xA0 + i));
    setBigEndianAt(damaged, 4, static_cast<uint32_t>(damaged.size() - 8));

    // Extended, SSND reaches the end of the file; data of odd size gets a
    // zero pad byte, and the FORM size grows with it.
    ByteList extended = damaged;
    setBigEndianAt(extended, ssnd + 4, static_cast<uint32_t>(ssndSize + stray));
    if (stray % 2 == 1) {
      extended.push_back(0);
      setBigEndianAt(extended, 4, static_cast<uint32_t>(extended.size() - 8));
    }
    repairEach(damaged,
               {"AIFFDoctor_treatment_lastChunkTooShort_truncate_name",
                "AIFFDoctor_treatment_lastChunkTooShort_extend_name"},
               [&](const std::string& nameKey) {
                 return nameKey.find("truncate") != std::string::npos ? original_ : extended;
               });
  }
}

}  // namespace
}  // namespace auscult::test
