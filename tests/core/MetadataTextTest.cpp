// Metadata texts: their encoding told from their bytes, their text as UTF-8 and as a page shows it.
#include "MetadataFixtures.h"

#include "metadata/MetadataText.h"

#include <gtest/gtest.h>

namespace auscult::test::wave {
namespace {

TEST(MetadataText, TrimmedLosesTheBlanksAroundAText)
{
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"", ""}, {" \t\r\n", ""}, {"  A=PCM ", "A=PCM"}, {"a b", "a b"}, {"\r\nline\r\n", "line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trimmed(c.text), c.trimmed);
  }
}

// Bytes that are not valid UTF-8 fall back to Latin-1 as a whole, and text() then gives each byte
// from 0x80 up as two UTF-8 bytes.
TEST(MetadataText, TellsASCIIUTF8AndLatin1Apart)
{
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::string text;
  };
  // The explicit length 7 keeps the three NULs in the string, which would otherwise end at the
  // first. C3 announces a two-byte character, but "(" cannot continue it; C0 AF would be a
  // two-byte "/", and ED A0 80 would be U+D800, so none of them counts as UTF-8.
  const Case cases[] = {
      {"ASCII", "Take 1", TextEncoding::ascii, "Take 1"},
      {"ASCII up to the NUL padding", std::string("Take\0\0\0", 7), TextEncoding::ascii, "Take"},
      {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC", TextEncoding::utf8, "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"Latin-1", "Caf\xE9", TextEncoding::latin1, "Caf\xC3\xA9"},
      {"a UTF-8 lead byte without its follower", "\xC3(", TextEncoding::latin1, "\xC3\x83("},
      {"an overlong UTF-8 form", "\xC0\xAF", TextEncoding::latin1, "\xC3\x80\xC2\xAF"},
      {"a UTF-8 surrogate", "\xED\xA0\x80", TextEncoding::latin1, "\xC3\xAD\xC2\xA0\xC2\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MetadataText text(std::string_view(c.bytes));
    EXPECT_EQ(text.encoding(), c.encoding);
    EXPECT_EQ(text.text(), c.text);
  }
  // The control byte comes out as the four visible characters \x01.
  EXPECT_EQ(MetadataText(std::string_view("a<b\x01")).html(), "a&lt;b\\x01");
}

}  // namespace
}  // namespace auscult::test::wave
