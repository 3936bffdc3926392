#include "cli/CheckCommand.h"

#include "cli/ChartJson.h"
#include "clinic/BatchRepair.h"
#include "clinic/CSVReport.h"
#include "clinic/Clinic.h"
#include "clinic/ExaminationBatch.h"
#include "cli/PolicyCommand.h"
#include "cli/ResumedReport.h"
#include "platform/PathList.h"
#include "platform/FolderWalk.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace auscult {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// TEXT with every control byte shown as \xHH: a file name never moves the
// cursor or changes the terminal.
std::string printable(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      out += fmt::format("\\x{:02X}", byte);
    else
      out += c;
  }
  return out;
}

ExitStatus statusOf(const FileCheck& check)
{
  if (!check.skipped.empty())
    return check.given ? ExitNoInput : ExitBroken;
  if (check.verdict == "done")
    return ExitClean;
  if (check.verdict == "repairable" || check.verdict == "flawed")
    return ExitRepairable;
  return ExitBroken;
}

// One line a file: the verdict, the path and what is most worth knowing.
std::string lineOf(const FileCheck& check)
{
  std::string line = fmt::format("{:<10}  {}", check.verdict, printable(check.path.string()));
  if (!check.skipped.empty())
    line += fmt::format("  ({})", printable(check.skipped));
  else if (!check.firstFindingTitle.empty())
    line += fmt::format("  {}", printable(check.firstFindingTitle));
  if (!check.repairedCopy.empty())
    line += fmt::format("\n{:<10}  -> {}", "", printable(check.repairedCopy));
  line += '\n';
  // The rules the file did not pass, one a line under it.
  for (size_t start = 0; start < check.policyNotes.size();) {
    const size_t end = check.policyNotes.find('\n', start);
    line += fmt::format("{:<10}  {}\n", "", printable(check.policyNotes.substr(start, end - start)));
    start = end == std::string::npos ? check.policyNotes.size() : end + 1;
  }
  return line;
}

// Files by verdict and by doctor, and the time since the run began.
class CheckTally {
public:
  void count(const FileCheck& check)
  {
    ++files_;
    ++byVerdict_[check.verdict];
    if (check.skipped.empty())
      ++byDoctor_[check.doctor.empty() ? "none" : check.doctor];
    copies_ += check.repairedCopy.empty() ? 0 : 1;
    failedRepairs_ += check.repairFailure.empty() ? 0 : 1;
  }

  size_t files() const { return files_; }
  bool repairFailed() const { return failedRepairs_ > 0; }

  std::string summary(bool repairing) const
  {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string text = fmt::format("{} {} checked in {:.2f} s", files_, files_ == 1 ? "file" : "files", seconds);
    text += listed(byVerdict_, {"done", "flawed", "repairable", "broken", "failed", "skipped"});
    if (!byDoctor_.empty()) {
      text += "; by doctor:";
      for (const auto& [doctor, count] : byDoctor_)
        text += fmt::format(" {} {}", doctor, count);
    }
    if (repairing)
      text += fmt::format("; {} repaired {} written, {} failed", copies_, copies_ == 1 ? "copy" : "copies",
                          failedRepairs_);
    return text;
  }

private:
  static std::string listed(const std::map<std::string, size_t>& counts, std::initializer_list<std::string> order)
  {
    std::string text;
    for (const std::string& verdict : order) {
      if (const auto found = counts.find(verdict); found != counts.end())
        text += fmt::format("{} {} {}", text.empty() ? ":" : ",", found->second, verdict);
    }
    return text;
  }

  Clock::time_point start_ = Clock::now();
  size_t files_ = 0;
  std::map<std::string, size_t> byVerdict_;
  std::map<std::string, size_t> byDoctor_;
  size_t copies_ = 0;
  size_t failedRepairs_ = 0;
};

// Files done of files found and the folder being walked, on one line of
// stderr redrawn in place at most ten times a second; only on a terminal.
// Where the results go to the same terminal the line is wiped before each
// one and drawn again after it.
class ProgressLine {
public:
  ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1), sharesTerminal_(shown_ && ::isatty(STDOUT_FILENO) == 1) {}
  ~ProgressLine() { wipe(); }

  // Before a result is printed.
  void makeRoom()
  {
    if (sharesTerminal_)
      wipe();
  }

  void update(size_t done, size_t found, const fs::path& folder)
  {
    if (!shown_ || (width_ > 0 && Clock::now() - drawnAt_ < 100ms))
      return;
    drawnAt_ = Clock::now();
    std::string place = printable(folder.string());
    constexpr size_t kRoomForFolder = 50;
    if (place.size() > kRoomForFolder)
      place = "..." + place.substr(place.size() - kRoomForFolder + 3);
    const std::string line = fmt::format("{} of {} files  {}", done, found, place);
    fmt::print(stderr, "\r{}{}", line, std::string(width_ > line.size() ? width_ - line.size() : 0, ' '));
    std::fflush(stderr);
    width_ = line.size();
  }

  void wipe()
  {
    if (width_ == 0)
      return;
    fmt::print(stderr, "\r{}\r", std::string(width_, ' '));
    std::fflush(stderr);
    width_ = 0;
  }

private:
  bool shown_;
  bool sharesTerminal_;
  size_t width_ = 0;
  Clock::time_point drawnAt_{};
};

// PATH made absolute against the working folder, which is asked for once
// rather than once a path.
class AbsolutePaths {
public:
  fs::path operator()(const fs::path& path)
  {
    if (path.empty())
      return path;
    if (!workingFolder_) {
      std::error_code ignored;
      workingFolder_ = fs::current_path(ignored);
    }
    fs::path full = path.is_absolute() ? path : *workingFolder_ / path;
    // "card/." names card; ".." is left alone, as it means the link's parent below a link.
    while (full.filename() == "." && full.has_parent_path() && full.parent_path() != full)
      full = full.parent_path();
    return full;
  }

private:
  std::optional<fs::path> workingFolder_;
};

// The paths to walk: those given on the command line, then those of the
// list, read as the walk asks for them.
class CheckRoots {
public:
  CheckRoots(const std::vector<fs::path>& given, std::FILE* list) : given_(given)
  {
    if (list != nullptr)
      list_.emplace(list);
  }

  std::optional<FolderRoot> next()
  {
    if (nextGiven_ < given_.size()) {
      const fs::path& path = given_[nextGiven_++];
      return FolderRoot{absolute_(path), path};
    }
    if (!list_)
      return std::nullopt;
    std::optional<fs::path> path = list_->next();
    if (!path)
      return std::nullopt;
    return FolderRoot{absolute_(*path), std::move(*path)};
  }

  bool listFailed() const { return list_ && list_->failed(); }

private:
  const std::vector<fs::path>& given_;
  size_t nextGiven_ = 0;
  std::optional<PathList> list_;
  AbsolutePaths absolute_;
};

// The key a file's share is chosen by: its path below the folder given, or
// as given (on the command line or in a list) when it was given itself, so
// that runs on machines that reach the files by other paths agree.
std::string shareKey(const FolderEntry& entry)
{
  return entry.given ? entry.asGiven.native() : entry.relative.native();
}

// The list of paths --files-from names, open; standard input for "-".
class PathListFile {
public:
  explicit PathListFile(const fs::path& name)
  {
    if (name.empty())
      return;
    file_ = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  }
  ~PathListFile()
  {
    if (file_ != nullptr && file_ != stdin)
      std::fclose(file_);
  }
  PathListFile(const PathListFile&) = delete;
  PathListFile& operator=(const PathListFile&) = delete;

  std::FILE* get() const { return file_; }

private:
  std::FILE* file_ = nullptr;
};

}  // namespace

int runCheck(const CommandLine& command)
{
  // A malformed policy is refused before any file is read.
  std::optional<PolicySet> policies;
  if (!command.policies.empty() && !(policies = loadPolicies(command.policies)))
    return ExitUsage;

  PathListFile list(command.filesFrom);
  if (!command.filesFrom.empty() && list.get() == nullptr) {
    fmt::print(stderr, "auscult-cli: cannot read the list “{}”: {}\n", printable(command.filesFrom.string()),
               std::strerror(errno));
    return ExitNoInput;
  }
  CheckRoots checkRoots(command.files, list.get());
  FolderWalk walk([&checkRoots] { return checkRoots.next(); }, command.includeHidden);
  std::vector<fs::path> roots;  // those given on the command line
  AbsolutePaths absolutePath;
  for (const fs::path& path : command.files)
    roots.push_back(absolutePath(path));

  std::optional<BatchRepair> repairs;
  if (!command.repairTo.empty()) {
    repairs.emplace(command.repairTo);
    std::string reason;
    switch (repairs->prepare(roots, &reason)) {
    case BatchRepair::Readiness::ready: break;
    case BatchRepair::Readiness::cannotCreateFolder:
      fmt::print(stderr, "auscult-cli: cannot create the folder “{}”: {}\n", printable(repairs->folder().string()),
                 reason);
      return ExitCannotCreate;
    case BatchRepair::Readiness::folderIsChecked:
      fmt::print(stderr, "auscult-cli: --repair-to must name a folder other than the one checked\n");
      return ExitUsage;
    }
    repairs->excludeFrom(walk);
  }

  std::ofstream csvFile;
  std::optional<CSVReport> csv;
  if (!command.csv.empty()) {
    csvFile.open(command.csv, std::ios::binary | std::ios::trunc);
    if (!csvFile) {
      fmt::print(stderr, "auscult-cli: cannot create the report “{}”\n", printable(command.csv.string()));
      return ExitCannotCreate;
    }
    csv.emplace(csvFile, policies.has_value());
  }

  ResumedReport::Failure failure;
  std::optional<ResumedReport> report =
      command.resume.empty() ? std::nullopt : ResumedReport::open(command.resume, failure);
  if (!command.resume.empty() && !report) {
    fmt::print(stderr, "auscult-cli: {}\n", printable(failure.reason));
    return failure.notAReport ? ExitDataError : ExitCannotCreate;
  }

  ExaminationBatch batch(AudioFileChoice(command.anyName ? AudioFileChoice::By::firstBytes : AudioFileChoice::By::name),
                         command.jobs);
  batch.setTrialsEnabled(command.trials);
  size_t passedOver = 0;  // files the report holds already
  if (command.shard || report) {
    batch.setSelection([&](const FolderEntry& entry) {
      if (command.shard && !command.shard->holds(shareKey(entry)))
        return false;
      if (report && report->holds(entry)) {
        ++passedOver;
        return false;
      }
      return true;
    });
  }
  batch.setDeepCheckEnabled(command.deep);
  const bool json = command.json;
  const bool charts = json || report;
  batch.setInspection([&](Clinic& clinic, FileCheck& check) {
    std::optional<std::vector<PolicyVerdict>> verdicts;
    if (policies) {
      verdicts = policies->judge(clinic, check.size);
      PolicySet::record(*verdicts, check);
    }
    if (charts) {
      check.chart = chartJsonText(clinic, check.size, check.modified, std::nullopt, verdicts ? &*verdicts : nullptr);
      check.chart += '\n';
    }
    if (repairs)
      repairs->repair(clinic, check);
  });

  CheckTally tally;
  ProgressLine progress;
  int worst = ExitClean;
  batch.run(walk, [&](FileCheck& check) {
    progress.makeRoom();
    if (json) {
      if (!check.skipped.empty())
        fmt::print(stderr, "auscult-cli: “{}” skipped: {}\n", printable(check.path.string()), printable(check.skipped));
      std::fwrite(check.chart.data(), 1, check.chart.size(), stdout);
      if (!check.repairedCopy.empty())
        fmt::print(stderr, "auscult-cli: repaired copy of “{}”: {}\n", printable(check.path.string()),
                   printable(check.repairedCopy));
    } else {
      const std::string line = lineOf(check);
      std::fwrite(line.data(), 1, line.size(), stdout);
    }
    if (!check.repairFailure.empty())
      fmt::print(stderr, "auscult-cli: no repaired copy of “{}”: {}\n", printable(check.path.string()),
                 printable(check.repairFailure));
    if (report && check.skipped.empty())
      report->append(check.chart);
    if (csv)
      csv->write(check);
    tally.count(check);
    worst = std::max<int>(worst, statusOf(check));
    if (check.policyResult == "fail")
      worst = std::max<int>(worst, ExitRepairable);
    progress.update(tally.files(), batch.found(), walk.currentFolder());
  }, [&report] {
    // Whatever is printed goes out before the run waits for the next file.
    std::fflush(stdout);
    if (report)
      report->flush();
  });
  std::fflush(stdout);
  progress.wipe();

  std::string summary = tally.summary(repairs.has_value());
  if (report)
    summary += fmt::format("; {} passed over, in the report already", passedOver);
  fmt::print(stderr, "auscult-cli: {}\n", summary);
  if (checkRoots.listFailed()) {
    fmt::print(stderr, "auscult-cli: the list “{}” could not be read to its end\n",
               printable(command.filesFrom.string()));
    worst = std::max<int>(worst, ExitNoInput);
  }
  if (report) {
    worst = std::max(worst, report->worstKeptStatus());
    if (std::string error; !report->close(error)) {
      fmt::print(stderr, "auscult-cli: {}\n", printable(error));
      worst = std::max<int>(worst, ExitCannotCreate);
    }
  }
  if (csv) {
    csvFile.close();
    if (!csvFile) {
      fmt::print(stderr, "auscult-cli: the report “{}” could not be written\n", printable(command.csv.string()));
      worst = std::max<int>(worst, ExitCannotCreate);
    }
  }
  if (tally.repairFailed())
    worst = std::max<int>(worst, ExitRepairFailed);
  return worst;
}

}  // namespace auscult
