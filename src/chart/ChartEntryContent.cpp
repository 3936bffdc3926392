#include "chart/ChartEntryContent.h"

#include <fmt/format.h>

namespace auscult {

std::string ChartEntryContent::render() const
{
  return fmt::format("<tr{}><td>{}</td><td>{}</td><td>{}</td></tr>", error_ ? " class=\"contentsError\"" : "",
                     name_.text, bytesString_, valueString_);
}

}  // namespace auscult
