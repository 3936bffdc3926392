#pragma once

#include "chart/ChartEntry.h"

#include <cstdint>
#include <string_view>

namespace auscult {

// What a diagnosis concludes of a file, from the worst to the best:
//   broken      the diagnosis could not go on: a row of level Error without a
//               treatment, or a walk that stopped with no treatment offered;
//   repairable  a treatment is offered;
//   flawed      readable, but a finding of level Warning or Error, or a field
//               error, is in the chart, and no treatment here mends it;
//   done        nothing is wrong. Notes never count.
enum class Verdict : uint8_t { done, flawed, repairable, broken };

// The verdict on CHART (the rows of one diagnosis, without its summary).
// COMPLETED: whether the doctor's walk reached its end.
Verdict verdictOnChart(const Chart& chart, bool completed, bool treatmentsOffered);

// "done", "flawed", "repairable", "broken": the command line's words.
std::string_view nameOfVerdict(Verdict verdict);

}  // namespace auscult
