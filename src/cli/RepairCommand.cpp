#include "cli/RepairCommand.h"

#include "cli/ConsoleWindow.h"
#include "clinic/ChecksumAddition.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fmt/format.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <variant>

namespace auscult {
namespace {

using namespace std::chrono_literals;

// How often the progress bar is redrawn while a repair runs.
constexpr auto kProgressInterval = 100ms;
constexpr int kProgressBarWidth = 30;

// Wakes the command when the repair ends, so that waiting between two
// redraws of the bar never outlasts the repair.
class RepairWatch : public ClinicRepairObserver {
public:
  void repairDidEnd() override
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    ended_.notify_all();
  }

  // Waits at most INTERVAL; true once the repair has ended.
  bool waitFor(std::chrono::milliseconds interval)
  {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, interval, [this] { return finished_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool finished_ = false;
};

std::string progressLine(float progress)
{
  const float fraction = std::clamp(progress, 0.0f, 1.0f);
  const int filled = static_cast<int>(fraction * kProgressBarWidth);
  return fmt::format("\rRepairing [{}{}] {:3}%", std::string(filled, '#'),
                     std::string(kProgressBarWidth - filled, ' '), static_cast<int>(fraction * 100));
}

// Waits for the repair to end. On a terminal a bar on stderr follows its
// progress once it has run for a moment; a short repair shows none.
void waitForRepair(const ClinicRepair& repair, RepairWatch& watch)
{
  if (::isatty(STDERR_FILENO) != 1)
    return;
  size_t drawn = 0;
  while (!watch.waitFor(kProgressInterval)) {
    const std::string line = progressLine(repair.progress());
    fmt::print(stderr, "{}", line);
    std::fflush(stderr);
    drawn = line.size();
  }
  if (drawn > 0)
    fmt::print(stderr, "\r{}\r", std::string(drawn, ' '));
}

// Repairs the patient with TREATMENT (called WHAT in messages) into OUTPUT;
// the clinic then admits the copy. The exit status when no copy was written,
// its reason on stderr.
std::optional<ExitStatus> repairInto(Clinic& clinic, const std::shared_ptr<Treatment>& treatment,
                                     const std::string& what, const std::filesystem::path& output,
                                     RepairWatch& watch, bool addition = false)
{
  const ClinicRepair::Start start =
      addition ? clinic.repair().startAddition(treatment, output, watch) : clinic.repair().start(treatment, output, watch);
  switch (start) {
  case ClinicRepair::Start::started:
    break;
  case ClinicRepair::Start::changesNothing:
    fmt::print(stderr, "auscult-cli: {} changes nothing, so no copy was written\n", what);
    return ExitRepairFailed;
  case ClinicRepair::Start::refused:
    fmt::print(stderr, "auscult-cli: {} could not be started\n", what);
    return ExitRepairFailed;
  }
  waitForRepair(clinic.repair(), watch);
  if (const std::optional<QORError> error = clinic.repair().finish()) {
    fmt::print(stderr, "auscult-cli: {}\n", error->localizedDescription());
    return ExitRepairFailed;
  }
  return std::nullopt;
}

std::string treatmentCount(size_t count)
{
  if (count == 0)
    return "no treatment";
  return count == 1 ? "1 treatment" : fmt::format("{} treatments", count);
}

// The repair TREATMENT (null: none) makes, with an MD5 chunk added: the
// treatment that writes it, or the exit status when there is none to write.
std::variant<std::shared_ptr<Treatment>, ExitStatus> checksumAdded(const Clinic& clinic,
                                                                  const std::shared_ptr<Treatment>& treatment)
{
  const std::filesystem::path& source = clinic.patientURL();
  QORError error;
  const std::unique_ptr<QORFileReader> patient = QORFileReader::open(source, &error);
  if (!patient) {
    fmt::print(stderr, "auscult-cli: {}\n", error.localizedDescription());
    return ExitRepairFailed;
  }
  const ChecksumAddition addition = ChecksumAddition::of(*patient, clinic.audioFacts(), treatment);
  switch (addition.outcome()) {
  case ChecksumAddition::Outcome::planned:
    return addition.treatment();
  case ChecksumAddition::Outcome::alreadyStored:
    if (treatment)
      return treatment;  // the copy keeps the chunk
    fmt::print(stderr, "auscult-cli: “{}” holds an MD5 chunk that matches its audio already, so no copy was written\n",
               source.string());
    return ExitRepairFailed;
  case ChecksumAddition::Outcome::notWAVE:
    fmt::print(stderr, "auscult-cli: --add-md5 adds a WAVE chunk; “{}” is a {} file\n", source.string(),
               clinic.doctorName().empty() ? "unknown" : clinic.doctorName());
    return ExitUsage;
  case ChecksumAddition::Outcome::storedChecksumDiffers:
    fmt::print(stderr, "auscult-cli: the MD5 chunk of “{}” does not match its audio: the audio has changed since "
                       "its checksum was stored. That checksum is the evidence and is not replaced; no copy was "
                       "written\n", source.string());
    return ExitRepairFailed;
  case ChecksumAddition::Outcome::cannotPlan:
    break;
  }
  fmt::print(stderr, "auscult-cli: no MD5 chunk can be added to the copy of “{}”, so no copy was written\n",
             source.string());
  return ExitRepairFailed;
}

// The hidden files interrupted repairs to OUTPUT left beside it: named on
// stderr, or with REMOVE removed and named so. Never removed silently, and
// never in the way of the repair: a file that cannot be removed is reported.
void handlePartialFiles(const std::filesystem::path& output, bool remove)
{
  const std::vector<std::filesystem::path> left = ClinicRepair::partialFilesLeft(output);
  if (left.empty())
    return;
  if (!remove) {
    fmt::print(stderr, "auscult-cli: an interrupted repair to “{}” left {} partial file{} (--remove-partials "
                       "removes {}):\n",
               output.string(), left.size(), left.size() == 1 ? "" : "s", left.size() == 1 ? "it" : "them");
    for (const std::filesystem::path& file : left)
      fmt::print(stderr, "  {}\n", file.string());
    return;
  }
  const PartialCopyFiles::Removal removal = ClinicRepair::removePartialFiles(left);
  for (const std::filesystem::path& file : removal.removed)
    fmt::print(stderr, "auscult-cli: removed the partial file {}\n", file.string());
  for (const std::string& failure : removal.failures)
    fmt::print(stderr, "auscult-cli: could not remove the partial file {}\n", failure);
}

}  // namespace

std::optional<ExitStatus> writeRepairedCopy(Clinic& clinic, const std::shared_ptr<Treatment>& treatment,
                                            const std::string& what, const std::filesystem::path& output)
{
  // The repair has ended when repairInto returns, so the watch may go then.
  RepairWatch watch;
  return repairInto(clinic, treatment, what, output, watch);
}

int runRepair(const CommandLine& command, const RepairChartPrinter& printChart)
{
  RepairWatch watch;  // before the clinic: it outlives the repair that reports to it
  ConsoleWindow window;
  Clinic clinic(window);
  const std::filesystem::path source = std::filesystem::absolute(command.files.front());
  clinic.admitPatient(source);
  if (std::optional<std::string> alert = window.takeAlert()) {
    fmt::print(stderr, "auscult-cli: {}\n", *alert);
    return ExitNoInput;
  }

  std::optional<std::string> sourceAudioMD5;
  if (command.deep) {
    clinic.checkAudio();
    sourceAudioMD5 = clinic.deepCheck() ? clinic.deepCheck()->audioMD5Text() : std::string();
  }
  if (command.dryRun)
    return printChart(clinic, command.json, std::nullopt);
  handlePartialFiles(std::filesystem::absolute(command.output), command.removePartials);

  std::shared_ptr<Treatment> treatment = clinic.repairPlan();
  std::string what = "the repair plan";
  if (command.treatment) {
    const size_t offered = clinic.treatments().size();
    const unsigned long number = *command.treatment;
    if (number > offered) {
      fmt::print(stderr, "auscult-cli: there is no treatment {}: the chart of “{}” offers {}\n", number,
                 source.string(), treatmentCount(offered));
      return ExitUsage;
    }
    treatment = clinic.treatments()[number - 1];
    what = fmt::format("treatment {}", number);
  } else if (!treatment && command.addMD5) {
    what = "the checksum";  // no repair: the file as it is, with the chunk
  } else if (!treatment) {
    fmt::print(stderr, "auscult-cli: no repair of “{}” reaches a clean copy (the chart offers {}), so no copy was "
                       "written; choose one with --treatment N\n",
               source.string(), treatmentCount(clinic.treatments().size()));
    return ExitRepairFailed;
  }
  bool addition = false;
  if (command.addMD5) {
    auto added = checksumAdded(clinic, treatment);
    if (const ExitStatus* status = std::get_if<ExitStatus>(&added))
      return *status;
    addition = std::get<std::shared_ptr<Treatment>>(added) != treatment;
    treatment = std::get<std::shared_ptr<Treatment>>(added);
  }
  if (std::optional<ExitStatus> failed =
          repairInto(clinic, treatment, what, std::filesystem::absolute(command.output), watch, addition))
    return *failed;
  if (std::optional<std::string> alert = window.takeAlert()) {
    fmt::print(stderr, "auscult-cli: {}\n", *alert);
    return ExitNoInput;
  }
  if (command.deep)
    clinic.checkAudio();
  return printChart(clinic, command.json, sourceAudioMD5);
}

}  // namespace auscult
