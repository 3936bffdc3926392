/*
 * Runs TreatmentOperation against real files and checks what it leaves on disk: the copy's bytes
 * and mode, an untouched source and no stray entry in the folder. The tests share one path: write
 * a source into a TemporaryFolder, build a Treatment, construct the operation with source and
 * destination, then call run() on this thread, or start() and waitUntilFinished() for a worker
 * thread. Only after that are error(), progress() and the files read. Failures are judged by
 * comparing a snapshot of the folder before and after. The last test needs no operation and checks
 * the localized error formats alone.
 */
#include "repair/TreatmentOperation.h"

#include "platform/QORLocalizedString.h"
#include "support/Bytes.h"
#include "support/ExpectedTreatment.h"
#include "support/FileModes.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>

namespace auscult {
namespace {

using test::Bytes;
using test::Patch;
using test::TemporaryFolder;
namespace fs = std::filesystem;

// Bytes that differ from one block to the next (251 is prime, so no block
// boundary falls on a repeat), so a block written twice or out of place shows.
std::vector<uint8_t> patterned(size_t count)
{
  // The pattern starts at 0 on every call, so a shorter result is a prefix of a longer one:
  // patterned(8) equals the first 8 bytes of patterned(300000). With blocks of 131072 bytes, the
  // second block starts with 131072 % 251 = 50 and the third with 262144 % 251 = 100, so swapped
  // blocks cannot compare equal.
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>(i % 251);
  return bytes;
}

std::vector<uint8_t> head(const std::vector<uint8_t>& bytes, size_t count)
{
  // COUNT must not exceed the size of BYTES, or the end iterator would lie past the vector;
  // nothing here checks it.
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// A treatment made the way doctors make them: each patch inserted at index 0.
std::shared_ptr<Treatment> makeTreatment(uint64_t fileLength, const std::vector<Patch>& patchesInOrderAdded)
{
  auto treatment = std::make_shared<Treatment>();
  treatment->setFileLength(fileLength);
  // Inserting at index 0 reverses the order: the list ends with the patch that was added first.
  // The overlap case below relies on this, since it expects that patch to win over the ones added
  // after it.
  for (const Patch& patch : patchesInOrderAdded)
    treatment->insertObjectInDataTreatmentsAtIndex(std::make_shared<DataTreatment>(patch.position, patch.data), 0);
  return treatment;
}

// Every path below FOLDER with the bytes of its files, to show that a failed
// repair left nothing behind and changed nothing.
std::map<std::string, std::vector<uint8_t>> snapshot(const fs::path& folder)
{
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    // A folder is stored with no bytes, so one that appears or vanishes still changes the keys of
    // the map. An empty file and a folder of the same name would look alike.
    files[name] = entry.is_regular_file() ? TemporaryFolder::read(entry.path()) : std::vector<uint8_t>{};
  }
  return files;
}

struct CopyCase {
  const char* what;
  size_t sourceLength;
  // 0 stands for the source's own length, not for an empty copy.
  uint64_t fileLength;
  std::vector<Patch> patches;  // in the order a doctor adds them
  std::vector<uint8_t> expected;
};

// The length is settled before the patches are applied, so a patch position counts in the finished
// copy and may lie beyond the end of the source.
TEST(TreatmentOperation, CopiesCutsOrExtendsThenPatches)
{
  const std::vector<uint8_t> big = patterned(300000);
  // In the case of 8 bytes extended to 12 with a patch at 10, offsets 0 to 7 come from the source,
  // 8 and 9 are zeros, 10 is 0xEE and 11 is zero. The long cases are sized against the block of
  // 131072 bytes: a cut at 200000 falls 68928 bytes into the second block, extending 1000 to
  // 300001 needs 299001 zeros, more than two blocks, and offset 299999 is the last byte of the
  // third block.
  const CopyCase cases[] = {
      {"file length 0 keeps the length and carries the patches", 8, 0, {{2, {0xAA, 0xBB}}},
       Bytes().bytes({0, 1}).bytes({0xAA, 0xBB}).bytes({4, 5, 6, 7})},
      {"a smaller file length cuts the copy before the patches", 8, 5, {{0, {0xFF}}},
       Bytes().u8(0xFF).bytes({1, 2, 3, 4})},
      {"a larger file length appends zeros; a patch may address them", 8, 12, {{10, {0xEE}}},
       Bytes().bytes(patterned(8)).zeros(2).u8(0xEE).zeros(1)},
      {"an equal file length is a plain copy", 8, 8, {{7, {0x99}}}, Bytes().bytes(head(patterned(8), 7)).u8(0x99)},
      {"of two overlapping patches the first added wins", 8, 0, {{2, {0xAA, 0xAA, 0xAA}}, {3, {0xBB, 0xBB}}},
       Bytes().bytes({0, 1}).bytes({0xAA, 0xAA, 0xAA}).bytes({5, 6, 7})},
      {"a cut inside the second block", 300000, 200000, {}, head(big, 200000)},
      {"zeros over several blocks reuse the buffer", 1000, 300001, {{300000, {0x77}}},
       Bytes().bytes(patterned(1000)).zeros(299000).u8(0x77)},
      {"a patch at the end of a three-block copy", 300000, 0, {{299999, {0x55}}},
       Bytes().bytes(head(big, 299999)).u8(0x55)},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const fs::path source = folder.write("source.au", patterned(c.sourceLength));
    TreatmentOperation operation(source, folder / "copy.au", makeTreatment(c.fileLength, c.patches));
    operation.run();
    // The message dereferences the error, which is sound because a gtest assertion evaluates its
    // streamed text only when it fails. A failure here leaves the whole test, so the cases after
    // it do not run.
    ASSERT_FALSE(operation.error().has_value()) << operation.error()->localizedDescription();
    EXPECT_TRUE(TemporaryFolder::read(folder / "copy.au") == c.expected);
    EXPECT_EQ(TemporaryFolder::read(source), patterned(c.sourceLength));
    // A working file left beside the copy would make a third entry.
    EXPECT_EQ(folder.entries().size(), 2u) << "only the source and the copy";
  }
}

TEST(TreatmentOperation, SkipsResourcePatches)
{
  TemporaryFolder folder;
  const fs::path source = folder.write("source.au", patterned(16));
  auto treatment = std::make_shared<Treatment>();
  auto resource = ResourceTreatment::treatment();
  resource->setPosition(0);
  resource->setData({0xFF, 0xFF, 0xFF, 0xFF});
  // The resource patch goes into the same list as the data patches, so the operation has to tell
  // them apart by kind. Had it been applied, the first four bytes would read 0xFF instead of 0, 1,
  // 2, 3.
  treatment->insertObjectInDataTreatmentsAtIndex(resource, 0);

  TreatmentOperation operation(source, folder / "copy.au", treatment);
  operation.run();
  ASSERT_FALSE(operation.error().has_value());
  EXPECT_EQ(TemporaryFolder::read(folder / "copy.au"), patterned(16));
}

TEST(TreatmentOperation, ProgressIsTheShareCopiedBeforeTheLastBlock)
{
  // 300000 bytes go in blocks of 131072, 131072 and 37856; the progress is
  // raised to 0, 131072 / 300000 and 262144 / 300000 and is not set to 1.
  TemporaryFolder folder;
  const fs::path source = folder.write("source.au", patterned(300000));
  // The patch writes 0 over a byte that is already 0. It leaves the content alone but keeps the
  // treatment from being empty, and an empty one would copy nothing and leave the progress at 0.
  TreatmentOperation operation(source, folder / "copy.au", makeTreatment(0, {{0, {0}}}));
  EXPECT_EQ(operation.progress(), 0.0f);
  operation.run();
  ASSERT_FALSE(operation.error().has_value());
  // Both numbers are exact as floats, so the division is the only rounding and an exact comparison
  // holds.
  EXPECT_EQ(operation.progress(), 262144.0f / 300000.0f);
  EXPECT_NEAR(operation.progress(), 0.874, 0.001);
}

// A treatment with no length and no patches finishes without an error and without a copy. A caller
// therefore cannot conclude from a missing error that the destination exists.
TEST(TreatmentOperation, ATreatmentThatChangesNothingWritesNothing)
{
  TemporaryFolder folder;
  const fs::path source = folder.write("source.au", patterned(16));
  TreatmentOperation operation(source, folder / "copy.au", std::make_shared<Treatment>());
  operation.run();
  EXPECT_TRUE(operation.isFinished());
  EXPECT_FALSE(operation.error().has_value());
  EXPECT_FALSE(fs::exists(folder / "copy.au"));
  EXPECT_EQ(operation.progress(), 0.0f);
}

// Records what the operation reports about itself at the moment of each callback. The fields have
// no lock, although the callbacks may come on a worker thread, so the tests read them only after
// waitUntilFinished() or run() has returned.
class RecordingObserver : public TreatmentObserver {
public:
  void treatmentOperationDidStart(TreatmentOperation& operation) override
  {
    ++starts;
    startThread = std::this_thread::get_id();
    executingAtStart = operation.isExecuting();
    finishedAtStart = operation.isFinished();
  }
  void treatmentOperationDidFinish(TreatmentOperation& operation) override
  {
    ++finishes;
    finishThread = std::this_thread::get_id();
    executingAtFinish = operation.isExecuting();
    finishedAtFinish = operation.isFinished();
    // Reading the error inside the callback shows that it is already set when the observer hears
    // of the finish, not just some time later.
    errorAtFinish = operation.error().has_value();
  }

  int starts = 0;
  int finishes = 0;
  std::thread::id startThread;
  std::thread::id finishThread;
  // The flags start at the opposite of what the tests expect, so a callback that never came cannot
  // pass for a correct one.
  bool executingAtStart = false;
  bool finishedAtStart = true;
  bool executingAtFinish = true;
  bool finishedAtFinish = false;
  bool errorAtFinish = false;
};

TEST(TreatmentOperation, TellsItsObserverOnceOnTheWorkerThread)
{
  TemporaryFolder folder;
  const fs::path source = folder.write("source.au", patterned(16));
  RecordingObserver observer;
  TreatmentOperation operation(source, folder / "copy.au", makeTreatment(0, {{0, {1}}}));
  // The observer has to be in place before start(), because the worker may report its start at
  // once.
  operation.setObserver(&observer);
  EXPECT_FALSE(operation.isExecuting());
  EXPECT_FALSE(operation.isFinished());
  operation.start();
  operation.start();  // runs once
  operation.waitUntilFinished();
  // A finished operation ignores run() as well as a second start(). The counts of 1 below cover
  // all three calls.
  operation.run();  // still once

  EXPECT_EQ(observer.starts, 1);
  EXPECT_EQ(observer.finishes, 1);
  // A default thread id would also differ from this thread's, so this line proves a worker only
  // together with the count of starts above.
  EXPECT_NE(observer.startThread, std::this_thread::get_id());
  EXPECT_EQ(observer.finishThread, observer.startThread);
  EXPECT_TRUE(observer.executingAtStart);
  EXPECT_FALSE(observer.finishedAtStart);
  EXPECT_FALSE(observer.executingAtFinish);
  EXPECT_TRUE(observer.finishedAtFinish);
  EXPECT_FALSE(operation.isExecuting());
  EXPECT_TRUE(operation.isFinished());
  EXPECT_FALSE(operation.error().has_value());
}

// run() does the work before it returns, so the observer can be read without waiting.
TEST(TreatmentOperation, RunWorksOnTheCallingThread)
{
  TemporaryFolder folder;
  const fs::path source = folder.write("source.au", patterned(16));
  RecordingObserver observer;
  TreatmentOperation operation(source, folder / "copy.au", makeTreatment(0, {{0, {1}}}));
  operation.setObserver(&observer);
  operation.run();
  EXPECT_EQ(observer.starts, 1);
  EXPECT_EQ(observer.finishes, 1);
  EXPECT_EQ(observer.startThread, std::this_thread::get_id());
}

TEST(TreatmentOperation, ReplacesAnExistingDestination)
{
  TemporaryFolder folder;
  const fs::path source = folder.write("source.au", patterned(16));
  // The old file has 38 bytes and the new copy 16. Writing over the old one without cutting it
  // would leave its tail behind and fail the comparison of the whole content.
  const fs::path destination = folder.write("copy.au", Bytes().text("an older copy, longer than the new one"));
  TreatmentOperation operation(source, destination, makeTreatment(0, {{0, {0xFF}}}));
  operation.run();
  ASSERT_FALSE(operation.error().has_value());
  std::vector<uint8_t> expected = patterned(16);
  expected[0] = 0xFF;
  EXPECT_EQ(TemporaryFolder::read(destination), expected);
  EXPECT_EQ(folder.entries().size(), 2u);
}

// ---- the copy's permissions ----

enum class RepairKind { patch, plan, rebuild };

// Builds one treatment for each way of making a copy, so that the permission rule is checked on
// all three. They share one patch and differ only in the copy plan and the rewrite flag.
std::shared_ptr<Treatment> repairOfKind(RepairKind kind)
{
  // Offset 8 is where a RIFF file holds its form type, so the patch fits a WAVE file while still
  // giving the operation something to do.
  auto treatment = makeTreatment(0, {{8, Bytes().text("WAVE")}});
  if (kind == RepairKind::plan) {
    auto plan = std::make_shared<CopyPlan>();
    // The two pieces adjoin: the first covers the 12 bytes of the RIFF header and the second goes
    // on from offset 12.
    plan->addSource(0, 12);
    plan->addSource(12, 40);
    treatment->setCopyPlan(plan);
  }
  treatment->setRewrite(kind == RepairKind::rebuild);
  return treatment;
}

// Modes are octal permission bits. The expected mode is the source's alone when there is no
// destination, and otherwise the bits that both files have.
struct PermissionCase {
  const char* what;
  RepairKind kind;
  int source;
  int destination;  // -1: there is none
  int expected;
};

// Being a function of its own, it lets a failed ASSERT end only the current case; the loop in the
// test goes on with the next one.
void expectCopyMode(const PermissionCase& c)
{
  SCOPED_TRACE(c.what);
  // With the umask at 0, no bits are taken away behind the operation's back. Under a umask of 022,
  // for example, a file created with 0666 would come out as 0644 and hide what the operation
  // itself chose.
  const test::ScopedUmask open(0);
  TemporaryFolder folder;
  const fs::path source = folder.write(
      "source.wav", test::RIFFFile().chunk("fmt ", test::fmtPCM(1, 8000, 16)).chunk("data", patterned(16)));
  // The mode is set explicitly after writing, so the case does not depend on the mode the helper
  // creates files with.
  fs::permissions(source, fs::perms(c.source));
  const fs::path destination = folder / "copy.wav";
  if (c.destination >= 0)
    fs::permissions(folder.write("copy.wav", Bytes().text("an earlier copy")), fs::perms(c.destination));
  TreatmentOperation operation(source, destination, repairOfKind(c.kind));
  operation.run();
  ASSERT_FALSE(operation.error()) << operation.error()->localizedDescription();
  EXPECT_EQ(test::modeOf(destination), c.expected);
  EXPECT_EQ(test::modeOf(source), c.source);
  EXPECT_EQ(folder.entries().size(), 2u);
}

// A new copy is as open as the source; one that replaces a file is no more
// open than either, so a private file never turns readable by a repair.
TEST(TreatmentOperation, TheCopyIsNoMoreOpenThanTheSourceOrTheFileItReplaces)
{
  // For example, 0640 over 0604 gives 0600: the group's read bit is missing from the destination
  // and the others' read bit from the source. Likewise 0755 over 0775 gives 0755, since the
  // group's write bit is in only one of them.
  const PermissionCase cases[] = {
      {"a patch of a private source", RepairKind::patch, 0600, -1, 0600},
      {"a patch of a group-readable source", RepairKind::patch, 0640, -1, 0640},
      {"a patch over a private destination", RepairKind::patch, 0644, 0600, 0600},
      {"a patch takes what both allow", RepairKind::patch, 0640, 0604, 0600},
      {"a plan of a private source", RepairKind::plan, 0600, -1, 0600},
      {"a plan over a private destination", RepairKind::plan, 0666, 0600, 0600},
      {"a plan keeps execute bits both allow", RepairKind::plan, 0755, 0775, 0755},
      {"a rebuild of a private source", RepairKind::rebuild, 0600, -1, 0600},
      {"a rebuild of a world-writable source", RepairKind::rebuild, 0666, -1, 0666},
      {"a rebuild over a private destination", RepairKind::rebuild, 0644, 0600, 0600},
      {"a rebuild of a private source over an open destination", RepairKind::rebuild, 0600, 0666, 0600},
  };
  for (const PermissionCase& c : cases)
    expectCopyMode(c);
}

// The paths are functions because the folder they lie in does not exist yet when the table is
// built; expectFailureChangesNothing makes a new one for each case and passes it in.
struct FailureCase {
  const char* what;
  std::function<fs::path(const TemporaryFolder&)> source;
  std::function<fs::path(const TemporaryFolder&)> destination;
  std::shared_ptr<Treatment> treatment;
  std::vector<const char*> textHas;  // pieces of the error text: the file, what failed, why
};

void expectFailureChangesNothing(const FailureCase& c)
{
  SCOPED_TRACE(c.what);
  TemporaryFolder folder;
  folder.write("source.au", patterned(300000));
  folder.write("copy.au", Bytes().text("the copy of an earlier repair"));
  // A folder that is not empty serves as a destination no file can be renamed onto, and its
  // content shows in the snapshot if anything disturbs it.
  fs::create_directory(folder / "earlier");
  folder.write("earlier/take.au", Bytes().text("a file in a folder"));
  // Taken after the folder is filled and before the operation exists, so any difference later
  // comes from the operation.
  const auto before = snapshot(folder.path());

  RecordingObserver observer;
  TreatmentOperation operation(c.source(folder), c.destination(folder), c.treatment);
  operation.setObserver(&observer);
  operation.start();
  operation.waitUntilFinished();

  // Has to be an ASSERT: the next line dereferences the error.
  ASSERT_TRUE(operation.error().has_value());
  const std::string& text = operation.error()->localizedDescription();
  for (const char* piece : c.textHas)
    EXPECT_NE(text.find(piece), std::string::npos) << text << "\nlacks: " << piece;
  // Covers both halves of the promise: an earlier copy keeps its bytes, and no partial or working
  // file stays behind.
  EXPECT_TRUE(snapshot(folder.path()) == before) << "the folder changed";
  EXPECT_EQ(observer.starts, 1);
  EXPECT_EQ(observer.finishes, 1);
  // A failed operation still finishes: the observer gets one start and one finish, with the error
  // readable in the latter.
  EXPECT_TRUE(observer.errorAtFinish);
  EXPECT_TRUE(operation.isFinished());
}

TEST(TreatmentOperation, AFailureLeavesEverythingAsItWas)
{
  // The inner lambda copies the pointer, not the text, so it must be given strings that outlive
  // the cases, as literals do.
  const auto named = [](const char* name) { return [name](const TemporaryFolder& f) { return f / name; }; };
  const auto patch = makeTreatment(0, {{0, {0xFF}}});
  auto rewrite = makeTreatment(400000, {{0, {0xFF}}});
  // The source is plain patterned bytes without any chunk structure, which is what makes the
  // rebuild fail. The new length and the patch alone would be a valid treatment.
  rewrite->setRewrite(true);
  // The cases fail at different stages: opening the source, creating the copy, and moving it into
  // place. For the move, the treatment extends 300000 bytes to 500000, so a complete copy has been
  // written and must be removed again. The two cases that name the source as its own destination
  // show that paths are not compared by spelling alone.
  const FailureCase cases[] = {
      {"a source that names no file", named("gone.au"), named("copy.au"), patch,
       {"gone.au", "could not be opened", "No such file or directory"}},
      {"a source that is a folder", [](const TemporaryFolder& f) { return f.path(); }, named("copy.au"), patch,
       {"could not be opened", "Is a directory"}},
      {"a destination folder that does not exist", named("source.au"), named("nowhere/copy.au"), patch,
       {"nowhere/copy.au", "could not be created", "No such file or directory"}},
      {"a destination folder that is a file", named("source.au"), named("copy.au/inside.au"), patch,
       {"copy.au/inside.au", "could not be created", "Not a directory"}},
      {"a destination that is a folder: the move fails after the whole copy", named("source.au"),
       named("earlier"), makeTreatment(500000, {}),
       {"could not be moved", "Is a directory"}},
      {"the destination is the source", named("source.au"), named("source.au"), patch,
       {"cannot replace the file under examination", "source.au"}},
      {"the destination is the source under another spelling", named("source.au"),
       [](const TemporaryFolder& f) { return f.path() / "." / "source.au"; }, patch,
       {"cannot replace the file under examination"}},
      {"a rewrite of a file that is not chunk-based", named("source.au"), named("copy.au"), rewrite,
       {"source.au", "cannot be rebuilt"}},
  };
  for (const FailureCase& c : cases)
    expectFailureChangesNothing(c);
}

TEST(TreatmentOperation, AFailureForLackOfPermissionLeavesEverythingAsItWas)
{
  // The superuser may write to the read-only folder and read the unreadable file, so neither case
  // would fail as expected.
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not bind the superuser";
  const auto patch = makeTreatment(0, {{0, {0xFF}}});
  // The locked folder and file live here, apart from the folder that expectFailureChangesNothing
  // fills. Its snapshot reads every file it finds and would stumble over one without read
  // permission.
  TemporaryFolder folder;
  const fs::path readOnly = folder / "read-only";
  fs::create_directory(readOnly);
  // Read and execute let the folder be listed and entered; without write permission no file can be
  // created in it.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  const fs::path unreadable = folder.write("unreadable.au", patterned(16));
  fs::permissions(unreadable, fs::perms::none);
  const FailureCase cases[] = {
      {"a read-only destination folder", [&](const TemporaryFolder& f) { return f / "source.au"; },
       [&](const TemporaryFolder&) { return readOnly / "copy.au"; }, patch,
       {"read-only/copy.au", "could not be created", "Permission denied"}},
      {"an unreadable source", [&](const TemporaryFolder&) { return unreadable; },
       [](const TemporaryFolder& f) { return f / "copy.au"; }, patch,
       {"unreadable.au", "could not be opened", "Permission denied"}},
  };
  for (const FailureCase& c : cases) {
    expectFailureChangesNothing(c);
    // The snapshot does not reach this folder, so it is checked separately for leftovers.
    EXPECT_TRUE(fs::is_empty(readOnly));
  }
}

// Every error text names the file and takes no more than the file and the reason.
TEST(TreatmentOperation, ErrorTextsTakeTheFileAndTheReason)
{
  const char* keys[] = {"TreatmentOperation_error_createCopy", "TreatmentOperation_error_writeCopy",
                        "TreatmentOperation_error_destinationIsSource", "TreatmentOperation_error_noMemory",
                        "TreatmentOperation_error_start", "TreatmentOperation_error_unexpected"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const std::string text = QORLocalizedFormat(key, "/some/file.au", "the reason");
    EXPECT_NE(text.find("/some/file.au"), std::string::npos);
    // A "{}" still present would mean that the text has a place that neither the file nor the
    // reason fills.
    EXPECT_EQ(text.find("{}"), std::string::npos);
  }
}

}  // namespace
}  // namespace auscult
