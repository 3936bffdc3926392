#pragma once

// Small audio files built in memory with the tests' container builders, for
// the benchmarks: a few chunks, thousands of chunks, and a cue chunk with
// many points.

#include "support/AIFFFile.h"
#include "support/AUFile.h"
#include "support/Bytes.h"
#include "support/CAFFile.h"
#include "support/RIFFFile.h"
#include "support/Wave64File.h"

#include <cstdint>
#include <string>
#include <vector>

namespace auscult::bench {

using test::Bytes;
using ByteList = std::vector<uint8_t>;

// A RIFF WAVE file: fmt, then EXTRA (whole chunks), then AUDIO bytes of data.
inline ByteList waveFile(const ByteList& extra = {}, uint32_t audio = 4096)
{
  return test::RIFFFile()
      .chunk("fmt ", test::fmtPCM(2, 44100, 16))
      .raw(extra)
      .chunk("data", ByteList(audio, 0));
}

// COUNT chunks "JUNK" of 2 bytes each, in RIFF layout.
inline ByteList waveJunkChunks(size_t count)
{
  Bytes chunks;
  for (size_t i = 0; i < count; ++i)
    chunks.bytes(test::riffChunk("JUNK", {0, 0}));
  return chunks.data();
}

// A "cue " chunk of COUNT points, 24 bytes each.
inline ByteList waveCueChunk(uint32_t count)
{
  Bytes cue;
  cue.u32le(count);  // number of cue points
  for (uint32_t i = 0; i < count; ++i) {
    cue.u32le(i + 1)   // cue point ID
        .u32le(i * 10)  // play order position
        .text("data")   // data chunk ID
        .u32le(0)       // chunk start
        .u32le(0)       // block start
        .u32le(i * 10);  // sample offset
  }
  return test::riffChunk("cue ", cue.data());
}

// A Wave64 file: fmt, COUNT junk chunks, data. Every chunk on a multiple of 8.
inline ByteList wave64File(size_t junkChunks = 0, uint32_t audio = 4096)
{
  test::Wave64File file;
  file.chunk("fmt ", test::fmtPCM(2, 44100, 16));
  for (size_t i = 0; i < junkChunks; ++i)
    file.chunk("junk", ByteList(8, 0));
  return file.chunk("data", ByteList(audio, 0));
}

// An AIFF (or AIFF-C) file: COMM, COUNT "APPL" chunks, SSND.
inline ByteList aiffFile(bool aifc = false, size_t applChunks = 0, uint32_t audio = 4096)
{
  test::AIFFFile file(aifc ? iff::kAIFCType : iff::kAIFFType);
  if (aifc)
    file.chunk("FVER", test::fverData());  // format version: AIFC version 1
  ByteList comm = test::commFields(2, audio / 4, 16);
  if (aifc)
    comm = test::joined({comm, Bytes().text("NONE").u8(0).u8(0).data()});  // compression type, empty name, pad
  file.chunk("COMM", comm);
  for (size_t i = 0; i < applChunks; ++i)
    file.chunk("APPL", Bytes().text("test"));  // application signature only
  return file.chunk("SSND", test::ssndFields(ByteList(audio, 0)));
}

// A Sun/NeXT AU file: the 24-byte header, then AUDIO bytes of 16-bit PCM.
inline ByteList auFile(uint32_t audio = 4096)
{
  return test::AUFile().dataSize(audio).soundBytes(audio);
}

// A CAF file: desc, COUNT "free" chunks, data.
inline ByteList cafFile(size_t freeChunks = 0, uint32_t audio = 4096)
{
  test::CAFFile file;
  file.chunk("desc", test::Desc{.formatFlags = 0x06});  // signed integer, big-endian
  for (size_t i = 0; i < freeChunks; ++i)
    file.chunk("free", ByteList(4, 0));
  return file.chunk("data", test::cafData(ByteList(audio, 0)));
}

// BYTES as a power loss leaves a RIFF or AIFF file: the container size at 4
// and the size of the audio chunk ID still 0.
inline ByteList sizesNeverWritten(ByteList bytes, const char* audioChunk)
{
  std::fill(bytes.begin() + 4, bytes.begin() + 8, uint8_t{0});
  for (size_t at = 12; at + 8 <= bytes.size(); ++at) {
    if (std::equal(audioChunk, audioChunk + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at) + 8,
                uint8_t{0});
      break;
    }
  }
  return bytes;
}

}  // namespace auscult::bench
