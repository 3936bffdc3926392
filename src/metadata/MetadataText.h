#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// The character encodings metadata texts are found in: recorders write
// ASCII, newer programs UTF-8, older European ones Latin-1 (ISO 8859-1).
enum class TextEncoding { ascii, utf8, latin1 };

// A text field from a file, decoded: its encoding told from its bytes (all
// below 0x80: ASCII; a valid UTF-8 sequence: UTF-8; otherwise Latin-1, in
// which every byte is a character), and its text as UTF-8. NUL bytes (the
// padding of fixed-width fields) end the text.
class MetadataText {
public:
  explicit MetadataText(const std::vector<uint8_t>& bytes);
  explicit MetadataText(std::string_view bytes);

  TextEncoding encoding() const { return encoding_; }
  // The text as UTF-8.
  const std::string& text() const { return text_; }
  // The text ready for a page: escaped, and control characters other than
  // tab, CR and LF shown as \xHH.
  std::string html() const;

  static bool isValidUTF8(std::string_view bytes);

private:
  TextEncoding encoding_ = TextEncoding::ascii;
  std::string text_;
};

// TEXT without the blanks, tabs and line ends around it.
std::string_view trimmed(std::string_view text);

// The text of a page fragment for BYTES, decoded as MetadataText does.
std::string metadataTextValue(const std::vector<uint8_t>& bytes);

}  // namespace auscult
