#pragma once

#include "cli/CommandLine.h"
#include "cli/RepairCommand.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace auscult {

// What `auscult-cli salvage` was asked for.
struct SalvageCommandLine {
  std::filesystem::path file;
  bool guess = false;
  bool json = false;
  bool siblings = true;  // --no-siblings: no reference looked for beside the file
  std::filesystem::path output;
  std::filesystem::path like;  // --like REF
  // --as ENCODING:CHANNELS:RATE
  std::optional<RawEncoding> encoding;
  uint32_t channels = 0;
  double rate = 0.0;
  std::optional<uint64_t> offset;  // --offset N: the byte the audio starts at

  // Parses ARGS after "salvage"; a usage error puts its text in ERROR.
  static std::optional<SalvageCommandLine> parse(const std::vector<std::string>& args, std::string& error);
};

// Runs `auscult-cli salvage`: the readings of a file whose header is gone
// (--guess), or the copy written with a reference's format or a reading,
// then diagnosed and printed with PRINT_CHART. Exit status: 64 for bad
// arguments, 66 when the file is missing, 2 when there is nothing to salvage
// (nothing written), 74 when the copy could not be written; else the copy's.
int runSalvage(const SalvageCommandLine& command, const RepairChartPrinter& printChart);

}  // namespace auscult
