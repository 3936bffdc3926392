/*
 * Spells a code from its top byte down; the backslash is escaped too, so a literal one cannot look
 * like an escape.
 */
#include "platform/FourCharCode.h"

#include <fmt/format.h>

namespace auscult {

std::string stringWithFourCharCode(uint32_t code)
{
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<uint8_t>(code >> shift);
    if (byte >= 0x20 && byte <= 0x7E && byte != '\\')
      text += static_cast<char>(byte);
    else
      text += fmt::format("\\x{:02X}", byte);
  }
  return text;
}

}  // namespace auscult
