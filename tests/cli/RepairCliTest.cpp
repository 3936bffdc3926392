#include "support/Bytes.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <sys/resource.h>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr uint32_t kHeaderSize = 24;

// An AU file whose data size field is one byte short of the DATA_BYTES that
// follow its header. The AU doctor offers to truncate the copy to the
// declared size or to extend the field over all the data.
std::vector<uint8_t> auWithShortDataSize(uint32_t dataBytes)
{
  Bytes au;
  au.text(".snd")            // 0: magic number
      .u32be(kHeaderSize)    // 4: header size H, no annotation
      .u32be(dataBytes - 1)  // 8: data size D, one byte too small
      .u32be(3)              // 12: encoding E, 16-bit linear PCM
      .u32be(8000)           // 16: sample rate R
      .u32be(1);             // 20: channel count C
  for (uint32_t i = 0; i < dataBytes; ++i)
    au.u8(static_cast<uint8_t>(i % 251));
  return au.data();
}

ProcessResult cli(const std::vector<std::string>& args, const std::function<void()>& beforeExec = {})
{
  return runProcess(AUSCULT_CLI, args, beforeExec);
}

ProcessResult repair(const fs::path& file, int treatment, const fs::path& output,
                     const std::function<void()>& beforeExec = {})
{
  return cli({"repair", file.string(), "--treatment", std::to_string(treatment), "--output", output.string(), "--json"},
             beforeExec);
}

// The 1-based number of the treatment named by NAME_KEY in FILE's chart; 0
// when the chart has none such.
int treatmentNumber(const fs::path& file, const std::string& nameKey)
{
  const ProcessResult result = cli({"--json", file.string()});
  const json chart = json::parse(result.out);
  for (size_t i = 0; i < chart["treatments"].size(); ++i) {
    if (chart["treatments"][i]["nameKey"] == nameKey)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

TEST(RepairCli, BothDataSizeTreatmentsGiveACopyThatDiagnosesClean)
{
  TemporaryFolder folder;
  const std::vector<uint8_t> original = auWithShortDataSize(1000);
  const fs::path source = folder.write("short data size.au", original);

  std::vector<uint8_t> truncated(original.begin(), original.end() - 1);
  std::vector<uint8_t> extended = original;
  extended[11] = 0xE8;  // data size 1000 = 0x000003E8, big-endian at offset 8

  const struct {
    const char* nameKey;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"AUDoctor_treatment_dataSizeTooSmall_truncate_name", truncated},
      {"AUDoctor_treatment_dataSizeTooSmall_extend_name", extended},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nameKey);
    const int number = treatmentNumber(source, c.nameKey);
    ASSERT_NE(number, 0) << "the AU doctor offers no such treatment";
    const fs::path output = folder / "repaired.au";
    const ProcessResult result = repair(source, number, output);
    EXPECT_EQ(result.status, 0) << result.err;
    const json chart = json::parse(result.out);
    EXPECT_EQ(chart["file"], output.string());
    EXPECT_EQ(chart["doctor"], "AU");
    EXPECT_EQ(chart["verdict"], "done");
    EXPECT_TRUE(TemporaryFolder::read(output) == c.expected);
    EXPECT_TRUE(TemporaryFolder::read(source) == original);
  }
}

TEST(RepairCli, PrintsTheCopysChartAsText)
{
  TemporaryFolder folder;
  const fs::path source = folder.write("take.au", auWithShortDataSize(100));
  const ProcessResult result = cli({"repair", source.string(), "--treatment", "1", "--output",
                                    (folder / "take repaired.au").string()});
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
    const int extend = treatmentNumber(source, "AUDoctor_treatment_dataSizeTooSmall_extend_name");
    ASSERT_NE(extend, 0);

    const ProcessResult result = repair(source, extend, output, limitFileSize);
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

}  // namespace
}  // namespace auscult::test
