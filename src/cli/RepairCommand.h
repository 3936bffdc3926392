#pragma once

#include "cli/CommandLine.h"
#include "clinic/Clinic.h"

#include <functional>
#include <optional>
#include <string>

namespace auscult {

// Runs `auscult-cli repair`: diagnoses the file, applies the chosen
// treatment into the output, then diagnoses the output and prints it with
// PRINT_CHART. Returns the exit status: that of the output's chart; 64 when
// the file offers no treatment of that number; 66 when a path names no file;
// 74 when the repair failed, its error on stderr and the output untouched.
// With --deep the source's fingerprint reaches PRINT_CHART beside the copy's.
using RepairChartPrinter =
    std::function<ExitStatus(const Clinic&, bool json, const std::optional<std::string>& sourceAudioMD5)>;
int runRepair(const CommandLine& command, const RepairChartPrinter& printChart);

// Writes the copy TREATMENT (one of the clinic's patient's, called WHAT in
// messages) makes into OUTPUT, with the progress bar of a repair; the clinic
// then admits the copy. The exit status when no copy was written, its
// reason on stderr.
std::optional<ExitStatus> writeRepairedCopy(Clinic& clinic, const std::shared_ptr<Treatment>& treatment,
                                            const std::string& what, const std::filesystem::path& output);

}  // namespace auscult
