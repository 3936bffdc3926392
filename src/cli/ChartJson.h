#pragma once

#include "clinic/Clinic.h"

#include <nlohmann/json.hpp>

namespace auscult {

// The chart of one admission as the command line's JSON object: the file,
// the doctor, the verdict, every row and every treatment.
nlohmann::json chartJson(const Clinic& clinic, uint64_t size);

// The same object as compact JSON text, written straight into a string with
// the keys in the order chartJson(...).dump() gives them, without building
// the tree first: a library of many files spends most of its time here.
// Text that is not valid UTF-8 (a file name, say) has each bad byte
// replaced by U+FFFD rather than failing.
std::string chartJsonText(const Clinic& clinic, uint64_t size);

// "done", "repairable" or "broken" from the summary's level; "failed" when
// the chart has no summary.
std::string verdictOf(const Chart& chart);

}  // namespace auscult
