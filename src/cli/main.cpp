/*
 * Entry point of the command line tool: it picks the command, runs it and returns its exit status.
 * The salvage command has its own parser and is told apart first; the rest go through
 * CommandLine::parse and a switch on the action. Plain diagnosis runs here, admitting the files
 * one after another into a single Clinic and printing each chart. Repair and salvage get
 * printRepairedChart as a callback, so their copies are charted by the same printChart.
 */
#include "cli/ChartJson.h"
#include "cli/ChartText.h"
#include "cli/CheckCommand.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleWindow.h"
#include "cli/PolicyCommand.h"
#include "cli/RepairCommand.h"
#include "cli/SalvageCommand.h"
#include "clinic/Clinic.h"
#include "platform/FileURL.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <fmt/format.h>

using namespace auscult;

namespace {

// A verdict not named here, a new one included, counts as broken rather than passing for clean.
ExitStatus statusOf(const std::string& verdict)
{
  if (verdict == "done")
    return ExitClean;
  if (verdict == "repairable" || verdict == "flawed")
    return ExitRepairable;
  return ExitBroken;
}

// Prints the chart of the clinic's last admission, whose file has SIZE
// bytes and was last changed at MODIFIED; returns its status.
ExitStatus printChart(const Clinic& clinic, bool json, uint64_t size, std::optional<int64_t> modified,
                      const std::optional<std::string>& sourceAudioMD5 = std::nullopt)
{
  if (json) {
    std::string text = chartJsonText(clinic, size, modified, sourceAudioMD5);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else {
    fmt::print("{}", chartText(clinic, size));
    // The second fingerprint comes from the deep check and is left empty when none was made. In
    // JSON the source's fingerprint goes into the chart itself.
    if (sourceAudioMD5)
      fmt::print("{}", fingerprintsText(*sourceAudioMD5, clinic.deepCheck() ? clinic.deepCheck()->audioMD5Text() : ""));
  }
  return statusOf(verdictOf(clinic.chart()));
}

// Size and date are read from the clinic's current patient when the chart is printed, so they
// describe the file now admitted, not the one the command started from.
ExitStatus printRepairedChart(const Clinic& clinic, bool json, const std::optional<std::string>& sourceAudioMD5)
{
  uint64_t size = 0;
  FileURL::getSizeOfFile(clinic.patientURL(), size);
  return printChart(clinic, json, size, nanosecondsSinceEpoch(FileURL::modificationDate(clinic.patientURL())),
                    sourceAudioMD5);
}

// FILE made absolute against the working folder, which is asked for once
// rather than once a file. An empty name stays empty: it names no file.
class AbsolutePaths {
public:
  std::filesystem::path operator()(const std::filesystem::path& file)
  {
    if (file.empty() || file.is_absolute())
      return file;
    // Asked for at the first relative name only; a run with absolute names never needs it. With
    // /audio as working folder, "a.wav" becomes /audio/a.wav.
    if (!workingFolder_)
      workingFolder_ = std::filesystem::current_path();
    return *workingFolder_ / file;
  }

private:
  std::optional<std::filesystem::path> workingFolder_;
};

// Returns the highest status met, which relies on worse outcomes having larger numbers: a broken
// file (2) and a missing one (66) give 66.
int diagnoseFiles(const CommandLine& command)
{
  ConsoleWindow window;
  Clinic clinic(window);
  clinic.setTrialsEnabled(command.trials);
  AbsolutePaths absolutePath;
  int worst = ExitClean;
  bool first = true;
  for (const auto& file : command.files) {
    const std::filesystem::path absolute = absolutePath(file);
    clinic.admitPatient(absolute);
    // Taken right after each admission, so that an alert is reported with its own file. The loop
    // then goes on with the next one.
    if (std::optional<std::string> alert = window.takeAlert()) {
      fmt::print(stderr, "auscult-cli: {}\n", *alert);
      worst = std::max<int>(worst, ExitNoInput);
      continue;
    }
    // Must come before printChart, which reads the result of the deep check from the clinic.
    if (command.deep)
      clinic.checkAudio();
    if (!command.json && !first)
      fmt::print("\n");
    first = false;
    // The admission has just taken the size for the particulars.
    worst = std::max<int>(worst, printChart(clinic, command.json, window.particulars().size,
                                              nanosecondsSinceEpoch(window.particulars().modificationDate)));
    // Each chart is out before the next file is begun, which may take long.
    std::fflush(stdout);
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv)
{
  // A write beyond the file-size limit should fail with EFBIG and be
  // reported, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);

  std::string error;
  // Tested before CommandLine::parse, since salvage has options of its own; the arguments handed
  // on start after the word "salvage".
  if (argc > 1 && std::string_view(argv[1]) == "salvage") {
    const std::optional<SalvageCommandLine> salvage =
        SalvageCommandLine::parse(std::vector<std::string>(argv + 2, argv + argc), error);
    if (!salvage) {
      fmt::print(stderr, "auscult-cli: {}\n{}", error, CommandLine::usage());
      return ExitUsage;
    }
    return runSalvage(*salvage, printRepairedChart);
  }
  const std::optional<CommandLine> command =
      CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!command) {
    fmt::print(stderr, "auscult-cli: {}\n{}", error, CommandLine::usage());
    return ExitUsage;
  }
  switch (command->action) {
  case CommandLine::Action::Help:
    fmt::print("{}", CommandLine::usage());
    return ExitClean;
  case CommandLine::Action::Version:
    fmt::print("auscult-cli {}\n", AUSCULT_VERSION);
    return ExitClean;
  case CommandLine::Action::Repair:
    return runRepair(*command, printRepairedChart);
  case CommandLine::Action::Check:
    return runCheck(*command);
  case CommandLine::Action::Policy:
    return runPolicy(*command);
  case CommandLine::Action::Diagnose:
    break;
  }
  return diagnoseFiles(*command);
}
