#pragma once

#include "clinic/Clinic.h"

#include <string>

namespace auscult {

// The chart of one admission as text a person reads at a glance: one line a
// row with its level mark and indentation, the field rows and notes beneath
// it, then the numbered treatments.
std::string chartText(const Clinic& clinic, uint64_t size);

}  // namespace auscult
