#pragma once

// auscult-cli run as a black box, the one way the command-line and efficacy
// tests run it: a diagnosis as its JSON chart, a repair as the result of the
// run, and what a clean file looks like from the outside. Needs AUSCULT_CLI,
// the program's path, defined by the test target.

#include "support/AudioTools.h"
#include "support/ExpectedTreatment.h"
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace auscult::test {

// auscult-cli with ARGS; BEFORE_EXEC runs in the child, for example to set a
// resource limit.
inline ProcessResult runCli(const std::vector<std::string>& args, const std::function<void()>& beforeExec = {})
{
  return runProcess(AUSCULT_CLI, args, beforeExec);
}

// FILE's chart, as `auscult-cli --json FILE` prints it.
inline nlohmann::json diagnose(const std::filesystem::path& file)
{
  return nlohmann::json::parse(runCli({"--json", file.string()}).out);
}

// How a repair prints the copy's chart.
enum class ChartOutput { json, text };

// `auscult-cli repair SOURCE --treatment TREATMENT --output OUTPUT`: the exit
// status (0 a clean copy, 1 a copy still repairable, 74 no copy), the chart
// of the copy and the errors.
inline ProcessResult repair(const std::filesystem::path& source, int treatment, const std::filesystem::path& output,
                            ChartOutput chart = ChartOutput::json, const std::function<void()>& beforeExec = {})
{
  std::vector<std::string> args = {"repair", source.string(), "--treatment", std::to_string(treatment), "--output",
                                   output.string()};
  if (chart == ChartOutput::json)
    args.push_back("--json");
  return runCli(args, beforeExec);
}

// The 1-based number, as `repair --treatment` takes it, of the first of
// CHART's treatments whose FIELD ("nameKey", "descriptionKey", "rewrite")
// is VALUE; 0 when there is none.
inline int treatmentNumber(const nlohmann::json& chart, const std::string& field, const nlohmann::json& value)
{
  for (size_t i = 0; i < chart["treatments"].size(); ++i) {
    if (chart["treatments"][i][field] == value)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

// The title keys of CHART's error rows, in order.
inline std::vector<std::string> findings(const nlohmann::json& chart)
{
  std::vector<std::string> keys;
  for (const nlohmann::json& entry : chart["entries"]) {
    if (entry["kind"] == "error" && entry["titleKey"].is_string())
      keys.push_back(entry["titleKey"]);
  }
  return keys;
}

// CHART is DOCTOR's and finds nothing: verdict done, no treatment, no error
// row, no error note and no flagged field.
inline void expectCleanChart(const nlohmann::json& chart, const std::string& doctor)
{
  EXPECT_EQ(chart["doctor"], doctor);
  EXPECT_EQ(chart["verdict"], "done") << chart.dump();
  EXPECT_EQ(chart["treatments"], nlohmann::json::array());
  for (const nlohmann::json& entry : chart["entries"]) {
    SCOPED_TRACE(entry.dump());
    EXPECT_NE(entry["kind"], "error");
    EXPECT_EQ(entry["errors"], nlohmann::json::array());
    for (const nlohmann::json& field : entry["fields"])
      EXPECT_EQ(field["error"], false) << field["nameKey"];
  }
}

// FILE diagnoses clean by DOCTOR, with exit status 0. The chart, for what a
// test checks besides.
inline nlohmann::json expectDiagnosedClean(const std::filesystem::path& file, const std::string& doctor)
{
  const ProcessResult result = runCli({"--json", file.string()});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  const nlohmann::json chart = nlohmann::json::parse(result.out);
  expectCleanChart(chart, doctor);
  return chart;
}

// FILE diagnoses clean by DOCTOR and libsndfile, an independent reader, reads
// it: what a repaired copy must be. (Some writers' sound files, such as ALAC
// in CAF, are beyond libsndfile: their tests ask the doctor alone.)
inline nlohmann::json expectClean(const std::filesystem::path& file, const std::string& doctor)
{
  const nlohmann::json chart = expectDiagnosedClean(file, doctor);
  EXPECT_TRUE(readWithLibsndfile(file)) << "libsndfile cannot open " << file;
  return chart;
}

// The patches of a treatment in the JSON, in list order.
inline std::vector<Patch> patchesOf(const nlohmann::json& treatment)
{
  std::vector<Patch> patches;
  for (const nlohmann::json& patch : treatment["patches"])
    patches.push_back({patch["position"].get<uint64_t>(), bytesOfHex(patch["data"].get<std::string>())});
  return patches;
}

inline void expectTreatment(const nlohmann::json& treatment, const ExpectedTreatment& expected)
{
  SCOPED_TRACE(treatment.dump());
  EXPECT_EQ(treatment["nameKey"], nameKeyOf(expected));
  EXPECT_EQ(treatment["descriptionKey"], expected.descriptionKey);
  // The prognosis comes from the treatment's trial; the tests that apply a
  // treatment check that a good one's copy is clean and whole.
  EXPECT_EQ(treatment["fileLength"], expected.fileLength);
  EXPECT_EQ(treatment["rewrite"], expected.rewrite);
  EXPECT_EQ(patchesOf(treatment), expected.patches);
}

// CHART proposes exactly EXPECTED, in order.
inline void expectTreatments(const nlohmann::json& chart, const std::vector<ExpectedTreatment>& expected)
{
  ASSERT_EQ(chart["treatments"].size(), expected.size()) << chart["treatments"].dump();
  for (size_t i = 0; i < expected.size(); ++i)
    expectTreatment(chart["treatments"][i], expected[i]);
}

}  // namespace auscult::test
