/*
 * Decodes text fields of unknown encoding to UTF-8 and prepares them for a page. The constructor
 * settles encoding and text once, and html() works on that stored UTF-8. Validation has to be
 * strict, because bytes that fail it are taken as Latin-1, which accepts any byte.
 */
#include "metadata/MetadataText.h"

#include "chart/Html.h"

#include <algorithm>
#include <fmt/format.h>

namespace auscult {

MetadataText::MetadataText(const std::vector<uint8_t>& bytes)
    : MetadataText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
{
}

MetadataText::MetadataText(std::string_view bytes)
{
  // Without a NUL, find gives npos and substr keeps everything. An empty text counts as ASCII.
  bytes = bytes.substr(0, bytes.find('\0'));
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii || isValidUTF8(bytes)) {
    encoding_ = ascii ? TextEncoding::ascii : TextEncoding::utf8;
    text_ = std::string(bytes);
    return;
  }
  encoding_ = TextEncoding::latin1;
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      text_ += c;
    } else {
      // A Latin-1 byte is its own code point and needs two UTF-8 bytes here: 0xE9 becomes 0xC3
      // 0xA9.
      text_ += static_cast<char>(0xC0 | (byte >> 6));
      text_ += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
}

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool MetadataText::isValidUTF8(std::string_view bytes)
{
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    size_t extra = 0;
    uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Leads 0xC0 and 0xC1 could only start overlong forms, so two-byte sequences need no range
    // test below.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      point = lead & 0x07;
    } else {
      return false;
    }
    // Refuses a sequence cut off by the end, before its bytes are indexed.
    if (bytes.size() - i <= extra)
      return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      point = (point << 6) | (next & 0x3F);
    }
    // E0 80 80 gives 0 and is overlong, ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives
    // 0x110000.
    if ((extra == 2 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
        (extra == 3 && (point < 0x10000 || point > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

std::string MetadataText::html() const
{
  std::string shown;
  for (const char c : text_) {
    // Bytes of multi-byte characters are 0x80 or more, so going byte by byte leaves them whole.
    const auto byte = static_cast<uint8_t>(c);
    if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F)
      shown += fmt::format("\\x{:02X}", byte);
    else
      shown += c;
  }
  return htmlEscape(shown);
}

std::string metadataTextValue(const std::vector<uint8_t>& bytes)
{
  return MetadataText(bytes).html();
}

std::string_view trimmed(std::string_view text)
{
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return {};
  // A non-blank character exists here, so the second search can't fail.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace auscult
