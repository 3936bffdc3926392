/*
 * Loads page templates from the bundled resources and fills them by plain text substitution,
 * without escaping what goes in.
 */
#include "chart/PageTemplate.h"

#include "platform/EmbeddedResources.h"

namespace auscult {

std::optional<PageTemplate> PageTemplate::load(std::string_view name)
{
  std::optional<std::string> text = bundleResource("html", name, "html");
  if (!text)
    return std::nullopt;
  // Every page shares one style sheet.
  replaceAll(*text, "%styleSheet%", bundleResource("html", "Clinic", "css").value_or(""));
  return PageTemplate(std::move(*text));
}

PageTemplate& PageTemplate::replace(std::string_view placeholder, std::string_view replacement)
{
  // Searches the text as filled so far, so a placeholder inside an earlier replacement is filled
  // too.
  replaceAll(text_, placeholder, replacement);
  return *this;
}

void replaceAll(std::string& text, std::string_view placeholder, std::string_view replacement)
{
  // An empty placeholder would match at every position and the loop below would not end.
  if (placeholder.empty())
    return;
  size_t at = text.find(placeholder);
  while (at != std::string::npos) {
    text.replace(at, placeholder.size(), replacement);
    at = text.find(placeholder, at + replacement.size());
  }
}

}  // namespace auscult
