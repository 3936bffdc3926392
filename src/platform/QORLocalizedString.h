#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace auscult {

// The English text for KEY from the string tables compiled into the binary;
// the key itself when no table has it.
const std::string& QORLocalizedString(std::string_view key);

// Whether any string table has KEY.
bool hasLocalizedString(std::string_view key);

// The text for KEY used as a {fmt} format with ARGS, in the order the key's
// text expects them. A text whose placeholders do not fit the arguments is
// returned as it stands rather than lost.
template <typename... Args>
std::string QORLocalizedFormat(std::string_view key, const Args&... args)
{
  const std::string& format = QORLocalizedString(key);
  try {
    return fmt::vformat(format, fmt::make_format_args(args...));
  } catch (const fmt::format_error&) {
    return format;
  }
}

// A user-visible text together with the key it was made from, so that the
// command line can tell scripts which message they are looking at.
struct LocalizedText {
  std::string text;
  std::string key;  // empty when the text is not from the string tables

  LocalizedText() = default;
  LocalizedText(std::string plainText) : text(std::move(plainText)) {}
  LocalizedText(const char* plainText) : text(plainText) {}
  LocalizedText(std::string text_, std::string key_) : text(std::move(text_)), key(std::move(key_)) {}

  bool operator==(const LocalizedText&) const = default;
};

inline LocalizedText localized(std::string_view key)
{
  return LocalizedText(QORLocalizedString(key), std::string(key));
}

template <typename... Args>
LocalizedText localizedFormat(std::string_view key, const Args&... args)
{
  return LocalizedText(QORLocalizedFormat(key, args...), std::string(key));
}

}  // namespace auscult
