// The text chart in a terminal: text from the file keeps the chart's shape.
#include "support/Bytes.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace auscult {
namespace {

using test::Bytes;

// A 16-bit mono WAVE file with a bext chunk whose description is TEXT.
std::vector<uint8_t> waveWithDescription(const std::string& text)
{
  Bytes bext;
  // The chunk is fixed at 602 bytes, so TEXT must be no longer, or the unsigned subtraction wraps.
  // The 40 bytes used below leave 562 zeros.
  bext.text(text).zeros(602 - text.size());
  Bytes chunks;
  chunks.text("fmt ").u32le(16).u16le(1).u16le(1).u32le(8000).u32le(16000).u16le(2).u16le(16);
  chunks.text("bext").u32le(602).bytes(bext.data());
  chunks.text("data").u32le(4).zeros(4);
  return Bytes().text("RIFF").u32le(static_cast<uint32_t>(4 + chunks.data().size())).text("WAVE").bytes(chunks.data()).data();
}

// An AIFF file whose NAME chunk holds TEXT.
std::vector<uint8_t> aiffWithName(const std::string& text)
{
  Bytes chunks;
  // The sample rate is an 80-bit extended float: exponent 0x400B - 0x3FFF = 12 and mantissa 0xFA /
  // 0x80 = 1.953125 give 1.953125 * 4096 = 8000 Hz.
  chunks.text("COMM").u32be(18).u16be(1).u32be(2).u16be(16).bytes({0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});
  // 12 is the offset and block size fields (8) plus 4 sound bytes, the 2 mono 16-bit frames COMM
  // declares.
  chunks.text("SSND").u32be(12).u32be(0).u32be(0).zeros(4);
  chunks.text("NAME").u32be(static_cast<uint32_t>(text.size())).text(text);
  // The pad byte is left out of the NAME size but counted in the FORM size.
  if (text.size() % 2 == 1)
    chunks.u8(0);
  return Bytes().text("FORM").u32be(static_cast<uint32_t>(4 + chunks.data().size())).text("AIFF").bytes(chunks.data()).data();
}

std::string chartOf(const std::vector<uint8_t>& file, const char* name)
{
  test::TemporaryFolder folder;
  return test::runProcess(AUSCULT_CLI, {folder.write(name, file).string()}).out;
}

TEST(ChartText, PrintsEachLineOfADecodedTextUnderItsField)
{
  const std::string chart = chartOf(waveWithDescription("sSPEED=025.000-ND\r\nzTAKE=3\r\ngSCENE=12A\r\n"), "take.wav");
  const size_t speed = chart.find("sSPEED=025.000-ND");
  ASSERT_NE(speed, std::string::npos) << chart;
  // If no line break comes before, rfind gives npos and the unsigned arithmetic wraps to the plain
  // offset, still the right column.
  const size_t column = speed - chart.rfind('\n', speed) - 1;
  for (const char* line : {"zTAKE=3", "gSCENE=12A"}) {
    SCOPED_TRACE(line);
    const size_t at = chart.find(line);
    ASSERT_NE(at, std::string::npos) << chart;
    EXPECT_EQ(at - chart.rfind('\n', at) - 1, column) << chart;  // at the value column
  }
  EXPECT_EQ(chart.find('\r'), std::string::npos);
}

TEST(ChartText, EscapesControlBytesFromTheFile)
{
  const std::string chart = chartOf(aiffWithName("ab\x1b[31mc"), "name.aiff");
  EXPECT_EQ(chart.find('\x1b'), std::string::npos) << chart;
  // Only the escape byte is rewritten, as four visible characters; the printable [31m stays.
  EXPECT_NE(chart.find("ab\\x1B[31m"), std::string::npos) << chart;
}

}  // namespace
}  // namespace auscult
