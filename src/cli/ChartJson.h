#pragma once

#include "clinic/Clinic.h"

#include <nlohmann/json.hpp>

namespace auscult {

// The chart of one admission as the command line's JSON object: the file,
// the doctor, the verdict, every row and every treatment.
nlohmann::json chartJson(const Clinic& clinic, uint64_t size);

// "done", "repairable" or "broken" from the summary's level; "failed" when
// the chart has no summary.
std::string verdictOf(const Chart& chart);

}  // namespace auscult
