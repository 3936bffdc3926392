#pragma once

// Crafted audio files for the tests of hostile input: honest headers with
// sizes and counts that claim gigabytes or billions, and huge chunks of
// valid records. Each builder writes one field per call, as the formats'
// tables give them.

#include "support/AIFFFile.h"
#include "support/AUFile.h"
#include "support/Bytes.h"
#include "support/CAFFile.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"
#include "support/Wave64File.h"

#include <bit>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace auscult::test {

constexpr uint64_t kGigabyte = 1ull << 30;

// BYTES, then zeros up to LENGTH without writing them (a sparse file).
inline std::filesystem::path writeSparse(const TemporaryFolder& folder, const std::string& name, const ByteList& bytes,
                                  uint64_t length)
{
  const auto file = folder.write(name, bytes);
  if (length > bytes.size()) {
    const int descriptor = ::open(file.c_str(), O_WRONLY);
    if (descriptor < 0 || ::ftruncate(descriptor, static_cast<off_t>(length)) != 0)
      throw std::runtime_error("cannot make a sparse file of " + std::to_string(length) + " bytes");
    ::close(descriptor);
  }
  return file;
}

// A fmt chunk of 16-bit mono PCM at 8000 Hz: 24 bytes.
inline ByteList waveFmt()
{
  return riffChunk("fmt ", fmtPCM(1, 8000, 16));
}

// "RIFF", RIFF_SIZE, "WAVE", the fmt chunk, then CHUNKS.
inline ByteList wave(uint32_t riffSize, const ByteList& chunks)
{
  return RIFFFile().raw(waveFmt()).raw(chunks).riffSize(riffSize);
}

// A 24-byte AU header of 16-bit mono PCM at 8000 Hz and no sound data.
inline AUFile auWithDataSize(uint32_t dataSize)
{
  return AUFile().dataSize(dataSize).encoding(3).sampleRate(8000).channels(1).soundBytes(0);
}

// A cue chunk with one cue point and COUNT in its count field.
inline ByteList cueChunk(uint32_t count)
{
  Bytes cue;
  cue.u32le(count);                                                // 0: count
  cue.u32le(1).u32le(0).text("data").u32le(0).u32le(0).u32le(0);  // 4: one 24-byte cue point
  return riffChunk("cue ", cue.data());
}

// A smpl chunk with one loop and LOOPS in its loop count.
inline ByteList smplChunk(uint32_t loops)
{
  Bytes smpl;
  smpl.u32le(0).u32le(0).u32le(125000).u32le(60).u32le(0);        // 0: manufacturer .. pitch fraction
  smpl.u32le(0).u32le(0);                                         // 20: SMPTE format, offset
  smpl.u32le(loops).u32le(0);                                     // 28: loop count, sampler data
  smpl.u32le(0).u32le(0).u32le(0).u32le(100).u32le(0).u32le(0);  // 36: one 24-byte loop
  return riffChunk("smpl", smpl.data());
}

// A Wave64 marker chunk with one marker and COUNT in its count field.
inline ByteList markerChunk(uint32_t count)
{
  Bytes data;
  data.u32le(count);                                           // 0: M
  data.u32le(1).u32le(0).u64le(0).u64le(0).u32le(0).u32le(0);  // 4: one marker, no name
  return wave64Chunk(wave64MarkerGUID(), data.data());
}

// The header of a Wave64 data chunk whose size says SIZE.
inline ByteList wave64DataOf(uint64_t size)
{
  return wave64Chunk(wave64GUID("data"), {}, size, kNoPadding);
}

// -- Files whose sizes and counts are all honest, only huge.

// The fmt chunk, CHUNKS, then a data chunk of two silent frames.
inline ByteList waveFile(const ByteList& chunks)
{
  return RIFFFile().raw(waveFmt()).raw(chunks).chunk("data", ByteList(4, 0));
}

// COUNT in the count field, then POINTS cue points.
inline ByteList cuePoints(uint32_t count, uint32_t points)
{
  Bytes cue;
  cue.u32le(count);  // 0: count
  for (uint32_t i = 0; i < points; ++i)
    cue.u32le(i + 1).u32le(i).text("data").u32le(0).u32le(0).u32le(i);  // ID, position, chunk, starts, offset
  return riffChunk("cue ", cue.data());
}

// LOOPS loops, then 4 bytes of sampler data.
inline ByteList smplLoops(uint32_t loops)
{
  Bytes smpl;
  smpl.u32le(0).u32le(0).u32le(125000).u32le(60).u32le(0);  // 0: manufacturer .. pitch fraction
  smpl.u32le(0).u32le(0);                                   // 20: SMPTE format, offset
  smpl.u32le(loops).u32le(4);                               // 28: loop count, sampler data size
  for (uint32_t i = 0; i < loops; ++i)
    smpl.u32le(i).u32le(0).u32le(0).u32le(100).u32le(0).u32le(0);  // 36: one 24-byte loop
  smpl.text("ABCD");                                                // sampler data
  return riffChunk("smpl", smpl.data());
}

// A COMM chunk of 16-bit mono at 44100 Hz: 26 bytes.
inline ByteList aiffComm()
{
  return aiffChunk("COMM", commFields(1, 2, 16));
}

// FORM AIFF with COMM, SSND and CHUNKS; the FORM size counts them all
// unless FORM_SIZE is given.
inline ByteList aiff(const ByteList& chunks, std::optional<uint32_t> formSize = {})
{
  AIFFFile file;
  file.raw(aiffComm()).chunk("SSND", ssndFields(ByteList(4, 0))).raw(chunks);
  if (formSize)
    file.formSize(*formSize);
  return file;
}

// COUNT markers with IDs 1, 2, ... and empty names: 8 bytes each.
inline ByteList markMarkers(uint16_t count)
{
  Bytes mark;
  mark.u16be(count);  // 0: number of markers
  for (uint32_t i = 1; i <= count; ++i)
    mark.u16be(static_cast<uint16_t>(i)).u32be(i).u8(0).u8(0);  // ID, position, empty name and its pad
  return aiffChunk("MARK", mark.data());
}

// COUNT comments without text, each naming the marker of its number, or
// none when NAMING_MARKERS is false.
inline ByteList comtComments(uint16_t count, bool namingMarkers = true)
{
  Bytes comt;
  comt.u16be(count);  // 0: number of comments
  for (uint32_t i = 1; i <= count; ++i)
    comt.u32be(0).u16be(namingMarkers ? static_cast<uint16_t>(i) : 0).u16be(0);  // timestamp, marker ID, text length
  return aiffChunk("COMT", comt.data());
}

// An instrument whose sustain loop uses markers 30000 and 30001.
inline ByteList instLoop()
{
  Bytes inst;
  inst.u8(60).u8(0).u8(0).u8(127).u8(0).u8(127).u16be(0);  // 0: notes, velocities, gain
  inst.u16be(1).u16be(30000).u16be(30001);                // 8: sustain loop: mode, start, end
  inst.u16be(0).u16be(0).u16be(0);                        // 14: release loop: none
  return aiffChunk("INST", inst.data());
}

// COUNT in the count field, then RECORDS markers with empty names.
inline ByteList wave64Markers(uint32_t count, uint32_t records)
{
  Bytes data;
  data.u32le(count);  // 0: M
  for (uint32_t i = 0; i < records; ++i)
    data.u32le(i + 1).u32le(0).u64le(i).u64le(0).u32le(0).u32le(0);  // ID, pad, position, length, K, pad
  return Wave64File()
      .chunk("fmt ", fmtPCM(2, 44100, 16))
      .raw(wave64Chunk(wave64MarkerGUID(), data.data()))
      .chunk("data", ByteList(8, 0));
}

// The file header and a desc chunk of 16-bit stereo PCM: 52 bytes.
inline ByteList cafHeadAndDesc()
{
  return CAFFile().chunk("desc", Desc());
}

// A CAF file: header, desc, CHUNKS, then a data chunk of four silent frames.
inline ByteList cafWith(const ByteList& chunks)
{
  return CAFFile().chunk("desc", Desc()).raw(chunks).chunk("data", soundData(4));
}

// One 28-byte marker record of mark and regn.
inline Bytes& cafMarker(Bytes& out, uint32_t id)
{
  return out.text("mrkr").u64be(std::bit_cast<uint64_t>(double(id))).u32be(id)  // type, position, ID
      .u8(0).u8(0).u8(0).u8(0).u32be(0).u32be(0);                                 // SMPTE time, offset, channel
}

inline ByteList cafMarks(uint32_t count)
{
  Bytes mark;
  mark.u32be(0).u32be(count);  // time type, marker count
  for (uint32_t i = 1; i <= count; ++i)
    cafMarker(mark, i);
  return cafChunk("mark", mark.data());
}

// COUNT regions of one marker each.
inline ByteList cafRegions(uint32_t count)
{
  Bytes regn;
  regn.u32be(0).u32be(count);  // time type, region count
  for (uint32_t i = 1; i <= count; ++i)
    cafMarker(regn.u32be(i).u32be(0).u32be(1), i);  // ID, flags, marker count, the marker
  return cafChunk("regn", regn.data());
}

inline ByteList cafInfo(uint32_t count)
{
  Bytes info;
  info.u32be(count);  // entry count
  for (uint32_t i = 0; i < count; ++i)
    info.text("key").u8(0).text("value").u8(0);  // two zero-terminated strings
  return cafChunk("info", info.data());
}

inline ByteList cafStrings(uint32_t count)
{
  Bytes strg;
  strg.u32be(count);  // string count
  for (uint32_t i = 0; i < count; ++i)
    strg.u32be(i + 1).u64be(2 * i);  // ID, offset
  for (uint32_t i = 0; i < count; ++i)
    strg.text("s").u8(0);
  return cafChunk("strg", strg.data());
}

}  // namespace auscult::test
