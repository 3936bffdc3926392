// Treatments tried before they are offered, and the repair plan that
// `repair` applies without --treatment: judged by the copies, read back by
// libsndfile.

#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace auscult::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Overwrites four bytes in place and never grows the vector, so at + 3 must lie inside it.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value, bool bigEndian)
{
  // The shift picks the byte for each position. Big-endian 2 becomes 00 00 00 02, with shifts 24,
  // 16, 8, 0; little-endian 2 becomes 02 00 00 00, with shifts 0, 8, 16, 24.
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<uint8_t>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// Looks at each byte position instead of walking from chunk to chunk, so it still works once the
// sizes are damaged, but it would also match the same four letters inside a chunk's content. The
// first match wins.
size_t find(const std::vector<uint8_t>& bytes, const char* id)
{
  // The first 12 bytes are the container's id, its size and the form type, so no chunk id can
  // start before them.
  for (size_t at = 12; at + 4 <= bytes.size(); ++at)
    if (std::memcmp(bytes.data() + at, id, 4) == 0)
      return at;
  // An absent id gives the end of the bytes. The callers here add 4 and write there, so the id
  // they ask for has to be present.
  return bytes.size();
}

// A recording cut off by a power loss: the container size and the audio
// chunk's size are still 0.
void sizesNeverWritten(std::vector<uint8_t>& bytes, const char* audioChunk, bool bigEndian)
{
  // In both RIFF and FORM files the container size is the 32-bit field right after the four-letter
  // id, hence offset 4. Only the byte order differs.
  putU32(bytes, 4, 0, bigEndian);
  putU32(bytes, find(bytes, audioChunk) + 4, 0, bigEndian);
}

// One way to spoil a file that SoX wrote correctly.
struct Damage {
  // Also becomes the test's name, so two entries must still differ once their punctuation has
  // turned into underscores.
  const char* what;
  // Chooses the container SoX writes, and is kept for the damaged file and the copy.
  const char* extension;
  std::vector<std::string> soxOptions;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*damage)(std::vector<uint8_t>& bytes);
};

const Damage kDamages[] = {
    {"WAVE power loss, 16-bit", "wav", {"-r", "22050", "-b", "16", "-c", "1"},
     [](std::vector<uint8_t>& b) { sizesNeverWritten(b, "data", false); }},
    {"WAVE power loss, 24-bit stereo", "wav", {"-r", "44100", "-b", "24", "-c", "2"},
     [](std::vector<uint8_t>& b) { sizesNeverWritten(b, "data", false); }},
    // A writer that appends its bext or LIST after the audio: the audio ends
    // where those chunks start, and they are kept as chunks.
    {"WAVE power loss with a chunk after the audio", "wav", {"-r", "22050", "-b", "16", "-c", "1"},
     [](std::vector<uint8_t>& b) {
       // A complete chunk: the id, the little-endian length 10, then the 10 letters of "after
       // data". The length is even, so no pad byte follows.
       const uint8_t note[] = {'J', 'U', 'N', 'K', 10, 0, 0, 0, 'a', 'f', 't', 'e', 'r', ' ', 'd', 'a', 't', 'a'};
       b.insert(b.end(), std::begin(note), std::end(note));
       // The appended text itself ends in the letters "data", but the search runs from the front
       // and stops at the real chunk id first.
       sizesNeverWritten(b, "data", false);
     }},
    {"AIFF power loss, 16-bit", "aiff", {"-r", "22050", "-b", "16", "-c", "1"},
     [](std::vector<uint8_t>& b) { sizesNeverWritten(b, "SSND", true); }},
    // The length is mended to reach the data chunk that follows; letting fmt
    // run to the end would swallow it.
    {"WAVE fmt length 0", "wav", {"-r", "22050", "-b", "16", "-c", "1"},
     [](std::vector<uint8_t>& b) { putU32(b, find(b, "fmt ") + 4, 0, false); }},
    {"AIFF COMM length 2", "aiff", {"-r", "22050", "-b", "16", "-c", "1"},
     [](std::vector<uint8_t>& b) { putU32(b, find(b, "COMM") + 4, 2, true); }},
};

class DamagePlan : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagePlan, RepairWritesOneCleanCopyWithEveryFrame)
{
  const Damage& c = GetParam();
  TemporaryFolder folder;
  const fs::path clean = folder / (std::string("clean.") + c.extension);
  ASSERT_TRUE(writeWithSox(clean, c.soxOptions, "0.5"));
  // Decoded before the damage is done, this is the measure for the repaired copy.
  const auto written = readWithLibsndfile(clean);
  ASSERT_TRUE(written);
  std::vector<uint8_t> bytes = TemporaryFolder::read(clean);
  c.damage(bytes);
  const fs::path damaged = folder.write(std::string("damaged.") + c.extension, bytes);

  const json chart = diagnose(damaged);
  EXPECT_EQ(chart["verdict"], "repairable");
  // Fatal, because the next line looks inside the repair plan.
  ASSERT_FALSE(chart["repair"].is_null()) << chart.dump();
  EXPECT_EQ(chart["repair"]["outcome"]["verdict"], "done");
  for (const json& treatment : chart["treatments"]) {
    EXPECT_FALSE(treatment["outcome"].is_null()) << "every treatment was tried";
    EXPECT_GT(treatment["outcome"]["audioBytesKept"], 0) << "a treatment that loses all the audio is not offered";
  }

  const fs::path copy = folder / (std::string("copy.") + c.extension);
  // No treatment number is passed, so the command has to follow the plan that the diagnosis put
  // under "repair".
  const ProcessResult result = runCli({"repair", damaged.string(), "--output", copy.string(), "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(json::parse(result.out)["verdict"], "done");
  const auto repaired = readWithLibsndfile(copy);
  ASSERT_TRUE(repaired);
  // A mended size that is too small would lose frames here, and one that runs into a following
  // chunk would add some.
  EXPECT_EQ(repaired->frames, written->frames);
  EXPECT_EQ(repaired->samples, written->samples);
  EXPECT_EQ(TemporaryFolder::read(damaged), bytes) << "the damaged file is only read";
}

INSTANTIATE_TEST_SUITE_P(Recordings, DamagePlan, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names: "WAVE power loss, 16-bit" becomes "WAVE_power_loss__16_bit".
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return name;
                         });

TEST(RepairPlan, ADryRunPrintsTheTrialsAndWritesNothing)
{
  TemporaryFolder folder;
  const fs::path clean = folder / "clean.wav";
  ASSERT_TRUE(writeWithSox(clean, {"-r", "8000", "-b", "16", "-c", "1"}));
  std::vector<uint8_t> bytes = TemporaryFolder::read(clean);
  // Only the container size is zeroed; the data chunk keeps its true length.
  putU32(bytes, 4, 0, false);
  const fs::path damaged = folder.write("damaged.wav", bytes);

  const ProcessResult text = runCli({"repair", damaged.string(), "--dry-run"});
  // A dry run leaves the file unrepaired, and the exit status is 1 even though a good plan was
  // found.
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_NE(text.out.find("The copy will read as a sound file with all"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nRepair (prognosis: good)"), std::string::npos) << text.out;
  const ProcessResult asJson = runCli({"repair", damaged.string(), "--dry-run", "--json"});
  EXPECT_FALSE(json::parse(asJson.out)["repair"].is_null());
  // Counted after both dry runs: clean.wav and damaged.wav are the two entries, so a copy or a
  // leftover trial file would raise the number.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST(RepairPlan, WithoutAPlanNothingIsWritten)
{
  TemporaryFolder folder;
  const fs::path clean = folder / "clean.wav";
  ASSERT_TRUE(writeWithSox(clean, {"-r", "8000", "-b", "16", "-c", "1"}));
  const fs::path copy = folder / "copy.wav";
  // The input is healthy, so there is no treatment to plan, and asking for a repair is answered
  // with an error instead of a plain duplicate.
  const ProcessResult result = runCli({"repair", clean.string(), "--output", copy.string()});
  EXPECT_EQ(result.status, 74);
  EXPECT_NE(result.err.find("no repair"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(copy));
}

}  // namespace
}  // namespace auscult::test
