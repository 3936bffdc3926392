// A format chunk after the audio: found, and rebuilt with the format first.
#include "support/AudioTools.h"
#include "support/Bytes.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace auscult {
namespace {

using json = nlohmann::json;
using test::Bytes;
using test::runProcess;

// The sizes are written by hand: data takes 8 + 8 bytes and fmt 8 + 16, so the RIFF size comes to
// 4 + 40 = 44. It must stay exact, or the file would have a second defect besides the chunk order.
std::vector<uint8_t> waveWithDataFirst()
{
  Bytes chunks;
  // Four 16-bit little-endian samples, 1 to 4; mono at 2 bytes a frame, they make the 4 frames
  // expected of the copy.
  chunks.text("data").u32le(8).bytes({1, 0, 2, 0, 3, 0, 4, 0});
  chunks.text("fmt ").u32le(16).u16le(1).u16le(1).u32le(8000).u32le(16000).u16le(2).u16le(16);
  return Bytes().text("RIFF").u32le(static_cast<uint32_t>(4 + chunks.data().size())).text("WAVE").bytes(chunks.data()).data();
}

std::vector<uint8_t> aiffWithSoundFirst()
{
  Bytes chunks;
  // The SSND size of 16 covers the offset and block size fields, both zero, as well as the 8 audio
  // bytes.
  chunks.text("SSND").u32be(16).u32be(0).u32be(0).bytes({0, 1, 0, 2, 0, 3, 0, 4});
  // The rate is an 80-bit extended float: exponent 0x400B - 0x3FFF = 12, mantissa 0xFA / 0x80 =
  // 1.953125, and 1.953125 * 4096 = 8000 Hz.
  chunks.text("COMM").u32be(18).u16be(1).u32be(4).u16be(16).bytes({0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});
  return Bytes().text("FORM").u32be(static_cast<uint32_t>(4 + chunks.data().size())).text("AIFF").bytes(chunks.data()).data();
}

TEST(FormatOrder, AFormatChunkAfterTheAudioIsFoundAndRebuiltFirst)
{
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {{"take.wav", waveWithDataFirst()}, {"take.aiff", aiffWithSoundFirst()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemporaryFolder folder;
    const auto source = folder.write(c.name, c.file);
    const json chart = json::parse(runProcess(AUSCULT_CLI, {"--json", source.string()}).out);
    EXPECT_EQ(chart["verdict"], "repairable");
    bool found = false;
    for (const json& entry : chart["entries"])
      found = found || entry["titleKey"] == "Doctor_formatAfterAudio_title";
    EXPECT_TRUE(found) << chart.dump();
    // Exactly one treatment, so that index 0 here and --treatment 1 below can only mean the same
    // one.
    ASSERT_EQ(chart["treatments"].size(), 1u);
    EXPECT_EQ(chart["treatments"][0]["rewrite"], true);

    const auto copy = folder / (std::string("copy-") + c.name);
    const auto repaired =
        runProcess(AUSCULT_CLI, {"repair", source.string(), "--treatment", "1", "--output", copy.string()});
    ASSERT_EQ(repaired.status, 0) << repaired.err;
    const json copied = json::parse(runProcess(AUSCULT_CLI, {"--json", copy.string()}).out);
    EXPECT_EQ(copied["verdict"], "done") << copied.dump();
    // libsndfile reads the copy as a second witness, independent of the program's own verdict.
    const auto audio = test::readWithLibsndfile(copy);
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->frames, 4);
  }
}

}  // namespace
}  // namespace auscult
