// A repair that the operating system refuses part way — creating the copy,
// writing it, flushing it to the disk, closing it, renaming it into place —
// leaves the destination exactly as it was, no temporary file behind, and the
// file under examination untouched and never opened for writing. Both ways of
// writing a copy are covered: copy-and-patch and the container rebuild.
#include "support/AUFile.h"
#include "support/Bytes.h"
#include "support/CliRun.h"
#include "support/RepairPatients.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace auscult::test {
namespace {

using nlohmann::json;
using ByteList = std::vector<uint8_t>;
namespace fs = std::filesystem;

constexpr uint32_t kAudioBytes = 300000;  // several copy blocks

struct Step {
  const char* name;     // as AUSCULT_FAIL_STEP takes it
  int callToFail;       // the first create's descriptor is closed unchecked, so the writer's close is the second
  int error;
};

const Step kSteps[] = {
    {"create", 1, ENOSPC},
    {"write", 1, ENOSPC},
    {"flush", 1, EIO},
    {"close", 2, EIO},
    {"rename", 1, EIO},
};

ByteList auPatient() { return auWithShortDataSize(kAudioBytes, 8000); }
ByteList wavePatient() { return waveWithUnpaddedList(kAudioBytes, 44100); }

struct Patient {
  const char* name;
  const char* file;
  ByteList (*bytes)();
  bool rewrite;  // which way the chosen treatment writes its copy
};

const Patient kPatients[] = {
    {"copy and patch", "take.au", &auPatient, false},
    {"container rebuild", "take.wav", &wavePatient, true},
};

// The 1-based number of FILE's first treatment that writes its copy the
// way REWRITE says; 0 when there is none.
int treatmentWritingBy(const fs::path& file, bool rewrite)
{
  return treatmentNumber(diagnose(file), "rewrite", rewrite);
}

// Runs the repair with STEP refused by the system (none when STEP is null).
ProcessResult repairRefusing(const Step* step, const fs::path& source, int treatment, const fs::path& output)
{
  const auto preload = [&] {
    ::setenv("LD_PRELOAD", AUSCULT_FAILING_SYSCALLS, 1);
    ::setenv("AUSCULT_FAIL_FOLDER", output.parent_path().c_str(), 1);
    ::setenv("AUSCULT_READ_ONLY", source.c_str(), 1);
    if (step != nullptr) {
      ::setenv("AUSCULT_FAIL_STEP", step->name, 1);
      ::setenv("AUSCULT_FAIL_AT", std::to_string(step->callToFail).c_str(), 1);
      ::setenv("AUSCULT_FAIL_ERRNO", std::to_string(step->error).c_str(), 1);
    }
  };
  return repair(source, treatment, output, ChartOutput::text, preload);
}

class RepairFailure : public ::testing::Test {
protected:
  void SetUp() override
  {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a preloaded library cannot come before the address sanitizer's runtime";
#endif
  }
};

TEST_F(RepairFailure, ARefusedStepLeavesTheDestinationAsItWasAndNothingBehind)
{
  const ByteList earlierCopy = Bytes().text("the copy of an earlier repair");
  for (const Patient& patient : kPatients) {
    for (const Step& step : kSteps) {
      for (const bool outputExists : {false, true}) {
        SCOPED_TRACE(std::string(patient.name) + ", " + step.name + " refused, " +
                     (outputExists ? "over an earlier copy" : "without an earlier copy"));
        TemporaryFolder folder;
        const ByteList original = patient.bytes();
        const fs::path source = folder.write(patient.file, original);
        const fs::path output = folder / (std::string("repaired-") + patient.file);
        if (outputExists)
          folder.write(output.filename().string(), earlierCopy);
        const int treatment = treatmentWritingBy(source, patient.rewrite);
        ASSERT_NE(treatment, 0);

        const ProcessResult result = repairRefusing(&step, source, treatment, output);
        EXPECT_EQ(result.status, 74) << result.err;
        EXPECT_NE(result.err.find(output.string()), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(std::strerror(step.error)), std::string::npos) << result.err;
        if (outputExists)
          EXPECT_TRUE(TemporaryFolder::read(output) == earlierCopy);
        else
          EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(folder.entries().size(), outputExists ? 2u : 1u) << "a temporary file was left behind";
        EXPECT_TRUE(TemporaryFolder::read(source) == original);
      }
    }
  }
}

// The same library, refusing nothing, lets each repair through: the failures
// above are the injected ones, and the source is only ever opened to read.
TEST_F(RepairFailure, WithNothingRefusedEachRepairCompletesWithoutWritingTheSource)
{
  for (const Patient& patient : kPatients) {
    SCOPED_TRACE(patient.name);
    TemporaryFolder folder;
    const ByteList original = patient.bytes();
    const fs::path source = folder.write(patient.file, original);
    const fs::path output = folder / (std::string("repaired-") + patient.file);
    const ProcessResult result = repairRefusing(nullptr, source, treatmentWritingBy(source, patient.rewrite), output);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(output));
    EXPECT_EQ(folder.entries().size(), 2u);
    EXPECT_TRUE(TemporaryFolder::read(source) == original);
  }
}

// A folder on a file system of its own (tmpfs), away from the source and
// from the temporary folder: the copy is built beside the destination, so
// the final rename never crosses file systems.
TEST(RepairAcrossFileSystems, ADestinationOnAnotherFileSystemReceivesTheCopy)
{
  const fs::path memory = "/dev/shm";
  struct stat memoryStatus {};
  struct stat temporaryStatus {};
  if (::stat(memory.c_str(), &memoryStatus) != 0 ||
      ::stat(fs::temp_directory_path().c_str(), &temporaryStatus) != 0 ||
      memoryStatus.st_dev == temporaryStatus.st_dev || ::access(memory.c_str(), W_OK) != 0)
    GTEST_SKIP() << "no writable file system apart from the temporary folder's";

  TemporaryFolder sourceFolder;
  std::string pattern = (memory / "auscult-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path destinationFolder = pattern;
  for (const Patient& patient : kPatients) {
    SCOPED_TRACE(patient.name);
    const ByteList original = patient.bytes();
    const fs::path source = sourceFolder.write(patient.file, original);
    const fs::path output = destinationFolder / (std::string("repaired-") + patient.file);
    const ProcessResult result = repair(source, treatmentWritingBy(source, patient.rewrite), output);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(json::parse(result.out)["verdict"], "done");
    EXPECT_TRUE(TemporaryFolder::read(source) == original);
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(destinationFolder))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left.size(), 2u) << "a temporary file was left behind";
  fs::remove_all(destinationFolder);
}

}  // namespace
}  // namespace auscult::test
