#include "cli/CommandLine.h"

#include <charconv>

namespace auscult {
namespace {

std::optional<unsigned long> positiveNumber(const std::string& text)
{
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0)
    return std::nullopt;
  return value;
}

}  // namespace

const char* CommandLine::usage()
{
  return "usage: auscult-cli [--json] [--no-trials] FILE...\n"
         "       auscult-cli repair FILE --output OUT [--treatment N] [--json]\n"
         "       auscult-cli repair FILE --dry-run [--json]\n"
         "\n"
         "Diagnoses audio files (WAV, Wave64, AIFF, AIFF-C, AU, CAF) and prints their chart.\n"
         "repair writes the repaired copy of FILE to OUT and prints the copy's chart: with the\n"
         "plan that reaches a clean copy keeping the most audio, or with treatment N alone\n"
         "(1-based, as numbered in the chart). --dry-run prints the trials and the plan and\n"
         "writes nothing. FILE is only ever read.\n"
         "\n"
         "Exit status: 0 clean, 1 repairable or flawed, 2 broken or not diagnosed, 64 usage error,\n"
         "66 a path names no file, 74 the repair failed.\n";
}

std::optional<CommandLine> CommandLine::parse(const std::vector<std::string>& args, std::string& error)
{
  CommandLine command;
  size_t i = 0;
  if (!args.empty() && args[0] == "repair") {
    command.action = Action::Repair;
    i = 1;
  }
  bool onlyFiles = false;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      command.files.emplace_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--json") {
      command.json = true;
    } else if (arg == "--no-trials" && command.action == Action::Diagnose) {
      command.trials = false;
    } else if (arg == "--dry-run" && command.action == Action::Repair) {
      command.dryRun = true;
    } else if (arg == "-h" || arg == "--help") {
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
  if (command.files.empty()) {
    error = "no file given";
    return std::nullopt;
  }
  if (command.action == Action::Repair) {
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
