// Pad bytes as writers really leave them: an odd last chunk that ends the
// file without its pad byte, and an odd chunk followed at once by the next.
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

constexpr uint32_t kFrames = 5;  // odd: 24-bit mono data of 15 bytes

// A 24-bit mono take: fmt, then data of 15 bytes that ends the file without
// its pad byte. RIFF_SIZE_COUNTS_PAD: the RIFF size counts the absent byte.
// RIFX: the big-endian form.
std::vector<uint8_t> takeWithoutLastPad(bool riffSizeCountsPad, bool rifx = false)
{
  Bytes chunks;
  const auto u16 = [&](uint16_t value) -> Bytes& { return rifx ? chunks.u16be(value) : chunks.u16le(value); };
  const auto u32 = [&](uint32_t value) -> Bytes& { return rifx ? chunks.u32be(value) : chunks.u32le(value); };
  chunks.text("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(48000);
  u32(144000);
  u16(3);
  u16(24);
  chunks.text("data");
  u32(kFrames * 3);
  for (uint32_t i = 0; i < kFrames * 3; ++i)
    chunks.u8(static_cast<uint8_t>(i + 1));
  const uint32_t riffSize = static_cast<uint32_t>(4 + chunks.data().size() + (riffSizeCountsPad ? 1 : 0));
  Bytes file;
  file.text(rifx ? "RIFX" : "RIFF");
  rifx ? file.u32be(riffSize) : file.u32le(riffSize);
  return file.text("WAVE").bytes(chunks.data()).data();
}

// An 8-bit mono AIFF whose SSND of odd size ends the file without its pad byte.
std::vector<uint8_t> aiffWithoutLastPad()
{
  Bytes chunks;
  chunks.text("COMM").u32be(18).u16be(1).u32be(kFrames).u16be(8).bytes({0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});
  chunks.text("SSND").u32be(8 + kFrames).u32be(0).u32be(0);
  for (uint32_t i = 0; i < kFrames; ++i)
    chunks.u8(static_cast<uint8_t>(i + 1));
  return Bytes().text("FORM").u32be(static_cast<uint32_t>(4 + chunks.data().size())).text("AIFF").bytes(chunks.data()).data();
}

// A WAVE take whose odd iXML chunk is followed at once by the data chunk.
std::vector<uint8_t> takeWithMissingPadMidFile()
{
  Bytes chunks;
  chunks.text("fmt ").u32le(16).u16le(1).u16le(1).u32le(8000).u32le(8000).u16le(1).u16le(8);
  chunks.text("iXML").u32le(7).text("<a></a>");  // no pad byte
  chunks.text("data").u32le(4).bytes({1, 2, 3, 4});
  return Bytes().text("RIFF").u32le(static_cast<uint32_t>(4 + chunks.data().size())).text("WAVE").bytes(chunks.data()).data();
}

json diagnose(const std::filesystem::path& file)
{
  return json::parse(runProcess(AUSCULT_CLI, {"--json", file.string()}).out);
}

std::vector<std::string> titleKeys(const json& chart)
{
  std::vector<std::string> keys;
  for (const json& entry : chart["entries"])
    keys.push_back(entry["kind"] == "chunk" ? entry["code"].get<std::string>() : entry["titleKey"].get<std::string>());
  return keys;
}

// An odd last chunk ending the file without its pad byte leaves nothing for
// a reader to misplace: a note, the verdict done, nothing to repair. So does
// a container size that counts the absent byte, or one that leaves out the
// pad byte the file holds.
TEST(PadBytes, TheLastChunkWithoutItsPadIsANote)
{
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* name;
    std::vector<std::string> rows;
  };
  std::vector<uint8_t> aiffSizeCountingPad = aiffWithoutLastPad();
  aiffSizeCountingPad[7] += 1;
  std::vector<uint8_t> aiffSizeLeavingOutPad = aiffWithoutLastPad();
  aiffSizeLeavingOutPad.push_back(0);
  const std::vector<Case> cases = {
      {"WAVE, RIFF size of the file", takeWithoutLastPad(false), "take.wav",
       {"fmt ", "data", "Doctor_note_lastPadMissing_title"}},
      {"WAVE, RIFF size counting the absent byte", takeWithoutLastPad(true), "take.wav",
       {"fmt ", "data", "Doctor_note_lastPadMissing_title"}},
      {"RIFX, RIFF size of the file", takeWithoutLastPad(false, true), "take.wav",
       {"fmt ", "data", "Doctor_note_lastPadMissing_title"}},
      {"AIFF, FORM size of the file", aiffWithoutLastPad(), "take.aiff",
       {"COMM", "SSND", "Doctor_note_lastPadMissing_title"}},
      {"AIFF, FORM size counting the absent byte", aiffSizeCountingPad, "take.aiff",
       {"COMM", "SSND", "Doctor_note_lastPadMissing_title"}},
      {"AIFF, pad byte present and left out of the FORM size", aiffSizeLeavingOutPad, "take.aiff",
       {"COMM", "SSND", "AIFFDoctor_note_sizeLeavesOutPad_title"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TemporaryFolder folder;
    const auto source = folder.write(c.name, c.file);
    const json chart = diagnose(source);
    std::vector<std::string> rows = titleKeys(chart);
    rows.erase(rows.begin(), rows.begin() + 2);  // the heading and the identification
    rows.pop_back();                              // the summary
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(chart["verdict"], "done") << chart.dump();
    EXPECT_TRUE(chart["treatments"].empty());
    // The audio row shows the audio's own first bytes: the size check that
    // looks at the file's header leaves the reader where it stood.
    const json& audioRow = chart["entries"][3];
    const std::string preview = audioRow["fields"].back()["bytes"];
    EXPECT_EQ(preview.rfind("0102 0304", 0), 0u) << audioRow.dump();
    const auto audio = test::readWithLibsndfile(source);
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->frames, kFrames);
  }
}

// The pad byte missing before another chunk is still a finding.
TEST(PadBytes, AChunkFollowedAtOnceByTheNextIsReadOnAndRebuilt)
{
  test::TemporaryFolder folder;
  const auto source = folder.write("take.wav", takeWithMissingPadMidFile());
  const json chart = diagnose(source);
  std::vector<std::string> rows = titleKeys(chart);
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.end() - 1),
            (std::vector<std::string>{"fmt ", "iXML", "Doctor_padMissing_midFile_title", "data"}));
  ASSERT_EQ(chart["treatments"].size(), 1u);
  EXPECT_EQ(chart["treatments"][0]["rewrite"], true);
  const auto copy = folder / "copy.wav";
  const auto repaired =
      runProcess(AUSCULT_CLI, {"repair", source.string(), "--treatment", "1", "--output", copy.string()});
  ASSERT_EQ(repaired.status, 0) << repaired.out << repaired.err;
  EXPECT_EQ(diagnose(copy)["verdict"], "done");
  const auto audio = test::readWithLibsndfile(copy);
  ASSERT_TRUE(audio.has_value());
  EXPECT_EQ(audio->frames, 4);
}

}  // namespace
}  // namespace auscult
