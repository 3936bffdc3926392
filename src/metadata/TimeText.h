#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace auscult {

// SECONDS as hh:mm:ss.mmm, hours counting on past 24.
std::string clockTime(double seconds);
// SECONDS since midnight as a time of day: the clock time within its day,
// and how many midnights came before it.
struct TimeOfDay {
  std::string clock;  // hh:mm:ss.mmm, below 24:00:00.000; empty where SECONDS reads nothing
  uint64_t daysLater = 0;
};
TimeOfDay timeOfDay(double seconds);
// SECONDS as timecode hh:mm:ss:ff at FRAME_RATE frames a second (counted in
// whole frames of the rate rounded, as non-drop timecode counts them).
std::string timecode(double seconds, double frameRate);
// FRAMES of audio at SAMPLE_RATE as "N (hh:mm:ss.mmm)", or N alone without a rate.
std::string framesWithTime(uint64_t frames, std::optional<double> sampleRate);
// SECONDS since 1904-01-01 00:00:00, the AIFF clock, as "yyyy-mm-dd hh:mm:ss UTC".
std::string dateSince1904(uint32_t seconds);

}  // namespace auscult
