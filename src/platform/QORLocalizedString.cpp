#include "platform/QORLocalizedString.h"

#include "platform/EmbeddedResources.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace auscult {
namespace {

// A string table holds one entry per line: KEY = TEXT. Blank lines and lines
// starting with '#' are ignored; "\n" in a text stands for a line break.
std::string unescape(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out += next == 'n' ? '\n' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Looks keys up by string_view, so that no lookup copies its key: texts are
// looked up for every row of every chart.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using StringTable = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

void parseTable(std::string_view table, StringTable& into)
{
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    if (end == std::string_view::npos)
      end = table.size();
    const std::string_view line = table.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line.front() == '#')
      continue;
    const size_t separator = line.find(" = ");
    if (separator == std::string_view::npos)
      continue;
    into.emplace(std::string(line.substr(0, separator)), unescape(line.substr(separator + 3)));
  }
}

const StringTable& englishTable()
{
  static const StringTable table = [] {
    StringTable entries;
    for (const EmbeddedResource& resource : embeddedResources()) {
      if (resource.name.starts_with("strings/en/"))
        parseTable(resource.bytes, entries);
    }
    return entries;
  }();
  return table;
}

}  // namespace

const std::string& QORLocalizedString(std::string_view key)
{
  const auto& table = englishTable();
  const auto found = table.find(key);
  if (found != table.end())
    return found->second;
  // Keys are few and long-lived, so remembering the missing ones is cheap.
  thread_local StringTable missing;
  if (const auto known = missing.find(key); known != missing.end())
    return known->second;
  return missing.try_emplace(std::string(key), std::string(key)).first->second;
}

bool hasLocalizedString(std::string_view key)
{
  return englishTable().contains(key);
}

}  // namespace auscult
