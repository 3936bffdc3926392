#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace auscult {

// A value a policy names or a file gives for a field: a whole number, a
// number with a fraction, text, or a truth.
using PolicyValue = std::variant<int64_t, double, std::string, bool>;

// Whether A and B are the same value: numbers compare by value whatever
// their kind, text byte for byte.
bool sameValue(const PolicyValue& a, const PolicyValue& b);

// How the number A compares with the number B (-1, 0, 1); empty when either
// is no number.
std::optional<int> compareNumbers(const PolicyValue& a, const PolicyValue& b);

bool isNumber(const PolicyValue& value);

// VALUE as a rule's generated name and the text report show it: numbers as
// written, text in double quotes.
std::string describeValue(const PolicyValue& value);

}  // namespace auscult
