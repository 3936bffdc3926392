#include "metadata/TimeText.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace auscult {

std::string clockTime(double seconds)
{
  if (!(seconds >= 0) || seconds > 1e12)
    return {};
  const auto millis = static_cast<uint64_t>(std::llround(seconds * 1000.0));
  return fmt::format("{:02}:{:02}:{:02}.{:03}", millis / 3600000, millis / 60000 % 60, millis / 1000 % 60,
                     millis % 1000);
}

TimeOfDay timeOfDay(double seconds)
{
  constexpr uint64_t kMillisecondsADay = 86400000;
  if (!(seconds >= 0) || seconds > 1e12)
    return {};
  // Rounded before the wrap: 23:59:59.9996 is midnight of the next day.
  const auto millis = static_cast<uint64_t>(std::llround(seconds * 1000.0));
  return {clockTime(static_cast<double>(millis % kMillisecondsADay) / 1000.0), millis / kMillisecondsADay};
}

std::string timecode(double seconds, double frameRate)
{
  if (!(seconds >= 0) || seconds > 1e12 || !(frameRate > 0) || frameRate > 1000)
    return {};
  // Timecode counts frames at the true rate and labels them with the
  // nominal one: 29.97 frames a second are numbered 0 to 29.
  const auto fps = static_cast<uint64_t>(std::max(1.0, std::round(frameRate)));
  const auto frames = static_cast<uint64_t>(seconds * frameRate);
  const uint64_t whole = frames / fps;
  return fmt::format("{:02}:{:02}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60, frames % fps);
}

std::string framesWithTime(uint64_t frames, std::optional<double> sampleRate)
{
  if (!sampleRate || !(*sampleRate > 0))
    return fmt::format("{}", frames);
  return fmt::format("{} ({})", frames, clockTime(static_cast<double>(frames) / *sampleRate));
}

std::string dateSince1904(uint32_t seconds)
{
  // Days since 1904-01-01 to a civil date: shifted to 0000-03-01, so that a
  // leap day ends each year, counted in 400-year eras of 146097 days.
  constexpr int64_t kDaysFrom0000March1To1904 = 695361;
  const int64_t days = seconds / 86400 + kDaysFrom0000March1To1904;
  const int64_t era = days / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 for March
  const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  const uint32_t time = seconds % 86400;
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", year, month, day, time / 3600, time / 60 % 60,
                     time % 60);
}

}  // namespace auscult
