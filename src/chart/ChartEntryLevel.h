#pragma once

#include <cstdint>

namespace auscult {

// How a chart row reads; a walk stops after appending a row of level Error.
enum ChartEntryLevel : uint32_t {
  ChartEntryLevelNormal = 0,
  ChartEntryLevelDone = 1,
  ChartEntryLevelHeading = 2,
  ChartEntryLevelWarning = 3,
  ChartEntryLevelError = 4,
};

}  // namespace auscult
