#pragma once

// Patients for tests of the copy itself: one repaired by copy and patch, one
// by rebuilding its container, each holding the audio bytes asked for.
#include "support/AUFile.h"
#include "support/Bytes.h"
#include "support/RIFFFile.h"

namespace auscult::test {

// Bytes counting through 251 values, so that a block moved or lost shows.
inline ByteList countingAudio(uint32_t bytes)
{
  ByteList audio(bytes);
  for (uint32_t i = 0; i < bytes; ++i)
    audio[i] = static_cast<uint8_t>(i % 251);
  return audio;
}

// 16-bit mono AU of AUDIO_BYTES whose data size is one frame short: copied and patched.
inline ByteList auWithShortDataSize(uint32_t audioBytes, uint32_t rate)
{
  return AUFile().dataSize(audioBytes - 2).sampleRate(rate).channels(1).sound(countingAudio(audioBytes));
}

// 16-bit stereo WAVE whose odd LIST chunk lacks its pad byte before the
// chunk after it: rebuilt.
inline ByteList waveWithUnpaddedList(uint32_t audioBytes, uint32_t rate)
{
  const ByteList info = Bytes().text("INFO").bytes(riffChunk("ICMT", textBytes("x"), kNoPadding));  // 13 bytes
  return RIFFFile()
      .chunk("fmt ", fmtPCM(2, rate, 16))
      .chunk("data", countingAudio(audioBytes))
      .chunk("LIST", info, kNoPadding)
      .chunk("JUNK", {});  // right after the LIST's data, where its pad byte belongs
}

}  // namespace auscult::test
