// `auscult-cli repair` from the outside: how it prints the copy's chart, its
// usage errors and the failures it reports. The copies themselves, each
// treatment applied to damaged real files, are the efficacy table's.
#include "support/AUFile.h"
#include "support/Bytes.h"
#include "support/CliRun.h"
#include "support/FileModes.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// An AU file of 16-bit mono at 8000 Hz whose data size field is one frame
// (two bytes) short of the DATA_BYTES that follow its header. The AU doctor offers to
// truncate the copy to the declared size or to extend the field over all the
// data.
std::vector<uint8_t> auWithShortDataSize(uint32_t dataBytes)
{
  std::vector<uint8_t> sound(dataBytes);
  for (uint32_t i = 0; i < dataBytes; ++i)
    sound[i] = static_cast<uint8_t>(i % 251);
  return AUFile().dataSize(dataBytes - 2).sampleRate(8000).channels(1).sound(sound);
}

// The 1-based number of the treatment named by NAME_KEY in FILE's chart; 0
// when the chart has none such.
int treatmentNamed(const fs::path& file, const std::string& nameKey)
{
  return treatmentNumber(diagnose(file), "nameKey", nameKey);
}

TEST(RepairCli, PrintsTheCopysChartAsText)
{
  TemporaryFolder folder;
  const fs::path source = folder.write("take.au", auWithShortDataSize(100));
  const ProcessResult result = repair(source, 1, folder / "take repaired.au", ChartOutput::text);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("take repaired.au"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find('{'), std::string::npos) << "text, not JSON";
}

TEST(RepairCli, ATreatmentNumberPastTheListIsAUsageError)
{
  TemporaryFolder folder;
  const fs::path source = folder.write("take.au", auWithShortDataSize(100));
  const ProcessResult result = repair(source, 3, folder / "repaired.au");
  EXPECT_EQ(result.status, 64);
  EXPECT_NE(result.err.find("no treatment 3"), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty());
  EXPECT_FALSE(fs::exists(folder / "repaired.au"));
}

TEST(RepairCli, AFileThatIsNotThereExits66)
{
  TemporaryFolder folder;
  const ProcessResult result = repair(folder / "gone.au", 1, folder / "repaired.au");
  EXPECT_EQ(result.status, 66);
  EXPECT_NE(result.err.find("gone.au"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(folder / "repaired.au"));
}

TEST(RepairCli, RefusesToReplaceTheFileUnderExamination)
{
  TemporaryFolder folder;
  const std::vector<uint8_t> original = auWithShortDataSize(100);
  const fs::path source = folder.write("take.au", original);
  const ProcessResult result = repair(source, 1, source);
  EXPECT_EQ(result.status, 74);
  EXPECT_NE(result.err.find("cannot replace the file under examination"), std::string::npos) << result.err;
  EXPECT_TRUE(TemporaryFolder::read(source) == original);
  EXPECT_EQ(folder.entries().size(), 1u);
}

TEST(RepairCli, AWriteThatFailsHalfwayLeavesTheOutputAsItWas)
{
  // The copy of a 300 KB file passes the file-size limit of the repair's
  // process part way through, and the system refuses the write (EFBIG).
  constexpr rlim_t kFileSizeLimit = 100000;
  const auto limitFileSize = [] {
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  const std::vector<uint8_t> original = auWithShortDataSize(300000);
  const std::vector<uint8_t> earlierCopy = Bytes().text("the copy of an earlier repair");
  for (const bool outputExists : {false, true}) {
    SCOPED_TRACE(outputExists ? "over an earlier copy" : "without an earlier copy");
    TemporaryFolder folder;
    const fs::path source = folder.write("take.au", original);
    const fs::path output = folder / "repaired.au";
    if (outputExists)
      folder.write("repaired.au", earlierCopy);
    const int extend = treatmentNamed(source, "AUDoctor_treatment_dataSizeTooSmall_extend_name");
    ASSERT_NE(extend, 0);

    const ProcessResult result = repair(source, extend, output, ChartOutput::json, limitFileSize);
    EXPECT_EQ(result.status, 74);
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_NE(result.err.find(output.string()), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("could not be written"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(std::strerror(EFBIG)), std::string::npos) << result.err;
    if (outputExists)
      EXPECT_TRUE(TemporaryFolder::read(output) == earlierCopy);
    else
      EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(folder.entries().size(), outputExists ? 2u : 1u) << "a temporary file was left behind";
    EXPECT_TRUE(TemporaryFolder::read(source) == original);
  }
}

// How a copy is asked for: one treatment by its number, or the repair plan.
struct ModeCase {
  const char* what;
  const char* extension;
  std::vector<uint8_t> file;
  std::function<std::vector<std::string>(const fs::path& source, const fs::path& output)> args;
  int source;
  int destination;  // -1: there is none
  int expected;
};

std::vector<std::string> byTreatment(const fs::path& source, const fs::path& output, const char* field,
                                     const json& value)
{
  const int number = treatmentNumber(diagnose(source), field, value);
  return {"repair", source.string(), "--treatment", std::to_string(number), "--output", output.string()};
}

// The copy is as open as the source, and no more open than a file it
// replaces, whatever the umask of the program that writes it.
TEST(RepairCli, TheCopyIsNoMoreOpenThanTheSourceOrTheFileItReplaces)
{
  const auto patch = [](const fs::path& s, const fs::path& o) {
    return byTreatment(s, o, "nameKey", "AUDoctor_treatment_dataSizeTooSmall_extend_name");
  };
  const auto rebuild = [](const fs::path& s, const fs::path& o) { return byTreatment(s, o, "rewrite", true); };
  const auto plan = [](const fs::path& s, const fs::path& o) {
    return std::vector<std::string>{"repair", s.string(), "--output", o.string()};
  };
  const std::vector<uint8_t> formatAfterAudio =
      RIFFFile().chunk("data", std::vector<uint8_t>(16, 7)).chunk("fmt ", fmtPCM(1, 8000, 16));
  const std::vector<uint8_t> riffSizeZero =
      RIFFFile().riffSize(0).chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("data", std::vector<uint8_t>(16, 7));
  const ModeCase cases[] = {
      {"a patch of a private file", ".au", auWithShortDataSize(100), patch, 0600, -1, 0600},
      {"a patch over a private copy", ".au", auWithShortDataSize(100), patch, 0644, 0600, 0600},
      {"a rebuild of a private file", ".wav", formatAfterAudio, rebuild, 0600, -1, 0600},
      {"a rebuild takes what both allow", ".wav", formatAfterAudio, rebuild, 0640, 0604, 0600},
      {"the plan of a group-readable file", ".wav", riffSizeZero, plan, 0640, -1, 0640},
      {"the plan over a private copy", ".wav", riffSizeZero, plan, 0666, 0600, 0600},
  };
  const auto openUmask = [] { ::umask(0); };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const fs::path source = folder.write(std::string("take") + c.extension, c.file);
    fs::permissions(source, fs::perms(c.source));
    const std::string copyName = std::string("repaired") + c.extension;
    const fs::path output = folder / copyName;
    if (c.destination >= 0)
      fs::permissions(folder.write(copyName, Bytes().text("an earlier copy")), fs::perms(c.destination));
    const ProcessResult result = runCli(c.args(source, output), openUmask);
    EXPECT_LE(result.status, 1) << result.err;
    EXPECT_EQ(modeOf(output), c.expected);
    EXPECT_EQ(folder.entries().size(), 2u);
  }
}

}  // namespace
}  // namespace auscult::test
