/*
 * Runs the command-line program through runCli and checks its exit status, output and error text.
 * Where a single JSON chart is expected, onlyObject parses it and the test compares its fields;
 * the plain text chart is searched for fragments instead. Input files go into a TemporaryFolder
 * local to the test, so the tests share no files and can run in any order. The statuses expected
 * are 0 for help, 2 for a failed diagnosis, 64 for a usage error and 66 for a path that is no
 * file.
 */
#include "support/Bytes.h"
#include "support/CliRun.h"
#include "support/MarkupChunkFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace auscult::test {
namespace {

using nlohmann::json;

json onlyObject(const ProcessResult& result)
{
  // EXPECT, because ASSERT needs a function returning void. Parsing therefore still runs after a
  // wrong count, and json::parse throws on empty output or a second object.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
  return json::parse(result.out);
}

TEST(Cli, ATinyFileFailsWithItsLength)
{
  TemporaryFolder folder;
  const auto file = folder.write("tiny.wav", {1, 2, 3});
  const ProcessResult result = runCli({"--json", file.string()});
  EXPECT_EQ(result.status, 2);
  const json chart = onlyObject(result);
  EXPECT_EQ(chart["verdict"], "failed");
  EXPECT_EQ(chart["doctor"], nullptr);
  EXPECT_EQ(chart["size"], 3);
  EXPECT_EQ(chart["file"], file.string());
  // Has to stop the test here: on a const json, indexing past the end of an array is undefined.
  ASSERT_EQ(chart["entries"].size(), 2u);
  EXPECT_EQ(chart["entries"][0]["titleKey"], "Clinic_startingDiagnosis");
  EXPECT_EQ(chart["entries"][0]["level"], 2);
  EXPECT_EQ(chart["entries"][0]["kind"], "entry");
  EXPECT_EQ(chart["entries"][1]["titleKey"], "Clinic_error_notEnoughData_title");
  EXPECT_EQ(chart["entries"][1]["kind"], "error");
  EXPECT_EQ(chart["entries"][1]["level"], 4);
  EXPECT_NE(chart["entries"][1]["description"].get<std::string>().find('3'), std::string::npos);
  EXPECT_EQ(chart["treatments"], json::array());
}

TEST(Cli, ATextFileIsUnidentified)
{
  TemporaryFolder folder;
  const auto file = folder.write("notes.txt", Bytes().text("Shopping list: tape, cables, batteries\n"));
  const ProcessResult result = runCli({"--json", file.string()});
  EXPECT_EQ(result.status, 2);
  const json chart = onlyObject(result);
  EXPECT_EQ(chart["verdict"], "failed");
  ASSERT_EQ(chart["entries"].size(), 2u);
  EXPECT_EQ(chart["entries"][1]["titleKey"], "Clinic_unidentified_title");
  EXPECT_EQ(chart["entries"][1]["descriptionKey"], "Clinic_unidentified_description");
}

TEST(Cli, APathThatNamesNoFileExits66)
{
  TemporaryFolder folder;
  // The folder exists but is a directory, so existence alone must not count as a file.
  for (const std::string& path : {folder.path().string(), (folder / "missing.wav").string()}) {
    SCOPED_TRACE(path);
    const ProcessResult result = runCli({"--json", path});
    EXPECT_EQ(result.status, 66);
    EXPECT_TRUE(result.out.empty());
    EXPECT_NE(result.err.find("is not a file"), std::string::npos) << result.err;
  }
}

TEST(Cli, PrintsOneJsonObjectPerFileAndTheWorstStatus)
{
  TemporaryFolder folder;
  const auto tiny = folder.write("tiny", {1});
  const auto text = folder.write("text", Bytes().text("hello world"));
  // The missing path stands in the middle: two lines of output show that the run goes on after it,
  // and 66 that the last file does not decide the status.
  const ProcessResult result = runCli({"--json", tiny.string(), (folder / "gone").string(), text.string()});
  EXPECT_EQ(result.status, 66);
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2);
}

TEST(Cli, TextChartShowsRowsWithTheirMarks)
{
  TemporaryFolder folder;
  const auto file = folder.write("tiny.aif", {1, 2});
  const ProcessResult result = runCli({file.string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.out.find("-- Starting diagnosis"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("!! Not enough data"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("only 2 bytes"), std::string::npos) << result.out;
}

// The chunk rows read as the window's list shows them: the code as the file
// holds it, whether or not it looks like a character reference.
TEST(Cli, ChunkRowTitlesArePlainTextInTheTextChartAndTheJSON)
{
  TemporaryFolder folder;
  const auto file = folder.write("markup.wav", waveWithMarkupChunks());
  const ProcessResult text = runCli({file.string()});
  const json chart = onlyObject(runCli({"--json", file.string()}));
  for (const MarkupChunk& chunk : kMarkupChunks) {
    SCOPED_TRACE(chunk.id);
    // Mark of a plain row, a blank, the indentation of a chunk row, the title.
    EXPECT_NE(text.out.find("\n       " + std::string(chunk.title) + "\n"), std::string::npos) << text.out;
    // Rows without a code yield an empty string here instead of throwing, so the search passes
    // over them.
    const auto entry = std::find_if(chart["entries"].begin(), chart["entries"].end(),
                                    [&](const json& row) { return row.value("code", "") == chunk.id; });
    ASSERT_NE(entry, chart["entries"].end());
    EXPECT_EQ((*entry)["title"], chunk.title);
  }
}

TEST(Cli, UsageErrorsExit64)
{
  // Treatments count from 1, which makes 0 as wrong as a word. The test never creates x.wav, so 64
  // instead of 66 shows that arguments are judged before the path.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", "x"},
      {"repair", "x.wav"},
      {"repair", "x.wav", "--treatment", "0", "--output", "y.wav"},
      {"repair", "x.wav", "--treatment", "one", "--output", "y.wav"},
      {"repair", "x.wav", "--treatment"},
  };
  for (const auto& args : cases) {
    const ProcessResult result = runCli(args);
    EXPECT_EQ(result.status, 64) << ::testing::PrintToString(args);
    EXPECT_NE(result.err.find("usage:"), std::string::npos);
  }
  EXPECT_EQ(runCli({"--help"}).status, 0);
}

}  // namespace
}  // namespace auscult::test
