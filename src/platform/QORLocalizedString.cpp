#include "platform/QORLocalizedString.h"

#include "platform/EmbeddedResources.h"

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

void parseTable(std::string_view table, std::unordered_map<std::string, std::string>& into)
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

const std::unordered_map<std::string, std::string>& englishTable()
{
  static const std::unordered_map<std::string, std::string> table = [] {
    std::unordered_map<std::string, std::string> entries;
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
  const auto found = table.find(std::string(key));
  if (found != table.end())
    return found->second;
  // Keys are few and long-lived, so remembering the missing ones is cheap.
  thread_local std::unordered_map<std::string, std::string> missing;
  return missing.try_emplace(std::string(key), std::string(key)).first->second;
}

bool hasLocalizedString(std::string_view key)
{
  return englishTable().contains(std::string(key));
}

}  // namespace auscult
