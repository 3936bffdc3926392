#pragma once

#include "clinic/Clinic.h"

#include <string>
#include <string_view>

namespace auscult {

// The chart of one admission as text a person reads at a glance: one line a
// row with its level mark and indentation, the field rows and notes beneath
// it, then the numbered treatments.
std::string chartText(const Clinic& clinic, uint64_t size);
// The fingerprints of a repair's source and copy side by side, and whether
// they are equal (every audio byte kept); "none" where there is none.
std::string fingerprintsText(std::string_view source, std::string_view copy);

}  // namespace auscult
