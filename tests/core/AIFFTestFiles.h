#pragma once

// AIFF and AIFF-C files built in memory for the AIFF doctor's tests, and a
// diagnosis of one.

#include "chart/ChunkChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "doctors/AIFFDoctor.h"
#include "support/AIFFFile.h"
#include "support/Bytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace auscult::test {

// Thin names over support/AIFFFile.h, as the AIFF tests read them.

// One chunk as it stands in a file with SIZE in its size field: no pad byte
// is added.
inline ByteList chunkWithSize(std::string_view id, uint32_t size, const ByteList& data)
{
  return aiffChunkWithSize(id, size, data);
}

// One well-formed chunk: ID, size, data, and a zero pad byte after data of
// odd size.
inline ByteList chunk(std::string_view id, const ByteList& data)
{
  return aiffChunk(id, data);
}

// The bytes of A followed by those of B.
inline ByteList joined(const ByteList& a, const ByteList& b)
{
  return joined({a, b});
}

// A FORM file of FORM_TYPE holding CHUNKS; its FORM size counts the bytes
// after the size field, plus SIZE_ERROR.
inline ByteList formFile(std::string_view formType, const std::vector<ByteList>& chunks, int64_t sizeError = 0)
{
  AIFFFile file(formType);
  uint64_t following = formType.size();
  for (const ByteList& c : chunks) {
    file.raw(c);
    following += c.size();
  }
  return file.formSize(static_cast<uint32_t>(static_cast<int64_t>(following) + sizeError));
}

// 44100 Hz as an 80-bit extended float.
inline ByteList rate44100()
{
  return kRate44100;
}

// The 18 bytes of an AIFF COMM chunk.
inline ByteList commData(int16_t channels = 1, uint32_t frames = 2, int16_t depth = 16)
{
  return commFields(static_cast<uint16_t>(channels), frames, static_cast<uint16_t>(depth));
}

// An SSND chunk's data: offset 0, block size 0, then SOUND_BYTES bytes.
inline ByteList ssndData(size_t soundBytes = 4)
{
  return ssndFields(ByteList(soundBytes, 0));
}

// The FVER chunk of every AIFF-C file: the version of May 1990.
inline ByteList fverChunk()
{
  return chunk("FVER", fverData());
}

inline ByteList commChunk()
{
  return chunk("COMM", commData());
}

inline ByteList ssndChunk()
{
  return chunk("SSND", ssndData());
}

// An AIFF file: COMM, SSND, then MORE.
inline ByteList aiffWith(const std::vector<ByteList>& more = {})
{
  std::vector<ByteList> chunks = {commChunk(), ssndChunk()};
  chunks.insert(chunks.end(), more.begin(), more.end());
  return formFile("AIFF", chunks);
}

// The 20 bytes of an INST chunk.
struct Instrument {
  int8_t baseNote = 60;
  int8_t detune = 0;
  int8_t lowNote = 0;
  int8_t highNote = 127;
  int8_t lowVelocity = 1;
  int8_t highVelocity = 127;
  int16_t gain = 0;
  uint16_t sustainLoopMode = 0;
  int16_t sustainLoopStart = 0;
  int16_t sustainLoopEnd = 0;
  uint16_t releaseLoopMode = 0;
  int16_t releaseLoopStart = 0;
  int16_t releaseLoopEnd = 0;

  ByteList data() const
  {
    return Bytes()
        .u8(static_cast<uint8_t>(baseNote))            // 0: base note
        .u8(static_cast<uint8_t>(detune))              // 1: detune
        .u8(static_cast<uint8_t>(lowNote))             // 2: lowest note
        .u8(static_cast<uint8_t>(highNote))            // 3: highest note
        .u8(static_cast<uint8_t>(lowVelocity))         // 4: lowest velocity
        .u8(static_cast<uint8_t>(highVelocity))        // 5: highest velocity
        .u16be(static_cast<uint16_t>(gain))            // 6: gain
        .u16be(sustainLoopMode)                        // 8: sustain loop mode
        .u16be(static_cast<uint16_t>(sustainLoopStart))  // 10: sustain loop start marker
        .u16be(static_cast<uint16_t>(sustainLoopEnd))    // 12: sustain loop end marker
        .u16be(releaseLoopMode)                        // 14: release loop mode
        .u16be(static_cast<uint16_t>(releaseLoopStart))  // 16: release loop start marker
        .u16be(static_cast<uint16_t>(releaseLoopEnd))    // 18: release loop end marker
        .data();
  }
};

// A Pascal string: count byte, text, and PAD after text of even length.
inline ByteList pascalString(std::string_view text, uint8_t pad = 0)
{
  Bytes bytes;
  bytes.u8(static_cast<uint8_t>(text.size())).text(text);
  if (text.size() % 2 == 0)
    bytes.u8(pad);
  return bytes.data();
}

struct Marker {
  int16_t id;
  uint32_t position;
  ByteList name;  // as stored, a Pascal string
};

// A MARK chunk's data; COUNT stands in the count field (by default the
// number of MARKERS).
inline ByteList markData(const std::vector<Marker>& markers, int count = -1)
{
  Bytes bytes;
  bytes.u16be(static_cast<uint16_t>(count < 0 ? markers.size() : count));  // 0: number of markers
  for (const Marker& marker : markers) {
    bytes.u16be(static_cast<uint16_t>(marker.id))  // +0: marker ID
        .u32be(marker.position)                    // +2: position
        .bytes(marker.name);                       // +6: name
  }
  return bytes.data();
}

struct Comment {
  uint32_t timestamp;
  int16_t marker;
  std::string text;
  std::optional<uint8_t> pad = uint8_t{0};  // after text of odd length; none leaves it out
};

// A COMT chunk's data; COUNT stands in the count field (by default the
// number of COMMENTS).
inline ByteList comtData(const std::vector<Comment>& comments, int count = -1)
{
  Bytes bytes;
  bytes.u16be(static_cast<uint16_t>(count < 0 ? comments.size() : count));  // 0: number of comments
  for (const Comment& comment : comments) {
    bytes.u32be(comment.timestamp)                     // +0: timestamp
        .u16be(static_cast<uint16_t>(comment.marker))  // +4: marker ID
        .u16be(static_cast<uint16_t>(comment.text.size()))  // +6: text length
        .text(comment.text);                           // +8: text
    if (comment.text.size() % 2 == 1 && comment.pad)
      bytes.u8(*comment.pad);  // pad byte
  }
  return bytes.data();
}

struct AIFFDiagnosis {
  std::unique_ptr<QORFileReader> patient;
  Chart chart;
  AIFFDoctor doctor;
  bool completes = false;

  // The chunk entry of the chunk with ID, or nullptr.
  std::shared_ptr<ChunkChartEntry> chunkEntry(uint32_t code) const
  {
    for (const auto& entry : chart) {
      auto chunk = std::dynamic_pointer_cast<ChunkChartEntry>(entry);
      if (chunk && chunk->code() == code)
        return chunk;
    }
    return nullptr;
  }
};

inline std::unique_ptr<AIFFDiagnosis> diagnoseAIFF(const ByteList& file)
{
  auto diagnosis = std::make_unique<AIFFDiagnosis>();
  diagnosis->patient = QORFileReader::fromBytes(file);
  diagnosis->doctor.setChart(&diagnosis->chart);
  diagnosis->doctor.setPatient(diagnosis->patient.get());
  diagnosis->completes = diagnosis->doctor.diagnose();
  return diagnosis;
}

}  // namespace auscult::test
