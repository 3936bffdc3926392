/*
 * Turns the command line's words into one CommandLine value, or into an error text when they do
 * not fit. The first word picks the command: policy goes to a small parser of its own, while
 * repair and check share one loop with the call that names no command. That loop takes files and
 * options in whatever order they come, and an option foreign to the chosen command ends as
 * unknown. What depends on the whole line, such as a missing file or output, is tested after the
 * loop. Nothing here opens a file or looks at the disk.
 */
#include "cli/CommandLine.h"

#include <charconv>
#include <fmt/format.h>

namespace auscult {
namespace {

// More threads than this only queue for the disk.
constexpr unsigned long kMostJobs = 256;

// TEXT must be a decimal number from end to end and above zero. An empty text, a sign, a leading
// space or a value too large for the type gives nullopt.
std::optional<unsigned long> positiveNumber(const std::string& text)
{
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The test on the end pointer refuses trailing text: "4x" parses as 4 but stops at the x, so it
  // is no number here.
  if (error != std::errc() || end != text.data() + text.size() || value == 0)
    return std::nullopt;
  return value;
}

// `policy --fields` or `policy --from FILE`.
std::optional<CommandLine> parsePolicyCommand(const std::vector<std::string>& args, std::string& error)
{
  CommandLine command;
  command.action = CommandLine::Action::Policy;
  // The sizes count the word "policy" itself, so each form must stand alone: "policy --fields
  // extra" matches none of them and is refused.
  if (args.size() == 2 && args[1] == "--fields") {
    command.policyFields = true;
    return command;
  }
  if (args.size() == 3 && args[1] == "--from" && !args[2].empty()) {
    command.policyFrom = args[2];
    return command;
  }
  if (args.size() == 2 && (args[1] == "-h" || args[1] == "--help")) {
    command.action = CommandLine::Action::Help;
    return command;
  }
  error = "policy takes --fields or --from FILE";
  return std::nullopt;
}

}  // namespace

const char* CommandLine::usage()
{
  // Adjacent literals join into one string, so each line must carry its own \n.
  return "usage: auscult-cli [--json] [--no-trials] [--deep] FILE...\n"
         "       auscult-cli repair FILE --output OUT [--treatment N] [--add-md5] [--deep] [--json]\n"
         "                                [--remove-partials]\n"
         "       auscult-cli repair FILE --dry-run [--json]\n"
         "       auscult-cli salvage FILE (--guess | --output OUT [--like REF | --as ENC:CH:RATE]\n"
         "                         [--offset N]) [--no-siblings] [--json]\n"
         "       auscult-cli check [-j N] [--json] [--csv FILE] [--all] [--any-name]\n"
         "                         [--repair-to DIR] [--no-trials] [--deep] [--files-from LIST]\n"
         "                         [--shard K/N] [--resume REPORT.jsonl] [--policy FILE]... PATH...\n"
         "       auscult-cli policy --fields | --from FILE\n"
         "\n"
         "Diagnoses audio files (WAV, Wave64, AIFF, AIFF-C, AU, CAF) and prints their chart.\n"
         "repair writes the repaired copy of FILE to OUT and prints the copy's chart: with the\n"
         "plan that reaches a clean copy keeping the most audio, or with treatment N alone\n"
         "(1-based, as numbered in the chart). --dry-run prints the trials and the plan and\n"
         "writes nothing. FILE is only ever read. The hidden partial files that an interrupted repair\n"
         "to OUT left beside it are named on standard error; --remove-partials removes them first.\n"
         "check walks each folder PATH (hidden files and folders only with --all) and diagnoses its\n"
         "audio files, named .wav .bwf .w64 .aif .aiff .aifc .au .snd .caf or, with --any-name,\n"
         "recognised by their first bytes, on N threads (default: one a core). It prints one line a\n"
         "file (--json: its JSON chart) in the walk's order, writes a CSV report with --csv, and with\n"
         "--repair-to writes the repaired copy of each repairable file under DIR at the same\n"
         "relative path. --files-from reads more paths from LIST (\"-\": standard input), one a line\n"
         "or NUL-separated. --shard K/N checks only the K-th of N disjoint shares of the files.\n"
         "--resume appends the JSON charts to REPORT.jsonl, passing over the files it holds\n"
         "unchanged.\n"
         "salvage reads a recording whose header is gone: --guess lists the likeliest readings of its\n"
         "bytes (encoding, channels, offset, confidence); --output writes a copy with the format of a\n"
         "healthy recording beside it (or REF), else as the likeliest reading (or ENC:CH:RATE).\n"
         "--deep reads the audio itself as well: its MD5 fingerprint, the MD5 chunk checked against\n"
         "it, lost sectors inside sound and float samples that are not numbers. --add-md5 gives the\n"
         "copy of a WAVE file an MD5 chunk of its audio.\n"
         "--policy judges each file by the rules of a policy file (TOML) besides its diagnosis.\n"
         "policy --fields lists the fields rules can test; policy --from FILE writes a policy that\n"
         "FILE passes, to start one from.\n"
         "\n"
         "Exit status: 0 clean, 1 repairable or flawed, 2 broken or not diagnosed, 64 usage error,\n"
         "65 the report to resume is not one, 66 a path names no file, 73 the report could not be written, 74 the repair failed.\n";
}

// Whenever nullopt comes back, ERROR holds the reason; on success ERROR is left as it was. The
// command word counts only as the very first argument, so a file called check is reached as
// "./check" or after "--".
std::optional<CommandLine> CommandLine::parse(const std::vector<std::string>& args, std::string& error)
{
  CommandLine command;
  size_t i = 0;
  if (!args.empty() && args[0] == "policy")
    return parsePolicyCommand(args, error);
  if (!args.empty() && args[0] == "repair") {
    command.action = Action::Repair;
    i = 1;
  } else if (!args.empty() && args[0] == "check") {
    command.action = Action::Check;
    i = 1;
  }
  const bool check = command.action == Action::Check;
  bool onlyFiles = false;
  for (; i < args.size(); ++i) {
    // The reference stays on the option even after ++i has moved on to its value, so the messages
    // further down can still name the option.
    const std::string& arg = args[i];
    // A lone "-" counts as a file, not as an option. After "--" everything does, even "--help" or
    // a second "--".
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      command.files.emplace_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--json") {
      command.json = true;
    } else if (arg == "--no-trials" && (command.action == Action::Diagnose || check)) {
      command.trials = false;
    } else if (arg == "--deep") {
      command.deep = true;
    } else if (arg == "--remove-partials" && command.action == Action::Repair) {
      command.removePartials = true;
    } else if (arg == "--add-md5" && command.action == Action::Repair) {
      command.addMD5 = true;
    } else if (check && (arg == "--all" || arg == "--any-name")) {
      (arg == "--all" ? command.includeHidden : command.anyName) = true;
    } else if (check && (arg == "--files-from" || arg == "--shard" || arg == "--resume" || arg == "--policy")) {
      // The next word is taken as the value even when it begins with a dash, which lets
      // "--files-from -" through; only a missing or empty one is refused.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      const std::string& value = args[++i];
      if (arg == "--files-from") {
        command.filesFrom = value;
      } else if (arg == "--policy") {
        // Each --policy adds to the list, whereas a repeated --files-from or --resume replaces the
        // earlier value.
        command.policies.emplace_back(value);
      } else if (arg == "--resume") {
        command.resume = value;
      } else if (!(command.shard = Shard::parse(value))) {
        error = "--shard takes K/N, the K-th of N shares (1 ≤ K ≤ N), not \"" + value + "\"";
        return std::nullopt;
      }
    } else if (check && (arg == "-j" || arg == "--jobs" || arg == "--csv" || arg == "--repair-to" ||
                         (arg.starts_with("-j") && arg.size() > 2))) {
      // "-j4" carries its value within the word, so i stays put; "-j 4" takes the next word and
      // steps over it. "--jobs" begins with two dashes and is never read as joined.
      const bool joined = arg.starts_with("-j") && arg.size() > 2;  // -j4
      if (!joined && i + 1 >= args.size()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      const std::string value = joined ? arg.substr(2) : args[++i];
      // An empty value for -j passes this test and is refused below as not being a number.
      if ((arg == "--csv" || arg == "--repair-to") && value.empty()) {
        error = arg + " needs a path";
        return std::nullopt;
      }
      if (arg == "--csv") {
        command.csv = value;
      } else if (arg == "--repair-to") {
        command.repairTo = value;
      } else if (const std::optional<unsigned long> jobs = positiveNumber(value); jobs && *jobs <= kMostJobs) {
        // The limit was tested before the cast, so the narrower type loses nothing: 256 passes,
        // 257 is an error.
        command.jobs = static_cast<unsigned>(*jobs);
      } else {
        error = fmt::format("-j takes a number from 1 to {}, not \"{}\"", kMostJobs, value);
        return std::nullopt;
      }
    } else if (arg == "--dry-run" && command.action == Action::Repair) {
      command.dryRun = true;
    } else if (arg == "-h" || arg == "--help") {
      // Returns at once, so "repair --help" needs no file. The words are read left to right,
      // though, and an error before this one wins.
      command.action = Action::Help;
      return command;
    } else if (arg == "--version") {
      command.action = Action::Version;
      return command;
    } else if (command.action == Action::Repair && (arg == "--treatment" || arg == "--output")) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      const std::string& value = args[++i];
      if (arg == "--output") {
        // An empty OUT is not refused here but by the test after the loop, unless --dry-run is
        // given.
        command.output = value;
      } else if (!(command.treatment = positiveNumber(value))) {
        error = "--treatment takes a number from 1 on, not \"" + value + "\"";
        return std::nullopt;
      }
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  // Only check can set filesFrom, so a list alone is enough for check and the other commands need
  // a file.
  if (command.files.empty() && command.filesFrom.empty()) {
    error = check ? "no file or folder given" : "no file given";
    return std::nullopt;
  }
  if (command.action == Action::Repair) {
    // No file at all was caught above, so this refuses two or more.
    if (command.files.size() != 1) {
      error = "repair takes exactly one file";
      return std::nullopt;
    }
    if (command.output.empty() && !command.dryRun) {
      error = "repair needs --output OUT (or --dry-run)";
      return std::nullopt;
    }
  }
  return command;
}

}  // namespace auscult
