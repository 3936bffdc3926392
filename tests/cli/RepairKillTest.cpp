// A repair killed outright (SIGKILL: no handler runs, nothing is cleaned up)
// at any moment leaves the destination either as it was or the complete
// copy, byte for byte an uninterrupted repair's, and the file under
// examination as it was. The hidden partial file a kill can leave is never
// removed silently: the next repair to that destination names it, and
// `repair --remove-partials` removes it.
#include "support/AUFile.h"
#include "support/Bytes.h"
#include "support/CliRun.h"
#include "support/RepairPatients.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <random>
#include <sys/statvfs.h>
#include <thread>

namespace auscult::test {
namespace {

using ByteList = std::vector<uint8_t>;
namespace fs = std::filesystem;

constexpr uint32_t kAudioBytes = 16u << 20;  // 128 blocks of the copy
constexpr uint64_t kCopyBlock = 131072;
// The source, its reference copy, the copy and a partial file, with room to spare.
constexpr uint64_t kSpaceNeeded = 256u << 20;

ByteList auPatient() { return auWithShortDataSize(kAudioBytes, 48000); }
ByteList wavePatient() { return waveWithUnpaddedList(kAudioBytes, 48000); }

struct Patient {
  const char* name;
  const char* file;
  ByteList (*bytes)();
  std::optional<bool> rewrite;  // how the chosen treatment writes its copy; none: the repair plan
};

const Patient kPatients[] = {
    {"copy and patch", "take.au", &auPatient, false},
    {"container rebuild", "take.wav", &wavePatient, true},
    {"repair plan", "take.wav", &wavePatient, std::nullopt},
};

// Where the repair stops itself to be killed (see FailingSyscalls.cpp).
struct KillPoint {
  const char* name;
  const char* when;  // AUSCULT_STOP_BEFORE or AUSCULT_STOP_AFTER
  const char* step;
  int call;
  bool partialLeft;
  bool copyInPlace;
};

const KillPoint kKillPoints[] = {
    {"before the partial file exists", "AUSCULT_STOP_BEFORE", "create", 1, false, false},
    {"mid-copy, after 64 of 128 blocks", "AUSCULT_STOP_AFTER", "write", 64, true, false},
    {"after the flush to the disk", "AUSCULT_STOP_AFTER", "flush", 1, true, false},
    {"after the rename", "AUSCULT_STOP_AFTER", "rename", 1, false, true},
};

std::vector<fs::path> partialFiles(const fs::path& folder)
{
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && name.ends_with(".auscult-partial"))
      found.push_back(entry.path());
  }
  return found;
}

class RepairKill : public ::testing::Test {
protected:
  void SetUp() override
  {
    struct statvfs space {};
    if (::statvfs(fs::temp_directory_path().c_str(), &space) != 0)
      GTEST_SKIP() << "the temporary folder's free space cannot be told";
    const uint64_t free = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
    if (free < kSpaceNeeded)
      GTEST_SKIP() << "only " << (free >> 20) << " MiB free in the temporary folder; the test writes about "
                   << (kSpaceNeeded >> 20) << " MiB";
  }

  // Writes PATIENT's file and its uninterrupted repair, the reference.
  void prepare(const Patient& patient)
  {
    original_ = patient.bytes();
    source_ = folder_.write(patient.file, original_);
    output_ = folder_ / (std::string("repaired-") + patient.file);
    treatment_ = patient.rewrite ? treatmentNumber(diagnose(source_), "rewrite", *patient.rewrite) : 0;
    ASSERT_TRUE(!patient.rewrite || treatment_ != 0);
    const fs::path reference = folder_ / "reference";
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = runCli(args(reference));
    duration_ = std::chrono::steady_clock::now() - start;
    ASSERT_LE(result.status, 1) << result.err;
    reference_ = TemporaryFolder::read(reference);
    fs::remove(reference);
  }

  std::vector<std::string> args(const fs::path& output, bool removePartials = false) const
  {
    std::vector<std::string> list = {"repair", source_.string(), "--output", output.string()};
    if (treatment_ != 0)
      list.insert(list.end(), {"--treatment", std::to_string(treatment_)});
    if (removePartials)
      list.push_back("--remove-partials");
    return list;
  }

  // An earlier file at the destination, or none.
  void placeEarlierCopy(bool present)
  {
    fs::remove(output_);
    earlier_.reset();
    if (present) {
      earlier_ = Bytes().text("the copy of an earlier repair");
      folder_.write(output_.filename().string(), *earlier_);
    }
  }

  // After a kill: the destination as it was or the complete copy, the
  // source as it was, and every partial file named by the next repair,
  // which completes, then removed by one with --remove-partials.
  void expectKilledRepairHarmless(const ProcessResult& killed, std::optional<bool> copyInPlace)
  {
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    const bool inPlace = fs::exists(output_) && TemporaryFolder::read(output_) == reference_;
    if (copyInPlace) {
      EXPECT_EQ(inPlace, *copyInPlace);
    }
    if (!inPlace) {
      if (earlier_)
        EXPECT_TRUE(TemporaryFolder::read(output_) == *earlier_) << "the destination was torn";
      else
        EXPECT_FALSE(fs::exists(output_)) << "a torn destination was left";
    }
    EXPECT_TRUE(TemporaryFolder::read(source_) == original_);

    const std::vector<fs::path> left = partialFiles(folder_.path());
    EXPECT_LE(left.size(), 1u);
    const ProcessResult next = runCli(args(output_));
    EXPECT_LE(next.status, 1) << next.err;
    EXPECT_TRUE(TemporaryFolder::read(output_) == reference_);
    for (const fs::path& file : left) {
      EXPECT_NE(next.err.find(file.string()), std::string::npos) << next.err;
      EXPECT_TRUE(fs::exists(file)) << "a partial file was removed without being asked";
    }
    if (left.empty()) {
      EXPECT_EQ(next.err.find("partial"), std::string::npos) << next.err;
      return;
    }
    const ProcessResult cleaning = runCli(args(output_, true));
    EXPECT_LE(cleaning.status, 1) << cleaning.err;
    for (const fs::path& file : left)
      EXPECT_NE(cleaning.err.find("removed the partial file " + file.string()), std::string::npos) << cleaning.err;
    EXPECT_TRUE(partialFiles(folder_.path()).empty());
    EXPECT_TRUE(TemporaryFolder::read(output_) == reference_);
  }

  TemporaryFolder folder_;
  ByteList original_;
  ByteList reference_;
  std::optional<ByteList> earlier_;
  fs::path source_;
  fs::path output_;
  int treatment_ = 0;
  std::chrono::steady_clock::duration duration_{};
};

TEST_F(RepairKill, AtEachStepOfTheCopyTheDestinationIsAsItWasOrComplete)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a preloaded library cannot come before the address sanitizer's runtime";
#endif
  size_t run = 0;
  for (const Patient& patient : kPatients) {
    SCOPED_TRACE(patient.name);
    prepare(patient);
    for (const KillPoint& point : kKillPoints) {
      const bool earlier = ++run % 2 == 0;  // both ways across the table
      SCOPED_TRACE(std::string("killed ") + point.name + (earlier ? ", over an earlier copy" : ""));
      placeEarlierCopy(earlier);
      StartedProcess child(AUSCULT_CLI, args(output_), [&] {
        ::setenv("LD_PRELOAD", AUSCULT_FAILING_SYSCALLS, 1);
        ::setenv("AUSCULT_FAIL_FOLDER", folder_.path().c_str(), 1);
        ::setenv("AUSCULT_READ_ONLY", source_.c_str(), 1);
        ::setenv(point.when, point.step, 1);
        ::setenv("AUSCULT_STOP_AT", std::to_string(point.call).c_str(), 1);
      });
      ASSERT_TRUE(child.waitUntilStopped()) << child.wait().err;
      const std::vector<fs::path> left = partialFiles(folder_.path());
      ASSERT_EQ(left.size(), point.partialLeft ? 1u : 0u);
      if (point.step == std::string("write")) {
        EXPECT_EQ(fs::file_size(left.front()), point.call * kCopyBlock);
      }
      child.signal(SIGKILL);
      expectKilledRepairHarmless(child.wait(), point.copyInPlace);
    }
  }
}

TEST_F(RepairKill, AtRandomMomentsTheDestinationIsAsItWasOrComplete)
{
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  size_t run = 0;
  for (const Patient& patient : kPatients) {
    SCOPED_TRACE(patient.name);
    prepare(patient);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(duration_).count();
    for (int kill = 0; kill < 2; ++kill) {
      placeEarlierCopy(++run % 2 == 0);
      const auto moment = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, span)(random));
      SCOPED_TRACE("killed after " + std::to_string(moment.count()) + " µs");
      StartedProcess child(AUSCULT_CLI, args(output_));
      std::this_thread::sleep_for(moment);
      child.signal(SIGKILL);
      const ProcessResult killed = child.wait();
      if (killed.status != 128 + SIGKILL)
        continue;  // it ended before the signal came: nothing to look at
      expectKilledRepairHarmless(killed, std::nullopt);
    }
  }
}

// Only the hidden files of the destination's own pattern count: another
// destination's, a name that merely looks alike, a folder or a link of that
// name are neither named nor removed.
TEST(RepairPartialFiles, OnlyThoseOfTheDestinationsPatternAreNamedAndRemoved)
{
  TemporaryFolder folder;
  const ByteList original = AUFile().dataSize(398).sampleRate(8000).channels(1).sound(ByteList(400, 7));
  const fs::path source = folder.write("take.au", original);
  const fs::path output = folder / "copy.au";
  const ByteList partial = {1, 2, 3};
  const std::vector<std::string> ours = {".copy.au.0123456789abcdef.auscult-partial",
                                         ".copy.au.fedcba9876543210.auscult-partial"};
  for (const std::string& name : ours)
    folder.write(name, partial);
  const std::vector<std::string> others = {".other.au.0123456789abcdef.auscult-partial",
                                           ".copy.au.0123456789ABCDEF.auscult-partial",
                                           ".copy.au.0123456789abcde.auscult-partial",
                                           "copy.au.0123456789abcdef.auscult-partial"};
  for (const std::string& name : others)
    folder.write(name, partial);
  fs::create_directory(folder / ".copy.au.1111111111111111.auscult-partial");
  fs::create_symlink(source, folder / ".copy.au.2222222222222222.auscult-partial");

  const ProcessResult named = runCli({"repair", source.string(), "--output", output.string()});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.err.find("left 2 partial files"), std::string::npos) << named.err;
  for (const std::string& name : ours)
    EXPECT_NE(named.err.find((folder / name).string()), std::string::npos) << named.err;
  for (const std::string& name : others)
    EXPECT_EQ(named.err.find("/" + name), std::string::npos) << named.err;
  EXPECT_EQ(named.err.find("1111"), std::string::npos) << named.err;
  EXPECT_EQ(named.err.find("2222"), std::string::npos) << named.err;

  const ProcessResult removed = runCli({"repair", source.string(), "--output", output.string(), "--remove-partials"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  for (const std::string& name : ours) {
    EXPECT_NE(removed.err.find("removed the partial file " + (folder / name).string()), std::string::npos)
        << removed.err;
    EXPECT_FALSE(fs::exists(folder / name));
  }
  for (const std::string& name : others)
    EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_TRUE(fs::is_directory(folder / ".copy.au.1111111111111111.auscult-partial"));
  EXPECT_TRUE(fs::is_symlink(folder / ".copy.au.2222222222222222.auscult-partial"));
  EXPECT_TRUE(TemporaryFolder::read(source) == original);
}

}  // namespace
}  // namespace auscult::test
