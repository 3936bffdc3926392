/*
 * Renders one decoded field as a table row and gives its name and value as plain text.
 */
#include "chart/ChartEntryContent.h"

#include "chart/Html.h"

#include <fmt/format.h>

namespace auscult {

std::string ChartEntryContent::plainName() const
{
  return htmlUnescape(name_.text);
}

std::string ChartEntryContent::plainValue() const
{
  return htmlUnescape(valueString_);
}

std::string ChartEntryContent::render() const
{
  // The three texts enter the markup as they stand, so they must be escaped beforehand.
  return fmt::format("<tr{}><td>{}</td><td>{}</td><td>{}</td></tr>", error_ ? " class=\"contentsError\"" : "",
                     name_.text, bytesString_, valueString_);
}

}  // namespace auscult
