#pragma once

#include "cli/CommandLine.h"

namespace auscult {

// Runs `auscult-cli check`: walks the paths, diagnoses the audio files on
// worker threads and prints one line a file (its JSON chart with --json) in
// the walk's order, a CSV report with --csv and repaired copies with
// --repair-to; a summary closes the run on stderr. Returns the exit status
// of the worst file: 0 all clean, 1 repairable or flawed, 2 broken or not
// diagnosed, 66 a path given names no file, 73 the report could not be
// created, 74 a repair failed.
int runCheck(const CommandLine& command);

}  // namespace auscult
