/*
 * Exercises the layer that touches files, bytes and text: reading and writing at a position,
 * creating, moving and asking about files, and turning codes, 80-bit floats and message keys into
 * usable values. Inputs are mostly built in code with Bytes and put into a TemporaryFolder, or
 * handed to a reader straight from memory. Failures are checked as closely as successes, through
 * the returned value, the QORError text and the arguments a failed call must leave alone.
 * Conversions and text codes run from tables of cases, each with a trace so that a failure names
 * its row.
 */
#include "platform/FileURL.h"
#include "platform/FourCharCode.h"
#include "platform/QORError.h"
#include "platform/QORExtended80.h"
#include "platform/QORFileReader.h"
#include "platform/QORFileWriter.h"
#include "platform/QORLocalizedString.h"
#include "support/Bytes.h"
#include "support/FileModes.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace auscult {
namespace {

using test::Bytes;
using test::TemporaryFolder;

// The same checks run on a reader of a file on disk and of bytes in memory.
class ReaderTest : public ::testing::TestWithParam<bool> {
protected:
  // The test parameter picks the source: true writes the bytes to a file and opens it, false reads
  // them from memory. Both must behave alike in each test below.
  std::unique_ptr<QORFileReader> reader(const std::vector<uint8_t>& bytes)
  {
    if (!GetParam())
      return QORFileReader::fromBytes(bytes);
    return QORFileReader::open(folder.write("patient", bytes));
  }
  // A member rather than a local of reader(), so the folder outlives the readers held in the test
  // bodies.
  TemporaryFolder folder;
};

TEST_P(ReaderTest, ReadsValuesAsLittleEndianFileBytes)
{
  // The fields take 1 + 2 + 4 + 8 = 15 bytes and start at offsets 0, 1, 3 and 7, so the wider ones
  // are read from unaligned places. 0x0203 lies in the file as 03 02.
  auto patient = reader(Bytes().u8(0x01).u16le(0x0203).u32le(0x04050607).u64le(0x08090A0B0C0D0E0Full));
  uint8_t c = 0;
  uint16_t s = 0;
  uint32_t i = 0;
  uint64_t q = 0;
  EXPECT_TRUE(patient->getCharValue(c));
  EXPECT_TRUE(patient->getShortValue(s));
  EXPECT_TRUE(patient->getIntValue(i));
  EXPECT_TRUE(patient->getLongLongValue(q));
  EXPECT_EQ(c, 0x01);
  EXPECT_EQ(s, 0x0203);
  EXPECT_EQ(i, 0x04050607u);
  EXPECT_EQ(q, 0x08090A0B0C0D0E0Full);
  uint64_t position = 0;
  patient->getPosition(position);
  EXPECT_EQ(position, 15u);
  EXPECT_EQ(patient->length(), 15u);
}

TEST_P(ReaderTest, AReadPastTheEndFailsAndChangesNothing)
{
  auto patient = reader(Bytes().text("abcdef"));
  // Two of the six bytes are left, too few for a four-byte value.
  patient->setPosition(4);
  // A marker that would show a partial read: the failed call may not store even the two bytes it
  // could have had.
  uint32_t value = 0xDEADBEEF;
  QORError error;
  EXPECT_FALSE(patient->getIntValue(value, &error));
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_FALSE(error.localizedDescription().empty());
  uint64_t position = 0;
  patient->getPosition(position);
  EXPECT_EQ(position, 4u);

  std::vector<uint8_t> data{9};
  EXPECT_FALSE(patient->getData(data, 3));
  EXPECT_EQ(data, std::vector<uint8_t>{9});
  // A length near 2^64 must fail before anything is allocated.
  EXPECT_FALSE(patient->getData(data, std::numeric_limits<uint64_t>::max()));
  // From this position a length of 1 makes the end wrap to 0, and a length of 2 makes it wrap to
  // 1. A bounds check that simply added the two would let both reads through.
  patient->setPosition(std::numeric_limits<uint64_t>::max());
  EXPECT_FALSE(patient->getData(data, 1));
  uint16_t shortValue = 7;
  EXPECT_FALSE(patient->getShortValue(shortValue));
  EXPECT_EQ(shortValue, 7);

  // The reader stays usable after the failures, and the read that ends exactly at the last byte
  // succeeds.
  patient->setPosition(4);
  EXPECT_TRUE(patient->getData(data, 2));
  EXPECT_EQ(data, (std::vector<uint8_t>{'e', 'f'}));
  // A read of nothing succeeds even at the end, and it empties the vector instead of leaving "ef"
  // in it.
  EXPECT_TRUE(patient->getData(data, 0));
  EXPECT_TRUE(data.empty());
}

// The length goes in as the room in the buffer and comes out as the bytes read. Unlike getData, a
// short read counts as success: with 2 bytes left, asking for 8 gives true and 2. Only when
// nothing is left does the call fail, with length 0.
TEST_P(ReaderTest, GetBufferReadsWhatIsLeft)
{
  auto patient = reader(Bytes().text("abcdef"));
  patient->setCached(false);
  char buffer[8] = {};
  uint64_t length = 4;
  EXPECT_TRUE(patient->getBuffer(buffer, length));
  EXPECT_EQ(length, 4u);
  length = 8;
  EXPECT_TRUE(patient->getBuffer(buffer, length));
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  // The length has to be set again before each call, since the last one overwrote it with 2.
  length = 8;
  EXPECT_FALSE(patient->getBuffer(buffer, length));
  EXPECT_EQ(length, 0u);
}

// The name function makes results show as Disk or Memory instead of a bare index.
INSTANTIATE_TEST_SUITE_P(DiskAndMemory, ReaderTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

TEST(QORFileReader, ReadsAcrossItsCacheBlocks)
{
  TemporaryFolder folder;
  std::vector<uint8_t> bytes(200000);
  // Neighbouring bytes differ, so a read that is off by one shows. The first four are 00 07 0E 15,
  // which makes the value at position 0 0x150E0700.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 7);
  auto patient = QORFileReader::open(folder.write("big", bytes));
  // Reads at 65534, 65535 and 131070 straddle multiples of 65536, the one at 199996 takes the last
  // four bytes, and the last one jumps back to near the start.
  for (const uint64_t position : {0ull, 65534ull, 65535ull, 131070ull, 199996ull, 10ull}) {
    SCOPED_TRACE(position);
    patient->setPosition(position);
    uint32_t value = 0;
    ASSERT_TRUE(patient->getIntValue(value));
    // The top byte is cast first because a uint8_t promotes to int, and 128 or more shifted by 24
    // would reach the sign bit.
    const uint32_t expected = bytes[position] | bytes[position + 1] << 8 | bytes[position + 2] << 16 |
                              static_cast<uint32_t>(bytes[position + 3]) << 24;
    EXPECT_EQ(value, expected);
  }
}

TEST(QORFileReader, OpeningFailsWithTheReason)
{
  TemporaryFolder folder;
  QORError error;
  // Failure is a null reader, and the message must hold both the file's name and the system's
  // reason.
  EXPECT_EQ(QORFileReader::open(folder / "missing.wav", &error), nullptr);
  EXPECT_NE(error.localizedDescription().find("missing.wav"), std::string::npos);
  EXPECT_NE(error.localizedDescription().find("No such file"), std::string::npos);
  EXPECT_EQ(QORFileReader::open(folder.path(), &error), nullptr);
  EXPECT_NE(error.localizedDescription().find("directory"), std::string::npos);
}

// A file being written is its owner's alone, whatever the umask lets through;
// the writer then gives it the bits it asks for, the umask aside.
TEST(FileURL, CreatesAPrivateFileThatTheWriterOpensUp)
{
  // With a umask of 0 nothing is masked off, so the 0600 seen below must come from createFile
  // itself.
  const test::ScopedUmask open(0);
  TemporaryFolder folder;
  const auto file = folder / "out";
  ASSERT_TRUE(FileURL::createFile(file));
  EXPECT_EQ(test::modeOf(file), 0600);
  auto writer = QORFileWriter::open(file);
  ASSERT_NE(writer, nullptr);
  // Adds up to 0400 + 0200 + 0040 + 0004 = 0644.
  const auto wanted = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read | std::filesystem::perms::others_read;
  EXPECT_TRUE(writer->setPermissions(wanted));
  EXPECT_EQ(test::modeOf(file), 0644);
  EXPECT_EQ(FileURL::permissions(file), wanted);
  // A missing file gives no value at all, which keeps it apart from a file whose permission bits
  // are all clear.
  EXPECT_EQ(FileURL::permissions(folder / "missing"), std::nullopt);
}

TEST(QORFileWriter, WritesAtItsPosition)
{
  TemporaryFolder folder;
  const auto file = folder / "out";
  ASSERT_TRUE(FileURL::createFile(file));
  EXPECT_FALSE(FileURL::createFile(file));  // never replaces a file
  auto writer = QORFileWriter::open(file);
  ASSERT_NE(writer, nullptr);
  EXPECT_TRUE(writer->writeData(Bytes().text("abcdef")));
  // Writing in the middle overwrites without cutting off the rest: "abcdef" becomes "abXYef".
  EXPECT_TRUE(writer->setPosition(2));
  EXPECT_TRUE(writer->writeData(Bytes().text("XY")));
  // Position 8 is two past the end at 6. The skipped bytes 6 and 7 read back as zeros, and the
  // file ends up 9 bytes long.
  EXPECT_TRUE(writer->setPosition(8));
  EXPECT_TRUE(writer->writeData(Bytes().text("Z")));
  EXPECT_TRUE(writer->flush());
  EXPECT_TRUE(writer->synchronize());
  EXPECT_TRUE(writer->close());
  EXPECT_EQ(TemporaryFolder::read(file), (std::vector<uint8_t>{'a', 'b', 'X', 'Y', 'e', 'f', 0, 0, 'Z'}));
}

TEST(FileURL, AnswersAboutFiles)
{
  TemporaryFolder folder;
  const auto file = folder.write("take one.final.wav", Bytes().text("12345"));
  EXPECT_TRUE(FileURL::existsAsFile(file));
  EXPECT_FALSE(FileURL::existsAsFile(folder.path()));
  EXPECT_FALSE(FileURL::existsAsFile(folder / "missing"));
  uint64_t size = 0;
  EXPECT_TRUE(FileURL::getSizeOfFile(file, size));
  EXPECT_EQ(size, 5u);
  EXPECT_TRUE(FileURL::modificationDate(file).has_value());
  EXPECT_FALSE(FileURL::modificationDate(folder / "missing").has_value());
  // Only the last extension is dropped, so the inner dot and the space survive.
  EXPECT_EQ(FileURL::filename(file), "take one.final");
  EXPECT_TRUE(std::filesystem::is_directory(FileURL::temporaryDirectory()));

  const auto other = folder.write("other", Bytes().text("x"));
  // A move replaces a file already at the target, where createFile refuses: the five bytes "12345"
  // give way to the single "x".
  EXPECT_TRUE(FileURL::moveTo(other, file));
  EXPECT_EQ(TemporaryFolder::read(file), std::vector<uint8_t>{'x'});
  EXPECT_FALSE(std::filesystem::exists(other));
  QORError error;
  EXPECT_FALSE(FileURL::moveTo(folder / "missing", file, &error));
  EXPECT_FALSE(error.localizedDescription().empty());
  EXPECT_TRUE(FileURL::synchronizeFolder(folder.path()));
}

TEST(FourCharCode, ShowsCodesAsOneReadableLine)
{
  struct Case {
    uint32_t code;
    const char* text;
  };
  // The first character is the most significant byte, so 0x4A554E4B reads "JUNK". Bytes outside
  // printable ASCII become \x and exactly two hex digits, which is why the ABC after \xE9 is plain
  // text.
  const Case cases[] = {
      {fourCharCode("JUNK"), "JUNK"},
      {0x4A554E4B, "JUNK"},
      {fourCharCode("fmt "), "fmt "},
      {fourCharCode("(c) "), "(c) "},
      {0x00000000, "\\x00\\x00\\x00\\x00"},
      {0x41420A7F, "AB\\x0A\\x7F"},
      {0xE9414243, "\\xE9ABC"},
      {0x415C4243, "A\\x5CBC"},  // a backslash is escaped too, so the form is unambiguous
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(stringWithFourCharCode(c.code), c.text);
  }
}

TEST(QORExtended80, ConvertsEveryKindOfValue)
{
  struct Case {
    const char* what;
    std::array<uint8_t, 10> bytes;
    double value;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // The first two bytes hold the sign and an exponent biased by 16383, the other eight a mantissa
  // with its leading 1 written out. For 44100 the exponent is 0x400E - 0x3FFF = 15 and the
  // mantissa starts with 0xAC44, which is 44100 itself. 22050 has the same mantissa with exponent
  // 14. Values beyond a double's range become infinity or zero.
  const Case cases[] = {
      {"44100", {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100.0},
      {"48000", {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 48000.0},
      {"8000", {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}, 8000.0},
      {"1", {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1.0},
      {"-2", {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}, -2.0},
      {"0.5", {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.5},
      {"22050", {0x40, 0x0D, 0xAC, 0x44, 0x00, 0, 0, 0, 0, 0}, 22050.0},
      {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {"negative zero", {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -0.0},
      {"largest double", {0x43, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8, 0x00}, std::numeric_limits<double>::max()},
      {"smallest normal double", {0x3C, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0}, std::numeric_limits<double>::min()},
      {"smallest double denormal", {0x3B, 0xCD, 0x80, 0, 0, 0, 0, 0, 0, 0}, std::numeric_limits<double>::denorm_min()},
      {"too large", {0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, infinity},
      {"extended denormal", {0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {"infinity", {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, infinity},
      {"negative infinity", {0xFF, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0}, -infinity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double value = QORDoubleFromExtended80(c.bytes.data());
    EXPECT_EQ(value, c.value);
    // -0.0 equals 0.0, so only the sign bit shows whether a negative zero kept its sign.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
  }
  // Kept out of the table because NaN compares unequal even to itself.
  const uint8_t nan[10] = {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::isnan(QORDoubleFromExtended80(nan)));
}

TEST(QORLocalizedString, LooksUpAndFormatsTexts)
{
  EXPECT_EQ(QORLocalizedString("Clinic_startingDiagnosis"), "Starting diagnosis");
  // An unknown key comes back as its own text, so hasLocalizedString is the way to tell whether a
  // text exists.
  EXPECT_EQ(QORLocalizedString("No_such_key"), "No_such_key");
  EXPECT_TRUE(hasLocalizedString("Clinic_repair"));
  EXPECT_FALSE(hasLocalizedString("No_such_key"));
  EXPECT_EQ(QORLocalizedFormat("Clinic_identifiedAs", "AU"), "Identified as AU file");
  // Too few arguments keep the text rather than lose it.
  EXPECT_EQ(QORLocalizedFormat("Clinic_identifiedAs"), "Identified as {} file");
  // The result carries the key beside the finished text, so code can recognise a message without
  // depending on its wording.
  const LocalizedText text = localizedFormat("Clinic_error_notEnoughData_description", uint64_t{3});
  EXPECT_EQ(text.key, "Clinic_error_notEnoughData_description");
  EXPECT_NE(text.text.find("only 3 bytes"), std::string::npos);
}

}  // namespace
}  // namespace auscult
