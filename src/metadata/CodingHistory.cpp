/*
 * Splits coding-history text into lines and each line into lettered parts at its commas, keeping
 * the trimmed line whole beside them.
 */
#include "metadata/CodingHistory.h"

#include "metadata/MetadataText.h"

namespace auscult {

CodingHistory CodingHistory::decode(std::string_view text)
{
  CodingHistory history;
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
    // The bound includes the line's size, where substr still gives a valid empty part, as after a
    // trailing comma. The last part sets from to size + 1, which ends the loop.
    while (from <= line.size()) {
      size_t comma = line.find(',', from);
      if (comma == std::string_view::npos)
        comma = line.size();
      const std::string_view part = trimmed(line.substr(from, comma - from));
      if (part.size() >= 2 && part[1] == '=' && kPartLetters.find(part[0]) != std::string_view::npos &&
          !parsed.parts.contains(part[0]))
        parsed.parts[part[0]] = std::string(trimmed(part.substr(2)));
      from = comma + 1;
    }
    history.lines.push_back(std::move(parsed));
  }
  return history;
}

}  // namespace auscult
