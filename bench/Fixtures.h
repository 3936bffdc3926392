#pragma once

// Small audio files built in memory, one call per field of each format's
// table, for the benchmarks: a few chunks, thousands of chunks, and a cue
// chunk with many points.

#include "support/Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace auscult::bench {

using test::Bytes;
using ByteList = std::vector<uint8_t>;

// 44100 as an 80-bit extended float, most significant byte first.
inline const ByteList kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

// The 16-byte PCM format chunk's fields.
inline Bytes& waveFormat(Bytes& b)
{
  return b.u16le(1)        // compression code: PCM
      .u16le(2)            // channels
      .u32le(44100)        // sample rate
      .u32le(44100 * 4)    // bytes per second
      .u16le(4)            // block alignment
      .u16le(16);          // bits per sample
}

// A RIFF WAVE file: fmt, then EXTRA (whole chunks), then AUDIO bytes of data.
inline ByteList waveFile(const ByteList& extra = {}, uint32_t audio = 4096)
{
  Bytes body;
  body.text("WAVE");                                  // form type
  body.text("fmt ").u32le(16);                        // format chunk header
  waveFormat(body);
  body.bytes(extra);
  body.text("data").u32le(audio).zeros(audio);        // sound data
  Bytes file;
  file.text("RIFF").u32le(static_cast<uint32_t>(body.size())).bytes(body.data());
  return file.data();
}

// COUNT chunks "JUNK" of 2 bytes each, in RIFF layout.
inline ByteList waveJunkChunks(size_t count)
{
  Bytes chunks;
  for (size_t i = 0; i < count; ++i)
    chunks.text("JUNK").u32le(2).u16le(0);
  return chunks.data();
}

// A "cue " chunk of COUNT points, 24 bytes each.
inline ByteList waveCueChunk(uint32_t count)
{
  Bytes chunk;
  chunk.text("cue ").u32le(4 + 24 * count).u32le(count);  // header, number of cue points
  for (uint32_t i = 0; i < count; ++i) {
    chunk.u32le(i + 1)        // cue point ID
        .u32le(i * 10)        // play order position
        .text("data")         // data chunk ID
        .u32le(0)             // chunk start
        .u32le(0)             // block start
        .u32le(i * 10);       // sample offset
  }
  return chunk.data();
}

// The Wave64 GUID of chunk CODE: its four characters, then the fixed suffix.
inline Bytes& wave64Guid(Bytes& b, const char* code)
{
  return b.text(code).bytes({0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A});
}

// A Wave64 file: fmt, COUNT junk chunks, data. Every chunk on a multiple of 8.
inline ByteList wave64File(size_t junkChunks = 0, uint32_t audio = 4096)
{
  Bytes chunks;
  wave64Guid(chunks, "fmt ").u64le(24 + 16);         // size counts the 24-byte header
  waveFormat(chunks);
  for (size_t i = 0; i < junkChunks; ++i)
    wave64Guid(chunks, "junk").u64le(24 + 8).u64le(0);
  wave64Guid(chunks, "data").u64le(24 + audio).zeros(audio);
  Bytes file;
  file.text("riff").bytes({0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00});  // RIFF GUID
  file.u64le(40 + chunks.size());                                                                      // whole file
  file.text("wave").bytes({0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A});  // WAVE GUID
  return file.bytes(chunks.data()).data();
}

// An AIFF (or AIFF-C) file: COMM, COUNT "APPL" chunks, SSND.
inline ByteList aiffFile(bool aifc = false, size_t applChunks = 0, uint32_t audio = 4096)
{
  Bytes body;
  body.text(aifc ? "AIFC" : "AIFF");                             // form type
  if (aifc)
    body.text("FVER").u32be(4).u32be(0xA2805140);                // format version: AIFC version 1
  body.text("COMM").u32be(aifc ? 24 : 18);
  body.u16be(2)                                                  // channels
      .u32be(audio / 4)                                          // sample frames
      .u16be(16)                                                 // sample size
      .bytes(kRate44100);                                        // sample rate
  if (aifc)
    body.text("NONE").u8(0).u8(0);                               // compression type, empty name, pad
  for (size_t i = 0; i < applChunks; ++i)
    body.text("APPL").u32be(4).text("test");                     // application signature only
  body.text("SSND").u32be(8 + audio).u32be(0).u32be(0).zeros(audio);  // offset, block size, sound data
  Bytes file;
  file.text("FORM").u32be(static_cast<uint32_t>(body.size())).bytes(body.data());
  return file.data();
}

// A Sun/NeXT AU file: the 24-byte header, then AUDIO bytes of 16-bit PCM.
inline ByteList auFile(uint32_t audio = 4096)
{
  Bytes file;
  file.text(".snd")      // magic
      .u32be(24)         // data offset
      .u32be(audio)      // data size
      .u32be(3)          // encoding: 16-bit linear PCM
      .u32be(44100)      // sample rate
      .u32be(2)          // channels
      .zeros(audio);
  return file.data();
}

// A CAF file: desc, COUNT "free" chunks, data.
inline ByteList cafFile(size_t freeChunks = 0, uint32_t audio = 4096)
{
  Bytes file;
  file.text("caff").u16be(1).u16be(0);                      // file type, version, flags
  file.text("desc").u64be(32);
  file.bytes({0x40, 0xE5, 0x88, 0x80, 0, 0, 0, 0})          // sample rate: 44100 as a double
      .text("lpcm")                                          // format ID
      .u32be(0x06)                                           // flags: signed integer, big-endian
      .u32be(4)                                              // bytes per packet
      .u32be(1)                                              // frames per packet
      .u32be(2)                                              // channels per frame
      .u32be(16);                                            // bits per channel
  for (size_t i = 0; i < freeChunks; ++i)
    file.text("free").u64be(4).u32be(0);
  file.text("data").u64be(4 + audio).u32be(0).zeros(audio);  // edit count, then the audio
  return file.data();
}

}  // namespace auscult::bench
