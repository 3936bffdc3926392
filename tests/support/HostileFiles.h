#pragma once

// Crafted audio files for the tests of hostile input: honest headers with
// sizes and counts that claim gigabytes or billions, and huge chunks of
// valid records. Each builder writes one field per call, as the formats'
// tables give them.

#include "core/WAV64TestFile.h"
#include "support/Bytes.h"
#include "support/TemporaryFolder.h"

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

inline ByteList waveFmt()
{
  return Bytes()
      .text("fmt ").u32le(16)  // 0: ID, size
      .u16le(1)                // 8: format tag, PCM
      .u16le(1)                // 10: channels
      .u32le(8000)             // 12: sample rate
      .u32le(16000)            // 16: bytes per second
      .u16le(2)                // 20: block align
      .u16le(16)               // 22: bits per sample
      .data();
}

inline ByteList wave(uint32_t riffSize, const ByteList& chunks)
{
  return Bytes().text("RIFF").u32le(riffSize).text("WAVE").bytes(waveFmt()).bytes(chunks).data();
}

inline ByteList au(uint32_t dataSize)
{
  return Bytes()
      .text(".snd")    // 0: magic
      .u32be(24)       // 4: data offset
      .u32be(dataSize) // 8: data size
      .u32be(3)        // 12: encoding, 16-bit linear
      .u32be(8000)     // 16: sample rate
      .u32be(1)        // 20: channels
      .data();
}

inline ByteList cueChunk(uint32_t count)
{
  Bytes cue;
  cue.text("cue ").u32le(4 + 24).u32le(count);  // ID, size for one record, count
  cue.u32le(1).u32le(0).text("data").u32le(0).u32le(0).u32le(0);  // one 24-byte cue point
  return cue.data();
}

inline ByteList smplChunk(uint32_t loops)
{
  Bytes smpl;
  smpl.text("smpl").u32le(36 + 24);                       // ID, size for one loop
  smpl.u32le(0).u32le(0).u32le(125000).u32le(60).u32le(0);  // 0: manufacturer .. pitch fraction
  smpl.u32le(0).u32le(0);                                 // 20: SMPTE format, offset
  smpl.u32le(loops).u32le(0);                             // 28: loop count, sampler data
  smpl.u32le(0).u32le(0).u32le(0).u32le(100).u32le(0).u32le(0);  // 36: one 24-byte loop
  return smpl.data();
}

inline ByteList markerChunk(uint32_t count)
{
  Bytes data;
  data.u32le(count);                                   // 0: M
  data.u32le(1).u32le(0).u64le(0).u64le(0).u32le(0).u32le(0);  // 4: one marker, no name
  Bytes chunks;
  chunk(chunks, markerGUID(), data.data());
  return chunks.data();
}

inline ByteList wave64DataOf(uint64_t size)
{
  return Bytes().bytes(guid("data")).u64le(size).data();
}

// -- Files whose sizes and counts are all honest, only huge.

inline ByteList waveFile(const ByteList& chunks)
{
  const ByteList data = Bytes().text("data").u32le(4).u32le(0).data();  // ID, size, two silent frames
  return wave(static_cast<uint32_t>(4 + waveFmt().size() + chunks.size() + data.size()),
              Bytes().bytes(chunks).bytes(data).data());
}

// COUNT in the count field, then POINTS cue points.
inline ByteList cuePoints(uint32_t count, uint32_t points)
{
  Bytes cue;
  cue.text("cue ").u32le(4 + 24 * points).u32le(count);  // ID, size, count
  for (uint32_t i = 0; i < points; ++i)
    cue.u32le(i + 1).u32le(i).text("data").u32le(0).u32le(0).u32le(i);  // ID, position, chunk, starts, offset
  return cue.data();
}

// LOOPS loops, then 4 bytes of sampler data.
inline ByteList smplLoops(uint32_t loops)
{
  Bytes smpl;
  smpl.text("smpl").u32le(36 + 24 * loops + 4);             // ID, size
  smpl.u32le(0).u32le(0).u32le(125000).u32le(60).u32le(0);  // 0: manufacturer .. pitch fraction
  smpl.u32le(0).u32le(0);                                   // 20: SMPTE format, offset
  smpl.u32le(loops).u32le(4);                               // 28: loop count, sampler data size
  for (uint32_t i = 0; i < loops; ++i)
    smpl.u32le(i).u32le(0).u32le(0).u32le(100).u32le(0).u32le(0);  // 36: one 24-byte loop
  smpl.text("ABCD");                                                // sampler data
  return smpl.data();
}

// An AIFF chunk: ID, big-endian size, data and its pad byte.
inline ByteList aiffChunk(std::string_view id, const ByteList& data, std::optional<uint32_t> size = {})
{
  Bytes out;
  out.text(id).u32be(size.value_or(static_cast<uint32_t>(data.size()))).bytes(data);
  if (data.size() % 2 != 0)
    out.u8(0);
  return out.data();
}

// A COMM chunk of 16-bit mono at 44100 Hz: 26 bytes.
inline ByteList aiffComm()
{
  Bytes comm;
  comm.u16be(1).u32be(2).u16be(16);                    // 0: channels, frames, bits per sample
  comm.u8(0x40).u8(0x0E).u8(0xAC).u8(0x44).zeros(6);  // 8: 44100 as an 80-bit float
  return aiffChunk("COMM", comm.data());
}

// FORM AIFF with COMM, SSND and CHUNKS; the FORM size counts them all
// unless FORM_SIZE is given.
inline ByteList aiff(const ByteList& chunks, std::optional<uint32_t> formSize = {})
{
  const ByteList ssnd = aiffChunk("SSND", Bytes().u32be(0).u32be(0).zeros(4).data());  // offset, block size, sound
  const ByteList body = Bytes().text("AIFF").bytes(aiffComm()).bytes(ssnd).bytes(chunks).data();
  return Bytes().text("FORM").u32be(formSize.value_or(static_cast<uint32_t>(body.size()))).bytes(body).data();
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
  Bytes chunks;
  chunk(chunks, guid("fmt "), pcmFormat());
  chunk(chunks, markerGUID(), data.data());
  chunk(chunks, guid("data"), ByteList(8, 0));
  return wave64(chunks.data());
}

inline ByteList cafChunk(std::string_view id, const ByteList& data, std::optional<uint64_t> size = {})
{
  return Bytes().text(id).u64be(size.value_or(data.size())).bytes(data).data();  // ID, 64-bit size, data
}

// The file header and a desc chunk of 16-bit stereo PCM: 52 bytes.
inline ByteList cafHeadAndDesc()
{
  Bytes desc;
  desc.u64be(std::bit_cast<uint64_t>(44100.0)).text("lpcm").u32be(0);  // 0: rate, format, flags
  desc.u32be(4).u32be(1).u32be(2).u32be(16);                             // 16: packet, frames, channels, bits
  return Bytes().text("caff").u16be(1).u16be(0).bytes(cafChunk("desc", desc.data())).data();  // type, version, flags
}

// A CAF file: header, desc, CHUNKS, then a data chunk of four silent frames.
inline ByteList caf(const ByteList& chunks)
{
  return Bytes()
      .bytes(cafHeadAndDesc())
      .bytes(chunks)
      .bytes(cafChunk("data", Bytes().u32be(0).zeros(16).data()))  // edit count, frames
      .data();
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
