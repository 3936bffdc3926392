/*
 * Reads a share written as two decimal numbers around a slash, and refuses the text as a whole if
 * either part is malformed.
 */
#include "clinic/Shard.h"

#include <charconv>

namespace auscult {
namespace {

std::optional<uint64_t> number(std::string_view text)
{
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first non-digit, so the end must be checked too: "3x" is refused, and so
  // is "1/2/3".
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<Shard> Shard::parse(std::string_view text)
{
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos)
    return std::nullopt;
  const std::optional<uint64_t> index = number(text.substr(0, slash));
  const std::optional<uint64_t> count = number(text.substr(slash + 1));
  // Also rules out a count of 0, by which holds() would divide.
  if (!index || !count || *index == 0 || *index > *count)
    return std::nullopt;
  return Shard(*index, *count);
}

}  // namespace auscult
