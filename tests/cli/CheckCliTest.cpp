// `auscult-cli check` over real folders on disk: the walk (nested folders,
// hidden names, links back up the tree, names and first bytes), the order
// and the exit status, the CSV report's columns, repaired copies under
// another folder, and a folder of things that are no audio file at all.
#include "support/AIFFFile.h"
#include "support/AUFile.h"
#include "support/Bytes.h"
#include "support/CliRun.h"
#include "support/FolderFixtures.h"
#include "support/HostileFiles.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Every run is stopped after a minute: a run that hangs fails rather than
// holding up the suite.
ProcessResult check(std::vector<std::string> args, const std::function<void()>& beforeExec = {})
{
  args.insert(args.begin(), "check");
  return runCli(args, [beforeExec] {
    ::alarm(60);
    if (beforeExec)
      beforeExec();
  });
}

std::vector<json> jsonLines(const std::string& out)
{
  std::vector<json> charts;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    charts.push_back(json::parse(line));
  return charts;
}

// The "file" of each chart, relative to FOLDER.
std::vector<std::string> filesOf(const std::vector<json>& charts, const fs::path& folder)
{
  std::vector<std::string> files;
  for (const json& chart : charts)
    files.push_back(fs::path(chart["file"].get<std::string>()).lexically_relative(folder).string());
  return files;
}

// Rows of a CSV text: quoted fields with doubled quotes and line breaks, CR LF ends.
std::vector<std::vector<std::string>> csvRows(const std::string& text)
{
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        rows.back().back() += text[++i];
      else if (c == '"')
        quoted = false;
      else
        rows.back().back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.emplace_back(1);
      ++i;
    } else {
      rows.back().back() += c;
    }
  }
  if (rows.back() == std::vector<std::string>(1))
    rows.pop_back();
  return rows;
}

const std::vector<std::string> kColumns = {
    "path",       "size",           "doctor",         "verdict", "findings", "first_finding_key",
    "first_finding_title", "treatments", "best_treatment", "best_prognosis", "format", "channels",
    "sample_rate", "bits",          "frames",         "duration",       "audio_md5"};

// The report's rows by path, each as column name to value; every row has every column.
std::map<std::string, std::map<std::string, std::string>> csvByPath(const fs::path& report)
{
  std::ifstream in(report, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto rows = csvRows(text);
  EXPECT_FALSE(rows.empty());
  if (rows.empty())
    return {};
  EXPECT_EQ(rows.front(), kColumns);
  std::map<std::string, std::map<std::string, std::string>> byPath;
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].size(), kColumns.size()) << text;
    for (size_t column = 0; column < kColumns.size() && column < rows[i].size(); ++column)
      byPath[rows[i][0]][kColumns[column]] = rows[i][column];
  }
  return byPath;
}

// A card after a long shoot: nested folders, a hidden folder and file, a
// file that is no audio, names in upper case, a link back up the tree and a
// second way into a folder.
class NestedCard : public ::testing::Test {
protected:
  void SetUp() override
  {
    writeFile(folder / "b/take2.aif", cleanAIFF());
    writeFile(folder / "a/take1.wav", cleanWave());
    writeFile(folder / "a/deeper/take3.au", repairableAU());
    writeFile(folder / "a/deeper/NOTES.TXT", {'h', 'i'});
    writeFile(folder / "c/TAKE4.WAV", cleanWave());
    writeFile(folder / ".trash/old.wav", cleanWave());
    writeFile(folder / "a/.take5.wav", cleanWave());
    fs::create_directory_symlink("..", folder / "a/deeper/up");
    fs::create_directory_symlink("a", folder / "z-also-a");
  }

  TemporaryFolder folder;
};

TEST_F(NestedCard, ReportsEveryAudioFileOnceInSortedOrderWithTheWorstStatus)
{
  const std::vector<std::string> expected = {"a/deeper/take3.au", "a/take1.wav", "b/take2.aif", "c/TAKE4.WAV"};
  std::vector<std::string> firstOutput;
  for (const char* jobs : {"1", "2", "8"}) {
    SCOPED_TRACE(jobs);
    const ProcessResult result = check({"--json", "-j", jobs, folder.path().string()});
    EXPECT_EQ(result.status, 1) << result.err;  // the AU is repairable
    const std::vector<json> charts = jsonLines(result.out);
    EXPECT_EQ(filesOf(charts, folder.path()), expected);
    // The chart of each file is the one a diagnosis of that file alone prints.
    for (const json& chart : charts)
      EXPECT_EQ(chart, diagnose(chart["file"].get<std::string>()));
    EXPECT_NE(result.err.find("4 files checked"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("3 done, 1 repairable"), std::string::npos) << result.err;
    if (firstOutput.empty())
      firstOutput = {result.out};
    EXPECT_EQ(result.out, firstOutput.front());
  }
}

// The progress line goes to a terminal only: through a pipe standard error
// holds the summary alone; on a terminal (script(1) gives the run one) the
// line is drawn and wiped before the summary.
TEST_F(NestedCard, TheProgressLineIsDrawnOnlyOnATerminal)
{
  const ProcessResult piped = check({"-j", "1", folder.path().string()});
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.rfind("auscult-cli: 4 files checked", 0), 0u) << piped.err;

  const std::string command = std::string(AUSCULT_CLI) + " check -j 1 '" + folder.path().string() + "' >/dev/null";
  const ProcessResult onTerminal = runProcess("/usr/bin/script", {"-qec", command, "/dev/null"});
  ASSERT_EQ(onTerminal.status, 1) << onTerminal.out << onTerminal.err;
  const std::string& screen = onTerminal.out;
  const size_t line = screen.find(" of ");
  ASSERT_NE(line, std::string::npos) << screen;
  EXPECT_EQ(screen.rfind('\r', line), 0u) << screen;  // drawn at the start of the line
  const size_t summary = screen.find("auscult-cli: 4 files checked");
  ASSERT_NE(summary, std::string::npos) << screen;
  EXPECT_EQ(screen.substr(summary - 1, 1), "\r") << screen;  // wiped first, back at the start
}

TEST_F(NestedCard, HiddenNamesAreWalkedWithAll)
{
  const ProcessResult result = check({"--json", "--all", folder.path().string()});
  EXPECT_EQ(filesOf(jsonLines(result.out), folder.path()),
            (std::vector<std::string>{".trash/old.wav", "a/.take5.wav", "a/deeper/take3.au", "a/take1.wav",
                                      "b/take2.aif", "c/TAKE4.WAV"}));
}

TEST_F(NestedCard, TextPrintsOneLineAFileWithItsVerdict)
{
  const ProcessResult result = check({"-j", "2", (folder / "a").string(), (folder / "c/TAKE4.WAV").string()});
  EXPECT_EQ(result.status, 1);
  std::istringstream lines(result.out);
  std::vector<std::pair<std::string, std::string>> verdicts;  // verdict, path
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string verdict, path;
    words >> verdict >> path;
    verdicts.emplace_back(verdict, fs::path(path).lexically_relative(folder.path()).string());
  }
  EXPECT_EQ(verdicts, (std::vector<std::pair<std::string, std::string>>{
                          {"repairable", "a/deeper/take3.au"}, {"done", "a/take1.wav"}, {"done", "c/TAKE4.WAV"}}));
}

TEST(CheckChoice, ByNameOrByFirstBytes)
{
  TemporaryFolder folder;
  writeFile(folder / "take.dat", cleanWave());                          // audio under another name
  writeFile(folder / "readme.wav", ByteList(64, 'x'));                  // named as audio, holds text
  writeFile(folder / "short.wav", {'R', 'I'});                          // too short to tell: kept by name
  writeFile(folder / "take.Aiff", cleanAIFF());
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{}, {"readme.wav", "short.wav", "take.Aiff"}},
      {{"--any-name"}, {"short.wav", "take.Aiff", "take.dat"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back("--json");
    args.push_back(folder.path().string());
    EXPECT_EQ(filesOf(jsonLines(check(args).out), folder.path()), c.files) << testing::PrintToString(c.options);
  }
}

TEST(CheckReport, CSVHasTheSameColumnsForEveryKindOfFile)
{
  TemporaryFolder folder;
  writeFile(folder / "clean.wav", cleanWave());
  writeFile(folder / "short data, \"quoted\".au", repairableAU());
  writeFile(folder / "text.wav", ByteList(64, 'x'));
  writeFile(folder / "empty.aif", {});
  ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
  const fs::path report = folder / "report.csv";

  const ProcessResult result = check({"--csv", report.string(), folder.path().string()});
  EXPECT_EQ(result.status, 2) << result.err;
  auto rows = csvByPath(report);
  ASSERT_EQ(rows.size(), 5u);

  const auto& clean = rows[(folder / "clean.wav").string()];
  const std::map<std::string, std::string> expectedClean = {
      {"path", (folder / "clean.wav").string()},
      {"size", "444"},
      {"doctor", "WAVE"},
      {"verdict", "done"},
      {"findings", "0"},
      {"first_finding_key", ""},
      {"first_finding_title", ""},
      {"treatments", "0"},
      {"best_treatment", ""},
      {"best_prognosis", ""},
      {"format", "WAVE 0x0001"},
      {"channels", "2"},
      {"sample_rate", "44100"},
      {"bits", "16"},
      {"frames", "100"},
      {"duration", "0.002268"},
      {"audio_md5", ""},  // read only with --deep
  };
  EXPECT_EQ(clean, expectedClean);

  const json auChart = diagnose(folder / "short data, \"quoted\".au");
  const auto& au = rows[(folder / "short data, \"quoted\".au").string()];
  EXPECT_EQ(au.at("verdict"), "repairable");
  EXPECT_EQ(au.at("doctor"), auChart["doctor"]);
  EXPECT_EQ(au.at("findings"), std::to_string(findings(auChart).size()));
  EXPECT_EQ(au.at("first_finding_key"), findings(auChart).front());
  EXPECT_EQ(au.at("treatments"), std::to_string(auChart["treatments"].size()));
  EXPECT_EQ(au.at("best_treatment"), auChart["repair"]["name"]);
  EXPECT_EQ(au.at("best_prognosis"), "good");
  EXPECT_EQ(au.at("format"), "AU 3");
  EXPECT_EQ(au.at("sample_rate"), "8000");

  // Files the clinic could not diagnose keep every column, the ones they lack empty.
  struct Undiagnosed {
    const char* name;
    const char* verdict;
    const char* findingKey;
  };
  for (const Undiagnosed& u : {Undiagnosed{"text.wav", "failed", "Clinic_unidentified_title"},
                               Undiagnosed{"empty.aif", "failed", "Clinic_error_notEnoughData_title"},
                               Undiagnosed{"pipe.wav", "skipped", ""}}) {
    SCOPED_TRACE(u.name);
    const auto& row = rows[(folder / u.name).string()];
    EXPECT_EQ(row.at("verdict"), u.verdict);
    EXPECT_EQ(row.at("doctor"), "");
    EXPECT_EQ(row.at("first_finding_key"), u.findingKey);
    EXPECT_EQ(row.at("format"), "");
    EXPECT_EQ(row.at("duration"), "");
  }
  EXPECT_NE(rows[(folder / "pipe.wav").string()].at("first_finding_title").find("FIFO"), std::string::npos);
}

// A folder of what should never stop or hang a run: a 6 GB sparse file, a
// named pipe no one writes to, a link to itself, a file the system will not
// open and an empty file, each named as audio.
TEST(CheckHostileFolder, EveryFileGetsItsOwnStatusAndTheRunEnds)
{
  TemporaryFolder folder;
  writeSparse(folder, "huge.wav", cleanWave(), 6 * kGigabyte);
  ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
  fs::create_symlink("loop.wav", folder / "loop.wav");
  fs::create_directory_symlink(".", folder / "again");
  writeFile(folder / "locked.wav", cleanWave());
  writeFile(folder / "empty.wav", {});
  writeFile(folder / "take.wav", cleanWave());
  const fs::path report = folder / "report.csv";
  const std::string locked = (folder / "locked.wav").string();

  const ProcessResult result = check({"-j", "2", "--csv", report.string(), folder.path().string()}, [&] {
    ::setenv("LD_PRELOAD", AUSCULT_FAILING_SYSCALLS, 1);
    ::setenv("AUSCULT_UNREADABLE", locked.c_str(), 1);
  });
  ASSERT_EQ(result.status, 2) << result.out << result.err;

  struct Expected {
    const char* name;
    const char* verdict;
    const char* reason;  // in the first finding's title or the reason it was skipped
  };
  const Expected expected[] = {
      {"empty.wav", "failed", ""},
      {"huge.wav", "repairable", "past 4 GiB"},
      {"locked.wav", "failed", ""},
      {"loop.wav", "skipped", "symbolic links"},
      {"pipe.wav", "skipped", "FIFO"},
      {"take.wav", "done", ""},
  };
  auto rows = csvByPath(report);
  EXPECT_EQ(rows.size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const auto& row = rows[(folder / e.name).string()];
    EXPECT_EQ(row.at("verdict"), e.verdict);
    EXPECT_NE(row.at("first_finding_title").find(e.reason), std::string::npos) << row.at("first_finding_title");
  }
  EXPECT_EQ(rows[locked].at("first_finding_key"), "Clinic_error_openFile_title");
  EXPECT_EQ(rows[(folder / "huge.wav").string()].at("size"), std::to_string(6 * kGigabyte));
}

TEST(CheckRepair, WritesTheRepairedCopiesUnderAnotherFolderAndLeavesTheSourcesAlone)
{
  TemporaryFolder folder;
  const fs::path card = folder / "card";
  writeFile(card / "day1/take1.au", repairableAU());
  writeFile(card / "day1/take2.wav", cleanWave());
  writeFile(card / "day2/take3.au", repairableAU());
  writeFile(card / "day2/text.wav", ByteList(64, 'x'));
  const fs::path copies = folder / "copies";

  const ProcessResult result = check({"--repair-to", copies.string(), card.string()});
  EXPECT_EQ(result.status, 2) << result.err;  // the unrecognised file
  for (const char* name : {"day1/take1.au", "day2/take3.au"}) {
    SCOPED_TRACE(name);
    expectClean(copies / name, "AU");
    EXPECT_EQ(TemporaryFolder::read(card / name), repairableAU());
  }
  EXPECT_FALSE(fs::exists(copies / "day1/take2.wav"));
  EXPECT_FALSE(fs::exists(copies / "day2/text.wav"));
  EXPECT_NE(result.err.find("2 repaired copies written, 0 failed"), std::string::npos) << result.err;

  // A copies folder inside the card is never walked, so a second run finds the same files.
  const fs::path inside = card / "repaired";
  const ProcessResult again = check({"--json", "--repair-to", inside.string(), card.string()});
  EXPECT_EQ(filesOf(jsonLines(again.out), card),
            (std::vector<std::string>{"day1/take1.au", "day1/take2.wav", "day2/take3.au", "day2/text.wav"}));
  expectClean(inside / "day1/take1.au", "AU");
}

TEST(CheckRepair, AFailedRepairIsReportedAndTheRunGoesOn)
{
  TemporaryFolder folder;
  const fs::path card = folder / "card";
  writeFile(card / "a/take1.au", repairableAU());
  writeFile(card / "b/take2.au", repairableAU());
  const fs::path copies = folder / "copies";
  fs::create_directories(copies / "a");
  const std::string failing = (copies / "a").string();

  const ProcessResult result = check({"-j", "1", "--repair-to", copies.string(), card.string()}, [&] {
    ::setenv("LD_PRELOAD", AUSCULT_FAILING_SYSCALLS, 1);
    ::setenv("AUSCULT_FAIL_STEP", "rename", 1);
    ::setenv("AUSCULT_FAIL_FOLDER", failing.c_str(), 1);
  });
  EXPECT_EQ(result.status, 74) << result.err;
  EXPECT_NE(result.err.find("no repaired copy of “" + (card / "a/take1.au").string()), std::string::npos)
      << result.err;
  EXPECT_TRUE(fs::is_empty(copies / "a"));
  expectClean(copies / "b/take2.au", "AU");
}

TEST(CheckRepair, TwoFilesOfOneRelativePathNeverOverwriteEachOthersCopy)
{
  TemporaryFolder folder;
  writeFile(folder / "card1/take.au", repairableAU());
  writeFile(folder / "card2/take.au", AUFile().dataSize(398).sampleRate(16000).channels(1).sound(patternedAudio(400)));
  const fs::path copies = folder / "copies";

  // One worker, so the first in walk order is the first repaired.
  const ProcessResult result =
      check({"-j", "1", "--repair-to", copies.string(), (folder / "card1").string(), (folder / "card2").string()});
  EXPECT_EQ(result.status, 74) << result.err;
  EXPECT_NE(result.err.find("no repaired copy of “" + (folder / "card2/take.au").string()), std::string::npos)
      << result.err;
  // The copy is the first folder's file, at 8000 Hz, repaired.
  expectClean(copies / "take.au", "AU");
  const ByteList copy = TemporaryFolder::read(copies / "take.au");
  ASSERT_GE(copy.size(), 20u);
  EXPECT_EQ(ByteList(copy.begin() + 16, copy.begin() + 20), (ByteList{0x00, 0x00, 0x1F, 0x40}));
}

// An archive of a few cards: clean files in nested folders, one repairable,
// one that is no audio at all.
class Archive : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (int card = 1; card <= 3; ++card) {
      for (int take = 1; take <= 4; ++take) {
        const std::string name = "card" + std::to_string(card) + "/take" + std::to_string(take);
        writeFile(folder / "archive" / (name + ".wav"), cleanWave());
        writeFile(folder / "archive" / (name + ".aif"), cleanAIFF());
      }
    }
    writeFile(folder / "archive/card2/short.au", repairableAU());
    writeFile(folder / "archive/card3/readme.wav", ByteList(64, 'x'));
    // Names the report must escape, and one that is not UTF-8.
    writeFile(folder / "archive/card3/take \"6\" \\ café.wav", cleanWave());
    writeFile(folder / "archive/card3/take\xFF" "7.wav", cleanWave());
  }

  fs::path archive() const { return folder / "archive"; }

  // The lines of a JSON Lines text (a report, or a run's output), sorted.
  static std::vector<std::string> sortedLines(const std::string& text)
  {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  static std::string readText(const fs::path& file)
  {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  TemporaryFolder folder;
};

TEST_F(Archive, EachChartGivesTheFilesModificationTimeInNanoseconds)
{
  const fs::path take = archive() / "card1/take1.wav";
  const timespec times[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, take.c_str(), times, 0), 0);
  const json chart = jsonLines(check({"--json", take.string()}).out).at(0);
  EXPECT_EQ(chart["mtime"], 1'700'000'000'123'456'789);
  EXPECT_EQ(chart["size"], fs::file_size(take));
  EXPECT_EQ(diagnose(take)["mtime"], 1'700'000'000'123'456'789);
}

// The same files given on the command line, in a list of lines, in a list
// of NUL-separated paths and through a pipe give the same charts.
TEST_F(Archive, FilesFromReadsAListOrAPipe)
{
  const std::vector<std::string> names = {"card2/short.au", "card1/take1.wav", "card3/take4.aif"};
  std::string lines, nulSeparated, relativeLines;
  for (const std::string& name : names) {
    lines += (archive() / name).string() + "\n";
    nulSeparated += (archive() / name).string() + '\0';
    relativeLines += "archive/" + name + "\n";
  }
  std::ofstream(folder / "list.txt", std::ios::binary) << lines;
  std::ofstream(folder / "list.nul", std::ios::binary) << nulSeparated;
  std::ofstream(folder / "relative.txt", std::ios::binary) << relativeLines;

  std::vector<std::string> given = {"--json"};
  for (const std::string& name : names)
    given.push_back((archive() / name).string());
  const ProcessResult expected = check(given);
  ASSERT_EQ(expected.status, 1) << expected.err;
  ASSERT_EQ(jsonLines(expected.out).size(), names.size());

  const std::string cli = AUSCULT_CLI;
  const std::string here = folder.path().string();
  struct Case {
    const char* name;
    std::string command;
  };
  const Case cases[] = {
      {"a list of lines", "'" + cli + "' check --json --files-from '" + here + "/list.txt'"},
      {"NUL-separated", "'" + cli + "' check --json --files-from '" + here + "/list.nul'"},
      {"paths relative to the working folder", "cd '" + here + "' && '" + cli + "' check --json --files-from relative.txt"},
      {"a pipe", "cat '" + here + "/list.nul' | '" + cli + "' check --json --files-from -"},
      {"find's output", "cd '" + here + "/archive' && find . -name '*.au' -print0 | '" + cli +
                            "' check --json --files-from - | grep -c short.au"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = runProcess("/bin/sh", {"-c", c.command});
    if (std::string(c.name) == "find's output") {
      EXPECT_EQ(result.out, "1\n") << result.err;
      continue;
    }
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, expected.out);
  }
}

// Three shares cover every file exactly once, whichever path reaches the
// archive: a file's share follows its path below the folder given.
TEST_F(Archive, ShardsCoverEveryFileExactlyOnce)
{
  const ProcessResult whole = check({"--json", archive().string()});
  ASSERT_EQ(whole.status, 2) << whole.err;  // readme.wav cannot be diagnosed
  fs::create_directory_symlink(archive(), folder / "mounted-elsewhere");

  std::string shares;
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    const std::string shard = std::to_string(k) + "/3";
    const ProcessResult share = check({"--json", "--shard", shard, archive().string()});
    EXPECT_LT(share.out.size(), whole.out.size());
    shares += share.out;
    const ProcessResult elsewhere = check({"--json", "--shard", shard, (folder / "mounted-elsewhere").string()});
    EXPECT_EQ(filesOf(jsonLines(elsewhere.out), folder / "mounted-elsewhere"),
              filesOf(jsonLines(share.out), archive()));
  }
  EXPECT_EQ(sortedLines(shares), sortedLines(whole.out));
}

// A run killed half-way and resumed writes the report one run would have,
// in another order; a file changed since is checked again and keeps one line.
TEST_F(Archive, AResumedRunEqualsAnUninterruptedOne)
{
  const fs::path uninterrupted = folder / "uninterrupted.jsonl";
  const ProcessResult once = check({"--resume", uninterrupted.string(), archive().string()});
  EXPECT_EQ(once.status, 2) << once.err;
  const std::string expected = readText(uninterrupted);
  EXPECT_EQ(sortedLines(expected), sortedLines(check({"--json", archive().string()}).out));

  // What a killed run leaves: some whole lines, then half of the next one.
  const std::vector<std::string> lines = sortedLines(expected);
  ASSERT_GT(lines.size(), 10u);
  const fs::path resumed = folder / "resumed.jsonl";
  std::string interrupted;
  for (size_t i = 0; i < 10; ++i)
    interrupted += lines[i] + "\n";
  interrupted += lines[10].substr(0, lines[10].size() / 2);
  std::ofstream(resumed, std::ios::binary) << interrupted;

  const ProcessResult rest = check({"--resume", resumed.string(), archive().string()});
  EXPECT_EQ(rest.status, 2) << rest.err;
  EXPECT_NE(rest.err.find("10 passed over"), std::string::npos) << rest.err;
  EXPECT_EQ(sortedLines(readText(resumed)), sortedLines(expected));

  // Nothing left to do: nothing checked, nothing appended, the same status.
  const ProcessResult again = check({"--resume", resumed.string(), archive().string()});
  EXPECT_EQ(again.status, 2) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(sortedLines(readText(resumed)), sortedLines(expected));

  // A file changed since its line was written is checked again and keeps one line.
  const fs::path changed = archive() / "card1/take2.wav";
  writeFile(changed, cleanAIFF());
  const ProcessResult afterChange = check({"--resume", resumed.string(), archive().string()});
  EXPECT_NE(afterChange.out.find("card1/take2.wav"), std::string::npos) << afterChange.out;
  const std::vector<json> charts = jsonLines(readText(resumed));
  EXPECT_EQ(charts.size(), lines.size());
  EXPECT_EQ(std::count_if(charts.begin(), charts.end(),
                          [&](const json& chart) { return chart["file"] == changed.string(); }),
            1);
  for (const json& chart : charts) {
    if (chart["file"] == changed.string()) {
      EXPECT_EQ(chart["doctor"], "AIFF");
    }
  }
}

// The exit status is the worst of the lines the report held and the new
// ones; a report that holds something other than charts is refused.
TEST_F(Archive, AResumedRunsStatusIsTheWorstOfOldAndNewLines)
{
  const fs::path card = archive() / "card1";
  const fs::path report = folder / "report.jsonl";
  const std::string repairableLine = check({"--json", (archive() / "card2/short.au").string()}).out;
  std::ofstream(report, std::ios::binary) << repairableLine;
  EXPECT_EQ(check({"--resume", report.string(), card.string()}).status, 1);
  EXPECT_EQ(jsonLines(readText(report)).size(), 9u);

  const fs::path cleanReport = folder / "clean.jsonl";
  EXPECT_EQ(check({"--resume", cleanReport.string(), card.string()}).status, 0);

  const fs::path notAReport = folder / "notes.jsonl";
  std::ofstream(notAReport, std::ios::binary) << "shopping list\n" << repairableLine;
  const ProcessResult refused = check({"--resume", notAReport.string(), card.string()});
  EXPECT_EQ(refused.status, 65) << refused.err;
  EXPECT_EQ(readText(notAReport), "shopping list\n" + repairableLine);  // left as it was
}

// Two shares run side by side by GNU parallel, merged, equal one run.
TEST_F(Archive, TwoLocalSharesRunByParallelMergeIntoOneRunsReport)
{
  if (runProcess("/bin/sh", {"-c", "command -v parallel"}).status != 0)
    GTEST_SKIP() << "GNU parallel is not installed";
  const fs::path work = folder / "shares";
  const fs::path merged = folder / "merged.jsonl";
  const std::string script = std::string(AUSCULT_SOURCE_DIR) + "/scripts/check-shards.sh";
  const std::string command = "AUSCULT_CLI='" + std::string(AUSCULT_CLI) + "' bash '" + script + "' -n 2 -j 1 -w '" +
                              work.string() + "' -o '" + merged.string() + "' '" + archive().string() + "'";
  const ProcessResult result = runProcess("/bin/sh", {"-c", command});
  EXPECT_EQ(result.status, 2) << result.out << result.err;  // as one run's
  const std::string single = check({"--json", archive().string()}).out;
  EXPECT_EQ(sortedLines(readText(merged)), sortedLines(single));
  std::vector<std::string> files = filesOf(jsonLines(readText(merged)), archive());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(std::adjacent_find(files.begin(), files.end()), files.end()) << "a file reported twice";
  EXPECT_FALSE(readText(work / "share-1.jsonl").empty());
  EXPECT_FALSE(readText(work / "share-2.jsonl").empty());
}

TEST(CheckUsage, MistakesAreUsageErrorsAndMissingPathsNoInput)
{
  TemporaryFolder folder;
  writeFile(folder / "take.wav", cleanWave());
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const std::string here = folder.path().string();
  const Case cases[] = {
      {{}, 64},
      {{"-j", "0", here}, 64},
      {{"-j", "many", here}, 64},
      {{"-j"}, 64},
      {{here, "--csv"}, 64},
      {{"--treatment", "1", here}, 64},
      {{"--repair-to", here, here}, 64},
      {{(folder / "missing.wav").string(), here}, 66},
      {{"--shard", "0/2", here}, 64},
      {{"--shard", "3/2", here}, 64},
      {{"--shard", "half", here}, 64},
      {{"--files-from"}, 64},
      {{"--resume", "", here}, 64},
      {{"--files-from", (folder / "missing.txt").string()}, 66},
      {{"--resume", (folder / "no-such-folder/report.jsonl").string(), here}, 73},
      {{"--shard", "2/2", here}, 0},
      {{"-j4", here}, 0},
      {{"--jobs", "3", "--no-trials", here}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = check(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
  }
}

}  // namespace
}  // namespace auscult::test
