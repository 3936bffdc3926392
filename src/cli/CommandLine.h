#pragma once

#include "clinic/Shard.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace auscult {

// Exit statuses scripts rely on.
enum ExitStatus : int {
  ExitClean = 0,       // every file diagnosed clean
  ExitRepairable = 1,  // the worst file can be repaired
  ExitBroken = 2,      // the worst file is broken or could not be diagnosed
  ExitUsage = 64,
  ExitDataError = 65,  // the report to go on with holds something other than charts
  ExitNoInput = 66,    // a path names no file
  ExitCannotCreate = 73,  // a report could not be created
  ExitRepairFailed = 74,
};

// What the command line asked for.
struct CommandLine {
  enum class Action { Diagnose, Repair, Check, Policy, Help, Version };

  Action action = Action::Diagnose;
  bool json = false;
  bool trials = true;  // --no-trials turns them off, to measure what they cost
  bool deep = false;   // --deep: read the audio itself too (fingerprint, stored checksum, lost sectors)
  std::vector<std::filesystem::path> files;
  // repair only
  std::optional<unsigned long> treatment;  // 1-based; none: the repair plan
  std::filesystem::path output;
  bool dryRun = false;  // print the trials and the plan, write nothing
  bool addMD5 = false;  // --add-md5: give the copy an MD5 chunk of its audio
  bool removePartials = false;  // --remove-partials: remove what interrupted repairs to OUT left
  // check only: files and folders, walked
  unsigned jobs = 0;           // worker threads; 0: one a core
  bool includeHidden = false;  // --all
  bool anyName = false;        // audio files by their first bytes, not their names
  std::filesystem::path csv;   // a report of one row a file, when given
  std::filesystem::path repairTo;  // repaired copies go under this folder, when given
  std::filesystem::path filesFrom;  // a list of paths to check besides FILES ("-": standard input)
  std::optional<Shard> shard;       // only this share of the files
  std::filesystem::path resume;     // the JSON Lines report to go on with, when given
  std::vector<std::filesystem::path> policies;  // each file is judged by each of these
  // policy only: print the fields (--fields), or write a policy a reference file passes (--from)
  bool policyFields = false;
  std::filesystem::path policyFrom;

  // Parses ARGS (without the program name); a usage error puts its text in ERROR.
  static std::optional<CommandLine> parse(const std::vector<std::string>& args, std::string& error);
  static const char* usage();
};

}  // namespace auscult
