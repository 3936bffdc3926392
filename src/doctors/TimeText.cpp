/*
 * Formats seconds and frame counts as text; times outside the accepted range give an empty string.
 */
#include "doctors/TimeText.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace auscult {

std::string clockTime(double seconds)
{
  // Written as a negation so that NaN is refused too. The upper limit keeps the milliseconds
  // within 64 bits.
  if (!(seconds >= 0) || seconds > 1e12)
    return {};
  // Rounding before the split lets it carry: 59.9996 s becomes 60000 ms and shows as 00:01:00.000.
  const auto millis = static_cast<uint64_t>(std::llround(seconds * 1000.0));
  return fmt::format("{:02}:{:02}:{:02}.{:03}", millis / 3600000, millis / 60000 % 60, millis / 1000 % 60,
                     millis % 1000);
}

std::string timecode(double seconds, double frameRate)
{
  if (!(seconds >= 0) || seconds > 1e12 || !(frameRate > 0) || frameRate > 1000)
    return {};
  // Timecode counts frames at the true rate and labels them with the
  // nominal one: 29.97 frames a second are numbered 0 to 29.
  const auto fps = static_cast<uint64_t>(std::max(1.0, std::round(frameRate)));
  // A started frame is not counted: 10 s at 29.97 gives 299 frames, labelled 00:00:09:29.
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

}  // namespace auscult
