#pragma once

#include "cli/CommandLine.h"
#include "clinic/Clinic.h"

#include <functional>

namespace auscult {

// Runs `auscult-cli repair`: diagnoses the file, applies the chosen
// treatment into the output, then diagnoses the output and prints it with
// PRINT_CHART. Returns the exit status: that of the output's chart; 64 when
// the file offers no treatment of that number; 66 when a path names no file;
// 74 when the repair failed, its error on stderr and the output untouched.
int runRepair(const CommandLine& command, const std::function<ExitStatus(const Clinic&, bool)>& printChart);

}  // namespace auscult
