/*
 * Compares and prints policy values: numbers of either kind meet in compareNumbers, and sameValue
 * falls back on the variant's own equality for the rest.
 */
#include "policy/PolicyValue.h"

#include <cmath>
#include <fmt/format.h>

namespace auscult {

bool isNumber(const PolicyValue& value)
{
  return std::holds_alternative<int64_t>(value) || std::holds_alternative<double>(value);
}

std::optional<int> compareNumbers(const PolicyValue& a, const PolicyValue& b)
{
  if (!isNumber(a) || !isNumber(b))
    return std::nullopt;
  const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  // Two whole numbers compare exactly, so that sample counts past 2^53 stay apart.
  if (std::holds_alternative<int64_t>(a) && std::holds_alternative<int64_t>(b))
    return order(std::get<int64_t>(a), std::get<int64_t>(b));
  const auto real = [](const PolicyValue& v) {
    return std::holds_alternative<int64_t>(v) ? static_cast<double>(std::get<int64_t>(v)) : std::get<double>(v);
  };
  // Past 2^53 the conversion rounds: the whole number 9007199254740993 compares equal to the
  // double 9007199254740992.0.
  const double x = real(a);
  const double y = real(b);
  // NaN is neither less nor greater, so without this test order would return 0 and make it equal
  // to every number.
  if (std::isnan(x) || std::isnan(y))
    return std::nullopt;
  return order(x, y);
}

bool sameValue(const PolicyValue& a, const PolicyValue& b)
{
  if (const std::optional<int> order = compareNumbers(a, b))
    return *order == 0;
  // Text, truths, mixed kinds and NaN end here. The variant compares kinds first, so true is not
  // 1, and NaN does not equal even itself.
  return a == b;
}

std::string describeValue(const PolicyValue& value)
{
  if (const auto* number = std::get_if<int64_t>(&value))
    return fmt::format("{}", *number);
  if (const auto* number = std::get_if<double>(&value))
    return fmt::format("{}", *number);
  if (const auto* truth = std::get_if<bool>(&value))
    return *truth ? "true" : "false";
  return fmt::format("\"{}\"", std::get<std::string>(value));
}

}  // namespace auscult
