/*
 * Turns plain text into HTML text and back with one shared table of character references, so what
 * htmlEscape writes htmlUnescape can read.
 */
#include "chart/Html.h"

#include <algorithm>
#include <array>
#include <utility>

namespace auscult {
namespace {

constexpr std::array<std::pair<char, std::string_view>, 4> kReferences = {{
    {'&', "&amp;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
    {'"', "&quot;"},
}};

}  // namespace

// Looks at each input character once, so the & of a reference just written is not escaped again.
std::string htmlEscape(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    bool replaced = false;
    for (const auto& [character, reference] : kReferences) {
      if (c == character) {
        out += reference;
        replaced = true;
        break;
      }
    }
    if (!replaced)
      out += c;
  }
  return out;
}

// Goes through the input once and never decodes its own output: &amp;lt; gives &lt; and stops
// there, as it must to undo a single htmlEscape.
std::string htmlUnescape(std::string_view html)
{
  // Names such as the four-blank chunk's are written with no-break spaces.
  static constexpr std::string_view kNoBreakSpace = "&nbsp;";
  std::string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size();) {
    // Text between references goes out a run at a time.
    const size_t reference = std::min(html.find('&', i), html.size());
    if (reference > i) {
      out.append(html.substr(i, reference - i));
      i = reference;
      continue;
    }
    bool replaced = false;
    if (html.substr(i, kNoBreakSpace.size()) == kNoBreakSpace) {
      out += ' ';
      i += kNoBreakSpace.size();
      continue;
    }
    if (html[i] == '&') {
      for (const auto& [character, reference] : kReferences) {
        if (html.substr(i, reference.size()) == reference) {
          out += character;
          i += reference.size();
          replaced = true;
          break;
        }
      }
    }
    // An & that begins no known reference is copied as it stands; stepping past it keeps the loop
    // moving.
    if (!replaced)
      out += html[i++];
  }
  return out;
}

}  // namespace auscult
