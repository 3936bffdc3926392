/*
 * Splits a text into lines once, in the constructor, and keeps those of the form KEY=VALUE as
 * pairs in the order they appear; addRows later turns the stored pairs into chart rows. Lines of
 * another form are dropped without a message.
 */
#include "doctors/BextDescription.h"

#include "chart/ChartEntry.h"
#include "chart/Html.h"

#include <algorithm>
#include <cctype>

namespace auscult {
namespace {

// A key is a letter, then letters, digits or underscores.
bool isKey(std::string_view key)
{
  if (key.empty() || !std::isalpha(static_cast<unsigned char>(key[0])))
    return false;
  return std::all_of(key.begin(), key.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

BextDescription::BextDescription(std::string_view text)
{
  size_t start = 0;
  while (start < text.size()) {
    // CR LF leaves an empty line between its two characters; it has no '=' and is skipped.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || !isKey(line.substr(0, equals)))
      continue;
    // Only the first '=' splits: "sNOTE=a=b" gives "sNOTE" and "a=b".
    pairs_.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
  }
}

void BextDescription::addRows(ChartEntry& entry) const
{
  for (const auto& [key, value] : pairs_)
    entry.addContentItem(LocalizedText(htmlEscape(key)), "", htmlEscape(value), false);
}

}  // namespace auscult
