#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace auscult {

// The code of a four-character identifier: its first character in the most
// significant byte, so fourCharCode("JUNK") is 0x4A554E4B.
constexpr uint32_t fourCharCode(const char (&text)[5])
{
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// The four characters of CODE, first character first. A byte that is not
// printable ASCII shows as \xHH, so a row title stays one readable line.
std::string stringWithFourCharCode(uint32_t code);

}  // namespace auscult
