#pragma once

#include "cli/CommandLine.h"
#include "clinic/Clinic.h"

#include <functional>

namespace auscult {

// Runs `auscult-cli repair`: diagnoses the file, applies the chosen
// treatment into the output, then diagnoses the output and prints it with
// PRINT_CHART. Returns the exit status.
int runRepair(const CommandLine& command, const std::function<ExitStatus(const Clinic&, bool)>& printChart);

}  // namespace auscult
