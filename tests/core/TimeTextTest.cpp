// Frames, seconds and the AIFF clock as the chart shows them.
#include "MetadataFixtures.h"

#include "metadata/TimeText.h"

#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace auscult::test::wave {
namespace {

TEST(TimeText, ClockTimesTimecodesAndFramesRead)
{
  struct Case {
    const char* name;
    // Computed while the table is built, before the loop sets its trace.
    std::string shown;
    std::string expected;
  };
  // Times are rounded to the millisecond before they are split, so 86399.9996 s becomes 86400.000
  // and wraps to midnight. Timecode instead drops the part of a frame: 3600.5 s at 25 is 90012.5
  // frames, and 90012 is one hour and 12 frames. At 30000/1001 one second holds 29.97 frames, so
  // the last whole one is 29 and the seconds still read 0. Input out of range gives an empty
  // string, but a frame count without a usable rate is still shown, just without its time.
  const Case cases[] = {
      {"no time", clockTime(0), "00:00:00.000"},
      {"milliseconds rounded", clockTime(1.0006), "00:00:01.001"},
      {"hours past a day", clockTime(25 * 3600 + 61.25), "25:01:01.250"},
      {"a negative time reads nothing", clockTime(-1), ""},
      {"not a number reads nothing", clockTime(std::nan("")), ""},
      {"a time past reason reads nothing", clockTime(2e12), ""},
      {"a time of day", timeOfDay(3 * 3600 + 191.549).clock, "03:03:11.549"},
      {"a time of day wraps at midnight", timeOfDay(27 * 3600 + 191.549).clock, "03:03:11.549"},
      {"a time rounded up to midnight", timeOfDay(86399.9996).clock, "00:00:00.000"},
      {"a negative time of day reads nothing", timeOfDay(-1).clock, ""},
      {"timecode at 25 frames", timecode(3600.5, 25), "01:00:00:12"},
      {"29.97 frames a second are numbered 0 to 29", timecode(1.0, 30000.0 / 1001), "00:00:00:29"},
      {"timecode without a rate reads nothing", timecode(1.0, 0), ""},
      {"timecode at a rate past 1000 reads nothing", timecode(1.0, 1001), ""},
      {"frames with their time", framesWithTime(4000, 8000.0), "4000 (00:00:00.500)"},
      {"frames without a rate", framesWithTime(4000, std::nullopt), "4000"},
      {"frames at a rate of 0", framesWithTime(4000, 0.0), "4000"},
      {"the AIFF clock's first second", dateSince1904(0), "1904-01-01 00:00:00 UTC"},
      {"the AIFF clock's last second", dateSince1904(0xFFFFFFFFu), "2040-02-06 06:28:15 UTC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shown, c.expected);
  }
}

TEST(TimeText, ATimeOfDayCountsTheMidnightsBeforeIt)
{
  struct Case {
    double seconds;
    uint64_t daysLater;
  };
  // The day count must agree with the rounded clock: 86399.9 stays on the first day, while
  // 86399.9996 rounds up to midnight and counts as 1. 27 hours pass one midnight, and 3 * 86400 +
  // 5 passes three.
  const Case cases[] = {{0, 0}, {86399.9, 0}, {86399.9996, 1}, {27 * 3600 + 191.549, 1}, {3 * 86400 + 5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(timeOfDay(c.seconds).daysLater, c.daysLater);
  }
}
}  // namespace
}  // namespace auscult::test::wave

namespace auscult::test {
namespace {

// The AIFF clock counts seconds from 1904-01-01 in 32 bits: it runs out in 2040.
TEST(AIFFMarkers, CommentTimestampsReadAsDates)
{
  struct Case {
    uint32_t seconds;
    const char* date;
  };
  // Day 59 after 1 January is 29 February in a leap year, here in 1904 and in 2000, a century year
  // that is one; the 3661 s add 01:01:01. 3029529600 is the start of 2000 on this clock, and the
  // last row is the largest 32-bit value.
  const Case cases[] = {
      {0, "1904-01-01 00:00:00 UTC"},
      {59 * 86400 + 3661, "1904-02-29 01:01:01 UTC"},
      {2082844800, "1970-01-01 00:00:00 UTC"},
      {3029529600u + 59 * 86400, "2000-02-29 00:00:00 UTC"},
      {0xFFFFFFFFu, "2040-02-06 06:28:15 UTC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const auto diagnosis = diagnoseAIFF(aiffMarkedFile(4, {chunk("COMT", comtData({{c.seconds, 0, "ab"}}))}));
    // The row shows the stored number with the date after it, as in "0 (1904-01-01 00:00:00 UTC)".
    // The 1 in the name is the comment's number, counted from 1.
    EXPECT_EQ(aiffValue(*diagnosis, "COMT", localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentTimestamp", 1)),
              fmt::format("{} ({})", c.seconds, c.date));
  }
}

}  // namespace
}  // namespace auscult::test
