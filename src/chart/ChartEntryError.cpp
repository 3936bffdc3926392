/*
 * Gives an error note in two forms, as an HTML block and as text without markup.
 */
#include "chart/ChartEntryError.h"

#include "chart/Html.h"

#include <fmt/format.h>

namespace auscult {

std::string ChartEntryError::plainDescription() const
{
  return htmlUnescape(description_.text);
}

std::string ChartEntryError::render() const
{
  return fmt::format("<div class=\"error\">Error: {}</div>", description_.text);
}

}  // namespace auscult
