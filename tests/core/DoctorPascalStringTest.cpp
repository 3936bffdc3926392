/*
 * Reads count-prefixed strings out of small in-memory patients and checks both the parsed result
 * and where the patient is left. The layout under test is a count byte, that many text bytes, and
 * one pad byte when the count is even, so the stored length is always even. The tables go through
 * strings that parse, strings cut off by the end of the file or by a limit, and one that fits its
 * limit exactly. The last test checks the printable-character rule by itself.
 */
#include "doctors/DoctorPascalString.h"

#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace auscult {
namespace {

using test::Bytes;
using ByteList = std::vector<uint8_t>;

uint64_t positionOf(const QORFileReader& patient)
{
  uint64_t position = 0;
  patient.getPosition(position);
  return position;
}

// Consecutive byte values starting at FIRST: letters('A', 3) gives 41 42 43.
ByteList letters(char first, size_t count)
{
  ByteList bytes;
  for (size_t i = 0; i < count; ++i)
    bytes.push_back(static_cast<uint8_t>(first + i));
  return bytes;
}

TEST(DoctorPascalString, ReadsCountTextAndPad)
{
  struct Case {
    const char* what;
    ByteList stored;  // the string at position 2, after two bytes of something else
    uint8_t length;
    std::optional<std::string> text;
    std::string hex;
    bool padIsValid;
    bool stringIsValid;
  };
  // The last cases sit on both sides of the display limits. Fifteen letters are shown whole, while
  // sixteen become the first fifteen and "...". In hex, fifteen letters with their count make 16
  // bytes, or 32 digits and 7 blanks: exactly 39 characters, so nothing is cut.
  const Case cases[] = {
      {"odd count, no pad byte", Bytes().u8(3).text("ABC"), 3, "ABC", "0341 4243", true, true},
      {"even count, zero pad", Bytes().u8(2).text("AB").u8(0), 2, "AB", "0241 4200", true, true},
      {"even count, blank pad", Bytes().u8(2).text("AB").u8(0x20), 2, "AB", "0241 4220", false, true},
      {"even count, pad FF", Bytes().u8(2).text("AB").u8(0xFF), 2, "AB", "0241 42FF", false, true},
      {"empty", Bytes().u8(0).u8(0), 0, "", "0000", true, true},
      {"a tab", Bytes().u8(3).text("A\tB"), 3, "A\tB", "0341 0942", true, false},
      {"DEL", Bytes().u8(1).u8(0x7F), 1, std::string("\x7F"), "017F", true, false},
      {"a byte above ASCII", Bytes().u8(1).u8(0xE9), 1, std::nullopt, "01E9", true, false},
      {"sixteen letters", Bytes().u8(16).bytes(letters('A', 16)).u8(0), 16, "ABCDEFGHIJKLMNO...",
       "1041 4243 4445 4647 4849 4A4B 4C4D 4E4F...", true, true},
      {"fifteen letters", Bytes().u8(15).bytes(letters('A', 15)), 15, "ABCDEFGHIJKLMNO",
       "0F41 4243 4445 4647 4849 4A4B 4C4D 4E4F", true, true},
      // 2 + 18 * 2 + 9 blanks + 2 = 49 characters, shown as 39 and "...".
      {"eighteen letters", Bytes().u8(18).bytes(letters('a', 18)).u8(0), 18, "abcdefghijklmno...",
       "1261 6263 6465 6667 6869 6A6B 6C6D 6E6F...", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bytes on both sides show that reading starts at the given position and stops by the
    // count, not at the end of the file.
    auto patient = QORFileReader::fromBytes(Bytes().text("xx").bytes(c.stored).text("tail"));
    const std::optional<DoctorPascalString> string = DoctorPascalString::initFromPatient(*patient, 2);
    ASSERT_TRUE(string.has_value());
    EXPECT_EQ(string->length(), c.length);
    // Skips the count byte and leaves out the pad: the bytes are the text alone.
    EXPECT_EQ(string->bytes(), ByteList(c.stored.begin() + 1, c.stored.begin() + 1 + c.length));
    EXPECT_EQ(string->string(), c.text);
    EXPECT_EQ(string->hexString(), c.hex);
    EXPECT_EQ(string->padIsValid(), c.padIsValid);
    EXPECT_EQ(string->stringIsValid(), c.stringIsValid);
    EXPECT_EQ(string->isValid(), c.padIsValid && c.stringIsValid);
    EXPECT_EQ(string->storedLength(), c.stored.size());
    EXPECT_EQ(positionOf(*patient), 2 + c.stored.size()) << "the patient stands just past the string";
  }
}

TEST(DoctorPascalString, GivesNothingWhenTheStringRunsPastItsEnd)
{
  struct Case {
    const char* what;
    ByteList file;
    uint64_t position;
    uint64_t end;               // the limit handed in; 0 for the end of the file
    // 0 where the position already lies at the end or limit, as nothing is read then; otherwise
    // just past the count byte, even when text or pad is what's missing.
    uint64_t positionAfter;     // where the patient is left
  };
  const Case cases[] = {
      {"position at the end of the file", Bytes().u8(3).text("ABC"), 4, 0, 0},
      {"count byte is the last byte", Bytes().text("xx").u8(0), 2, 0, 3},
      {"count reaching past the end", Bytes().u8(5).text("ABC"), 0, 0, 1},
      {"missing pad byte", Bytes().u8(2).text("AB"), 0, 0, 1},
      {"pad byte at the limit", Bytes().u8(2).text("AB").u8(0).text("next"), 0, 3, 1},
      {"position at the limit", Bytes().u8(1).text("A").u8(1).text("B"), 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto patient = QORFileReader::fromBytes(c.file);
    // Zero selects the call without a limit, so no case can test a limit of 0 itself.
    const auto string = c.end == 0 ? DoctorPascalString::initFromPatient(*patient, c.position)
                                   : DoctorPascalString::initFromPatient(*patient, c.position, c.end);
    EXPECT_FALSE(string.has_value());
    EXPECT_EQ(positionOf(*patient), c.positionAfter);
  }
}

TEST(DoctorPascalString, FitsExactlyUpToItsLimit)
{
  auto patient = QORFileReader::fromBytes(Bytes().u8(2).text("AB").u8(0).text("next"));
  // The limit is exclusive: count, text and pad fill positions 0 to 3, so 4 is the smallest that
  // works. With 3, the same bytes give nothing in the test above.
  const auto string = DoctorPascalString::initFromPatient(*patient, 0, 4);
  ASSERT_TRUE(string.has_value());
  EXPECT_EQ(string->string(), "AB");
}

// Printable means 0x20 to 0x7E, judged byte by byte, so line feeds and the bytes of a UTF-8 letter
// count as unprintable. An empty list has nothing unprintable.
TEST(DoctorPascalString, ContainsUnprintableCharacters)
{
  struct Case {
    const char* what;
    ByteList bytes;
    bool unprintable;
  };
  const Case cases[] = {
      {"nothing", {}, false},
      {"blanks", Bytes().text("   "), false},
      {"printable ASCII from blank to tilde", Bytes().text(" AZaz09~"), false},
      {"ending in a line feed", Bytes().text("text\n"), true},
      {"a zero byte", Bytes().text("a").u8(0), true},
      {"DEL", Bytes().u8(0x7F), true},
      {"a byte of 0x80", Bytes().u8(0x80), true},
      {"UTF-8", Bytes().text("caf\xC3\xA9"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(containsUnprintableCharacters(c.bytes), c.unprintable);
  }
}

}  // namespace
}  // namespace auscult
