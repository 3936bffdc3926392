// Bytes after the last chunk of a Wave64 or CAF file, too few for a chunk
// header: a finding whose cut writes a copy that diagnoses done and holds
// every frame of the take, as libsndfile reads it. A lone zero byte after a
// CAF file's last chunk is padding some writers add, and no finding.
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/ContainerBytes.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace auscult::test {
namespace {

using nlohmann::json;

constexpr uint32_t kFrames = 6;  // stereo, 16-bit: 24 bytes of sound

ByteList wave64Take(size_t strayBytes, bool fileSizeCountsThem)
{
  ByteList file = Wave64File().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", steppedSound(kFrames));
  file.insert(file.end(), strayBytes, '!');
  if (fileSizeCountsThem)
    setFormSize(file, Container::Wave64, formSizeOf(Container::Wave64, file.size()));
  return file;
}

ByteList cafTake(const ByteList& after)
{
  ByteList file = CAFFile().chunk("desc", Desc{}).chunk("data", cafData(steppedSound(kFrames)));
  file.insert(file.end(), after.begin(), after.end());
  return file;
}

TEST(StrayBytes, FewerThanAChunkHeaderAfterTheLastChunkAreCut)
{
  const struct {
    const char* what;
    ByteList file;
    const char* extension;
    const char* doctor;
    bool stray;
    ByteList clean() const { return std::string(doctor) == "CAF" ? cafTake({}) : wave64Take(0, false); }
  } cases[] = {
      {"Wave64, 8 bytes the file size counts", wave64Take(8, true), ".w64", "Wave64", true},
      {"Wave64, 8 bytes past the file size", wave64Take(8, false), ".w64", "Wave64", true},
      {"Wave64, 16 bytes", wave64Take(16, true), ".w64", "Wave64", true},
      {"CAF, 5 bytes", cafTake({'J', 'U', 'N', 'K', '!'}), ".caf", "CAF", true},
      {"CAF, 11 bytes", cafTake(ByteList(11, 0x7F)), ".caf", "CAF", true},
      {"CAF, one zero byte of padding", cafTake({0}), ".caf", "CAF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const auto source = folder.write(std::string("take") + c.extension, c.file);
    const json chart = diagnose(source);
    EXPECT_EQ(chart["doctor"], c.doctor);
    const std::vector<std::string> found = findings(chart);
    if (!c.stray) {
      EXPECT_EQ(chart["verdict"], "done") << chart.dump();
      continue;
    }
    EXPECT_EQ(chart["verdict"], "repairable") << chart.dump();
    EXPECT_NE(std::find(found.begin(), found.end(), "Doctor_strayBytes_title"), found.end()) << chart.dump();
    ASSERT_FALSE(chart["treatments"].empty());
    const json& cut = chart["treatments"][0];
    EXPECT_EQ(cut["nameKey"], "Doctor_strayBytes_treatment_name");
    EXPECT_EQ(cut["prognosis"], 1);  // good: tried, and clean with all the audio

    const auto copy = folder / (std::string("copy") + c.extension);
    const ProcessResult repaired = repair(source, 1, copy);
    ASSERT_EQ(repaired.status, 0) << repaired.out << repaired.err;
    expectClean(copy, c.doctor);
    // libsndfile reads a Wave64 file's stray bytes as frames: the copy is
    // held against the take without them.
    const std::optional<DecodedAudio> take = readWithLibsndfile(folder.write("clean" + std::string(c.extension), c.clean()));
    const std::optional<DecodedAudio> audio = readWithLibsndfile(copy);
    ASSERT_TRUE(take.has_value());
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->frames, kFrames);
    EXPECT_EQ(audio->samples, take->samples);
  }
}

}  // namespace
}  // namespace auscult::test
