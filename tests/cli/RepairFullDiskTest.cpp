// A repaired copy that does not fit on its disk fails with the system's
// message naming the destination, leaves the destination as it was and no
// partial file, and a batch reports each such failure and goes on. Shown with
// a disk made full by refusing writes, and with a real small file system
// mounted only inside a private mount namespace of the test's own, never on
// the host.
#include "support/AUFile.h"
#include "support/Bytes.h"
#include "support/CliRun.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace auscult::test {
namespace {

using ByteList = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Mono 16-bit AU of AUDIO_BYTES whose data size is one frame short.
ByteList repairableAU(uint32_t audioBytes)
{
  ByteList audio(audioBytes);
  for (uint32_t i = 0; i < audioBytes; ++i)
    audio[i] = static_cast<uint8_t>(i % 251);
  return AUFile().dataSize(audioBytes - 2).sampleRate(48000).channels(1).sound(audio);
}

void writeFile(const fs::path& file, const ByteList& bytes)
{
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The regular files under FOLDER, hidden ones too, relative to it.
std::vector<std::string> filesUnder(const fs::path& folder)
{
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory())
      files.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

const std::string kNoSpace = std::strerror(ENOSPC);

// Every write into the copies' folder from the third on is refused, as on a
// disk that fills up during the first copy and stays full.
TEST(RepairFullDisk, ABatchReportsEachCopyThatDoesNotFitAndGoesOn)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a preloaded library cannot come before the address sanitizer's runtime";
#endif
  TemporaryFolder folder;
  const fs::path card = folder / "card";
  const char* names[] = {"a/take1.au", "a/take2.au", "b/take3.au"};
  for (const char* name : names)
    writeFile(card / name, repairableAU(600000));  // five blocks of the copy
  const fs::path copies = folder / "copies";
  fs::create_directories(copies);

  const ProcessResult result = runCli({"check", "-j", "1", "--repair-to", copies.string(), card.string()}, [&] {
    ::setenv("LD_PRELOAD", AUSCULT_FAILING_SYSCALLS, 1);
    ::setenv("AUSCULT_FAIL_FOLDER", copies.c_str(), 1);
    ::setenv("AUSCULT_FAIL_STEP", "write", 1);
    ::setenv("AUSCULT_FAIL_AT", "3", 1);
    ::setenv("AUSCULT_FAIL_ONWARD", "1", 1);
  });
  EXPECT_EQ(result.status, 74) << result.err;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_NE(result.err.find("no repaired copy of “" + (card / name).string() + "”: The repaired copy “" +
                              (copies / name).string() + "” could not be written: " + kNoSpace),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(TemporaryFolder::read(card / name) == repairableAU(600000));
  }
  EXPECT_EQ(filesUnder(copies), std::vector<std::string>{}) << "a partial file was left behind";
}

// Runs COMMAND with a tmpfs of SIZE mounted at DISK inside a private user
// and mount namespace: first the files of KEEP are copied onto it, and after
// the run the disk's files replace KEEP's, for the test to look at once the
// mount has gone with the namespace. Nullopt, with REASON, where the
// machine refuses the namespace or the mount.
std::optional<ProcessResult> runOnSmallDisk(const fs::path& disk, const fs::path& keep, const std::string& size,
                                            const std::vector<std::string>& command, std::string& reason)
{
  const char* unshare = "/usr/bin/unshare";
  if (::access(unshare, X_OK) != 0) {
    reason = "no unshare(1) to make a private mount namespace";
    return std::nullopt;
  }
  const std::string script = R"(disk=$1 keep=$2 size=$3; shift 3
mount -t tmpfs -o size="$size" auscult-test-disk "$disk" || exit 99
cp -a "$keep/." "$disk/" || exit 98
"$@"; status=$?
find "$keep" -mindepth 1 -delete && cp -a "$disk/." "$keep/" || exit 98
exit $status)";
  std::vector<std::string> args = {"-Urm", "/bin/sh", "-c", script, "sh", disk.string(), keep.string(), size};
  args.insert(args.end(), command.begin(), command.end());
  ProcessResult result = runProcess(unshare, args);
  if (result.status == 99 || (result.status != 98 && result.err.starts_with("unshare:"))) {
    reason = "the machine refuses a private tmpfs: " + result.err;
    return std::nullopt;
  }
  return result;
}

TEST(RepairFullDisk, OnARealSmallDiskACopyThatDoesNotFitLeavesTheDestinationAsItWas)
{
  TemporaryFolder folder;
  const ByteList original = repairableAU(6u << 20);
  const fs::path source = folder.write("take.au", original);
  const fs::path disk = folder / "disk";
  const fs::path keep = folder / "keep";
  const ByteList earlierCopy = Bytes().text("the copy of an earlier repair");
  for (const bool outputExists : {false, true}) {
    SCOPED_TRACE(outputExists ? "over an earlier copy" : "without an earlier copy");
    fs::create_directories(disk);
    fs::remove_all(keep);
    fs::create_directories(keep);
    if (outputExists)
      writeFile(keep / "repaired.au", earlierCopy);
    const fs::path output = disk / "repaired.au";

    std::string reason;
    const std::optional<ProcessResult> result =
        runOnSmallDisk(disk, keep, "4m", {AUSCULT_CLI, "repair", source.string(), "--output", output.string()}, reason);
    if (!result)
      GTEST_SKIP() << reason;
    EXPECT_EQ(result->status, 74) << result->err;
    EXPECT_NE(result->err.find("“" + output.string() + "” could not be written: " + kNoSpace), std::string::npos)
        << result->err;
    EXPECT_EQ(filesUnder(keep), outputExists ? std::vector<std::string>{"repaired.au"} : std::vector<std::string>{})
        << "a partial file was left behind";
    if (outputExists) {
      EXPECT_TRUE(TemporaryFolder::read(keep / "repaired.au") == earlierCopy);
    }
    EXPECT_TRUE(TemporaryFolder::read(source) == original);
  }
}

// Three copies of 3 MiB for a disk of 4 MiB: the first fits; the second
// fills the disk and fails, and its partial file is removed, so the third
// meets the same disk and fails the same way.
TEST(RepairFullDisk, OnARealSmallDiskABatchReportsEachCopyThatDoesNotFitAndGoesOn)
{
  TemporaryFolder folder;
  const fs::path card = folder / "card";
  const char* names[] = {"take1.au", "take2.au", "take3.au"};
  for (const char* name : names)
    writeFile(card / name, repairableAU(3u << 20));
  const fs::path disk = folder / "disk";
  const fs::path keep = folder / "keep";
  fs::create_directories(disk);
  fs::create_directories(keep);

  std::string reason;
  const std::optional<ProcessResult> result = runOnSmallDisk(
      disk, keep, "4m", {AUSCULT_CLI, "check", "-j", "1", "--repair-to", disk.string(), card.string()}, reason);
  if (!result)
    GTEST_SKIP() << reason;
  EXPECT_EQ(result->status, 74) << result->err;
  EXPECT_NE(result->err.find("2 failed"), std::string::npos) << result->err;
  for (const char* name : {"take2.au", "take3.au"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(result->err.find("no repaired copy of “" + (card / name).string() + "”: The repaired copy “" +
                               (disk / name).string() + "” could not be written: " + kNoSpace),
              std::string::npos)
        << result->err;
  }
  EXPECT_EQ(filesUnder(keep), std::vector<std::string>{"take1.au"}) << "a partial file was left behind";
  expectClean(keep / "take1.au", "AU");
  for (const char* name : names)
    EXPECT_TRUE(TemporaryFolder::read(card / name) == repairableAU(3u << 20));
}

}  // namespace
}  // namespace auscult::test
