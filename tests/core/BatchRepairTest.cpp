// The batch's repaired copies on real folders: where each copy goes and
// which files get one, two files of one relative path, each reason a file
// gets none with the run going on, and the copies' folder against the paths
// being checked.
#include "clinic/BatchRepair.h"
#include "clinic/Clinic.h"
#include "clinic/ExaminationBatch.h"
#include "platform/FolderWalk.h"
#include "support/FolderFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace auscult::test {
namespace {

namespace fs = std::filesystem;

// The checks of a batch over ROOTS that repairs into REPAIRS, by path.
std::map<fs::path, FileCheck> checkAndRepair(const std::vector<fs::path>& roots, BatchRepair& repairs,
                                             unsigned workers)
{
  FolderWalk walk(roots);
  repairs.excludeFrom(walk);
  ExaminationBatch batch(AudioFileChoice(), workers);
  batch.setInspection([&](Clinic& clinic, FileCheck& check) { repairs.repair(clinic, check); });
  std::map<fs::path, FileCheck> checks;
  batch.run(walk, [&](FileCheck& check) { checks[check.path] = check; });
  return checks;
}

TEST(BatchRepair, WritesEachRepairableFileAtItsRelativePathAndNothingElse)
{
  TemporaryFolder folder;
  const fs::path card = folder / "card";
  writeFile(card / "day1/take1.au", repairableAU());
  writeFile(card / "day1/take2.wav", cleanWave());
  writeFile(card / "day2/take3.au", repairableAU());
  writeFile(card / "day2/text.wav", ByteList(64, 'x'));
  BatchRepair repairs(folder / "copies");
  ASSERT_EQ(repairs.prepare({card}), BatchRepair::Readiness::ready);

  const auto checks = checkAndRepair({card}, repairs, 2);
  ASSERT_EQ(checks.size(), 4u);
  for (const auto& [path, check] : checks) {
    SCOPED_TRACE(path.string());
    const fs::path copy = folder / "copies" / check.relative;
    EXPECT_EQ(check.repairFailure, "");
    if (check.verdict == "repairable") {
      EXPECT_EQ(check.repairedCopy, copy.string() + " (done)");
      EXPECT_EQ(TemporaryFolder::read(path), repairableAU()) << "the source changed";
    } else {
      EXPECT_EQ(check.repairedCopy, "");
      EXPECT_FALSE(fs::exists(copy));
    }
  }
  EXPECT_NE(TemporaryFolder::read(folder / "copies/day2/take3.au"), repairableAU());
}

TEST(BatchRepair, AFileWithoutItsCopyIsReportedAndTheRunGoesOn)
{
  TemporaryFolder folder;
  const fs::path card = folder / "card";
  const fs::path second = folder / "second";
  const fs::path copies = folder / "copies";
  writeFile(card / "a/take.au", repairableAU());
  writeFile(card / "b/take.au", repairableAU());
  writeFile(card / "c/take.au", repairableAU());
  writeFile(card / "d/take.au", repairableAU());
  writeFile(second / "d/take.au", repairableAU(16000));
  writeFile(copies / "a", ByteList{1});                  // a file where the copy's folder belongs
  writeFile(copies / "b/take.au/earlier", ByteList{2});  // a folder where the copy belongs: the rename fails
  BatchRepair repairs(copies);
  ASSERT_EQ(repairs.prepare({card, second}), BatchRepair::Readiness::ready);

  const auto checks = checkAndRepair({card, second}, repairs, 1);  // one worker: walk order
  const struct {
    fs::path file;
    const char* failureHas;  // empty: the copy was written
  } cases[] = {
      {card / "a/take.au", "cannot create the folder"},
      {card / "b/take.au", "could not be moved"},
      {card / "c/take.au", ""},
      {card / "d/take.au", ""},
      {second / "d/take.au", "is written to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    const FileCheck& check = checks.at(c.file);
    if (*c.failureHas == '\0') {
      EXPECT_EQ(check.repairFailure, "");
      EXPECT_EQ(check.repairedCopy, (copies / check.relative).string() + " (done)");
    } else {
      EXPECT_NE(check.repairFailure.find(c.failureHas), std::string::npos) << check.repairFailure;
      EXPECT_EQ(check.repairedCopy, "");
    }
  }
  EXPECT_EQ(TemporaryFolder::read(copies / "b/take.au/earlier"), ByteList{2});
  // The first of two files of one relative path keeps its copy: 8000 Hz.
  const ByteList copy = TemporaryFolder::read(copies / "d/take.au");
  ASSERT_GE(copy.size(), 20u);
  EXPECT_EQ(ByteList(copy.begin() + 16, copy.begin() + 20), (ByteList{0x00, 0x00, 0x1F, 0x40}));
}

TEST(BatchRepair, NeverWritesOverTheFileItRepairs)
{
  TemporaryFolder folder;
  const fs::path take = folder / "take.au";
  writeFile(take, repairableAU());
  // A file given by itself has its name for its relative path: under its
  // own folder the copy would take its place.
  BatchRepair repairs(folder.path());
  const auto checks = checkAndRepair({take}, repairs, 1);
  EXPECT_EQ(checks.at(take).repairFailure, "the copy would replace the file itself");
  EXPECT_EQ(TemporaryFolder::read(take), repairableAU());
}

TEST(BatchRepair, TheCopiesFolderIsMadeAndIsNoneOfThePathsChecked)
{
  TemporaryFolder folder;
  const fs::path card = folder / "card";
  writeFile(card / "take.au", repairableAU());
  writeFile(folder / "file", ByteList{1});
  const struct {
    const char* what;
    fs::path copies;
    BatchRepair::Readiness expected;
  } cases[] = {
      {"a new folder, made with those above it", folder / "new/copies", BatchRepair::Readiness::ready},
      {"a folder beside the card", folder / "copies", BatchRepair::Readiness::ready},
      {"a folder inside the card, never walked", card / "copies", BatchRepair::Readiness::ready},
      {"the card itself", card, BatchRepair::Readiness::folderIsChecked},
      {"the card by another spelling", card / ".", BatchRepair::Readiness::folderIsChecked},
      {"a file", folder / "file", BatchRepair::Readiness::cannotCreateFolder},
      {"a folder under a file", folder / "file/copies", BatchRepair::Readiness::cannotCreateFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BatchRepair repairs(c.copies);
    EXPECT_TRUE(repairs.folder().is_absolute());
    std::string reason;
    EXPECT_EQ(repairs.prepare({card}, &reason), c.expected);
    EXPECT_EQ(reason.empty(), c.expected != BatchRepair::Readiness::cannotCreateFolder) << reason;
    if (c.expected == BatchRepair::Readiness::ready) {
      EXPECT_TRUE(fs::is_directory(c.copies));
    }
  }
}

}  // namespace
}  // namespace auscult::test
