/*
 * Parses a coding history once, in the constructor, and later writes the stored lines as chart
 * rows. Both steps use partKey: the parser takes a letter only when partKey knows it, and addRows
 * gets the row names from it. A new part letter therefore needs a case in partKey and a place in
 * the letter list of addRows, or it is parsed and never shown.
 */
#include "doctors/CodingHistory.h"

#include "chart/ChartEntry.h"
#include "chart/Html.h"
#include "doctors/MetadataText.h"

namespace auscult {
namespace {

std::string_view partKey(char letter)
{
  switch (letter) {
  case 'A':
    return "Doctor_bext_historyPart_algorithm";
  case 'F':
    return "Doctor_bext_historyPart_frequency";
  case 'B':
    return "Doctor_bext_historyPart_bitRate";
  case 'W':
    return "Doctor_bext_historyPart_wordLength";
  case 'M':
    return "Doctor_bext_historyPart_mode";
  case 'T':
    return "Doctor_bext_historyPart_text";
  default:
    return {};
  }
}

}  // namespace

CodingHistory::CodingHistory(std::string_view text)
{
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty())
      continue;
    CodingHistoryLine parsed;
    parsed.text = std::string(line);
    size_t from = 0;
    // The <= gives the stretch after a trailing comma a turn as an empty part, which the size test
    // below drops; from then passes line.size() and the loop ends.
    while (from <= line.size()) {
      size_t comma = line.find(',', from);
      if (comma == std::string_view::npos)
        comma = line.size();
      const std::string_view part = trimmed(line.substr(from, comma - from));
      // The first part with a given letter wins. A comma inside a value splits it: "T=a,b" stores
      // T as "a" and drops "b", while the line's text keeps both.
      if (part.size() >= 2 && part[1] == '=' && !partKey(part[0]).empty() && !parsed.parts.contains(part[0]))
        parsed.parts[part[0]] = std::string(trimmed(part.substr(2)));
      from = comma + 1;
    }
    lines_.push_back(std::move(parsed));
  }
}

void CodingHistory::addRows(ChartEntry& entry) const
{
  int number = 0;
  for (const CodingHistoryLine& line : lines_) {
    ++number;
    entry.addContentItem(localizedFormat("Doctor_bext_historyLine", number), "", htmlEscape(line.text), false);
    for (const char letter : {'A', 'F', 'B', 'W', 'M', 'T'}) {
      const auto part = line.parts.find(letter);
      if (part != line.parts.end())
        entry.addContentItem(localizedFormat(partKey(letter), number), "", htmlEscape(part->second), false);
    }
  }
}

}  // namespace auscult
