#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace auscult {

// An HTML page template from resources/html, filled by replacing every
// occurrence of each placeholder in turn.
class PageTemplate {
public:
  // The template NAME.html, or nothing when there is no such resource.
  static std::optional<PageTemplate> load(std::string_view name);

  PageTemplate& replace(std::string_view placeholder, std::string_view replacement);
  const std::string& text() const { return text_; }

private:
  explicit PageTemplate(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Replaces every occurrence of PLACEHOLDER in TEXT; the replacement itself is
// not searched again.
void replaceAll(std::string& text, std::string_view placeholder, std::string_view replacement);

}  // namespace auscult
