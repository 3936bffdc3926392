#pragma once

#include "platform/CopyPlan.h"
#include "platform/QORError.h"
#include "platform/QORFileReader.h"
#include "rebuild/QORAudioFileReader.h"
#include "salvage/LostHeader.h"
#include "salvage/RawAudioGuess.h"

#include <cstdint>
#include <optional>

namespace auscult {

// The copy a salvage writes of a file whose header is gone, as a plan over
// the file: a new header and format chunk, the audio bytes unchanged, then
// the chunks found after the audio, every size computed for this file.
// Nothing is converted.
class SalvagePlan {
public:
  // The container that holds ENCODING as it is.
  static AudioContainer containerFor(RawEncoding encoding);

  // The audio read as READING at RATE, in the container that holds its
  // encoding as it is: WAVE (RF64 past 4 GiB) for little-endian integers,
  // floats, µ-law, A-law and unsigned 8-bit; AIFF for big-endian integers
  // and signed 8-bit, AIFF-C for big-endian floats. The audio starts at the
  // first whole frame where the bytes look like audio, or at START when given.
  static std::optional<CopyPlan> asReading(QORFileReader& file, const LostHeader& remains, const RawReading& reading,
                                           double rate, std::optional<uint64_t> start, QORError* error = nullptr);

  // The audio in the format and container of REFERENCE, a healthy file of
  // the same recorder: it starts where the reference's audio starts,
  // unless an alignment search over one frame finds samples that run on
  // more smoothly elsewhere, or at START when given. Nothing of the
  // reference but its format and channel layout is taken: its own chunks
  // (the take's description, times, names) stay out.
  static std::optional<CopyPlan> likeReference(QORFileReader& file, const LostHeader& remains,
                                               const QORAudioFileReader& reference, std::optional<uint64_t> start,
                                               QORError* error = nullptr);

  // Where the audio that starts at START ends in FILE, in whole frames of
  // FRAMESIZE: before the chunks found after it, and before the pad byte
  // that made an odd audio chunk even, where one seems to be there.
  static uint64_t audioEnd(QORFileReader& file, const LostHeader& remains, uint64_t start, uint64_t frameSize,
                           std::optional<RawEncoding> encoding);

  // Where the audio starts in FILE for REFERENCE's format, as likeReference finds it.
  static uint64_t alignedStart(QORFileReader& file, const LostHeader& remains, const QORAudioFileReader& reference);
};

}  // namespace auscult
