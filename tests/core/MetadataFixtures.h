#pragma once

// The fixtures of the metadata tests: WAVE files of metadata chunks built in
// code and diagnosed, the rows and notes of their charts, the chunks' data
// for the decoders alone, and AIFF files with markers.
#include "AIFFTestFiles.h"
#include "WAVEFixtures.h"

#include "chart/NoteChartEntry.h"
#include "metadata/ChunkFieldReader.h"
#include "platform/FourCharCode.h"
#include "platform/QORFileReader.h"
#include "platform/QORLocalizedString.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

namespace auscult::test::wave {

using ByteList = std::vector<uint8_t>;

inline ByteList concatenated(const std::vector<ByteList>& chunks)
{
  ByteList all;
  for (const ByteList& bytes : chunks)
    all.insert(all.end(), bytes.begin(), bytes.end());
  return all;
}

inline Chart chartOf(const std::vector<ByteList>& chunks)
{
  return diagnoseWAVE(waveFile(concatenated(chunks))).chart;
}

inline std::shared_ptr<ChunkChartEntry> chunkRow(const Chart& chart, std::string_view id)
{
  for (const auto& entry : chart) {
    auto chunk = std::dynamic_pointer_cast<ChunkChartEntry>(entry);
    if (chunk && stringWithFourCharCode(chunk->code()) == id)
      return chunk;
  }
  return nullptr;
}

// The plain value of the first row named by KEY (or, for names from the
// file, by its text); nothing when there is none.
inline std::optional<std::string> valueOf(const ChartEntry& entry, std::string_view name)
{
  for (const ChartEntryContent& row : entry.contents()) {
    if (row.name().key == name || (row.name().key.empty() && row.plainName() == name))
      return row.plainValue();
  }
  return std::nullopt;
}

inline std::optional<std::string> valueNamed(const ChartEntry& entry, const LocalizedText& name)
{
  for (const ChartEntryContent& row : entry.contents()) {
    if (row.name() == name)
      return row.plainValue();
  }
  return std::nullopt;
}

inline std::vector<std::string> noteKeys(const Chart& chart)
{
  std::vector<std::string> keys;
  for (const auto& entry : chart) {
    if (entry->kind() == "note")
      keys.push_back(entry->title().key);
  }
  return keys;
}

inline bool hasNote(const Chart& chart, std::string_view key)
{
  const auto keys = noteKeys(chart);
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A PCM format at RATE with CHANNELS and DEPTH.
inline ByteList fmtAt(uint32_t rate, uint16_t channels = 1, uint16_t depth = 16)
{
  return chunk("fmt ", fmtPCM(channels, rate, depth));
}

// The descriptions of the notes titled KEY, in chart order.
inline std::vector<LocalizedText> noteDescriptions(const Chart& chart, std::string_view key)
{
  std::vector<LocalizedText> descriptions;
  for (const auto& entry : chart) {
    const auto note = std::dynamic_pointer_cast<NoteChartEntry>(entry);
    if (note && note->title().key == key)
      descriptions.push_back(note->description());
  }
  return descriptions;
}

// A smpl chunk of LOOPS, each a start and an end frame.
inline ByteList smplChunk(const std::vector<std::pair<uint32_t, uint32_t>>& loops)
{
  Bytes data;
  data.zeros(28).u32le(static_cast<uint32_t>(loops.size())).u32le(0);  // 28: loops, 32: sampler data size
  uint32_t id = 0;
  for (const auto& [start, end] : loops)
    data.u32le(++id).u32le(0).u32le(start).u32le(end).u32le(0).u32le(0);  // cue ID, type, start, end, fraction, count
  return chunk("smpl", data.data());
}

// What DECODE makes of BYTES as a chunk's data in the byte order ORDER; the
// chunk's first data byte is at offset 0 of the file.
template <typename Decode>
auto decodedFrom(const ByteList& bytes, Decode decode, ByteOrder order = ByteOrder::little)
{
  auto file = QORFileReader::fromBytes(bytes);
  ChunkFieldReader fields(*file, 0, bytes.size(), order);
  return decode(fields);
}

// -- bext

// The 602 fixed bytes of a bext chunk of VERSION, loudness values given.
inline ByteList bextFixed(std::string_view description, uint16_t version, int64_t timeReference,
                   const ByteList& umid = ByteList(64, 0), const ByteList& loudness = ByteList(10, 0))
{
  Bytes bytes;
  ByteList field(description.begin(), description.end());
  field.resize(256);
  bytes.bytes(field);                           // 0: description
  bytes.text("Recorder").zeros(24);             // 256: originator
  bytes.zeros(32);                              // 288: originator reference
  bytes.text("2024-05-17").text("06:30:00");    // 320: date, 330: time
  bytes.u64le(static_cast<uint64_t>(timeReference));  // 338: time reference
  bytes.u16le(version);                         // 346: version
  bytes.bytes(umid);                            // 348: UMID
  bytes.bytes(loudness);                        // 412: loudness
  bytes.zeros(180);                             // 422: reserved
  return bytes.data();
}

// -- iXML

inline std::string ixml(std::string_view speed, std::string_view extra = "")
{
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BWFXML>\n<PROJECT>Feature</PROJECT>\n"
                     "<SCENE>12A</SCENE>\n<TAKE>3</TAKE>\n<TAPE>Day 4</TAPE>\n<CIRCLED>TRUE</CIRCLED>\n") +
         std::string(speed) +
         "<TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT>"
         "<TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>Boom</NAME></TRACK>"
         "<TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX><NAME>Lav &amp; more</NAME></TRACK></TRACK_LIST>\n" +
         std::string(extra) + "</BWFXML>\n";
}

inline constexpr std::string_view kSpeed =
    "<SPEED><TIMECODE_RATE>25/1</TIMECODE_RATE><TIMECODE_FLAG>NDF</TIMECODE_FLAG>"
    "<FILE_SAMPLE_RATE>48000</FILE_SAMPLE_RATE><AUDIO_BIT_DEPTH>16</AUDIO_BIT_DEPTH>"
    "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>0</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>"
    "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>172824000</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO></SPEED>\n";

inline ByteList textBytes(std::string_view text)
{
  return ByteList(text.begin(), text.end());
}

// -- Markers and regions

inline ByteList cuePoint(uint32_t id, uint32_t position)
{
  return Bytes().u32le(id).u32le(position).text("data").u32le(0).u32le(0).u32le(position).data();
}

inline ByteList adtl(const std::vector<ByteList>& records)
{
  return joined({Bytes().text("adtl").data(), concatenated(records)});
}

inline ByteList labelled(std::string_view id, uint32_t cue, std::string_view text)
{
  Bytes data;
  data.u32le(cue).text(text).u8(0);
  return chunk(id, data.data());
}

// -- ID3

// An ID3v2 tag of MAJOR version holding text frames (ID, UTF-8 or Latin-1 text).
inline ByteList id3Tag(uint8_t major, const std::vector<std::pair<std::string, std::string>>& frames, size_t padding = 0)
{
  Bytes body;
  for (const auto& [id, text] : frames) {
    const auto size = static_cast<uint32_t>(text.size() + 1);
    body.text(id);
    if (major == 4)
      body.u8((size >> 21) & 0x7F).u8((size >> 14) & 0x7F).u8((size >> 7) & 0x7F).u8(size & 0x7F);
    else
      body.u32be(size);
    body.u16be(0).u8(major == 4 ? 3 : 0).text(text);
  }
  body.zeros(padding);
  const auto size = static_cast<uint32_t>(body.data().size());
  return Bytes().text("ID3").u8(major).u8(0).u8(0)
      .u8((size >> 21) & 0x7F).u8((size >> 14) & 0x7F).u8((size >> 7) & 0x7F).u8(size & 0x7F)
      .bytes(body.data()).data();
}

// -- ADM

inline ByteList chnaEntry(uint16_t track, std::string_view uid)
{
  return Bytes().u16le(track).text(uid).text("AT_00031001_01").text("AP_00031001").u8(0).data();
}

inline std::string admXML(const std::vector<std::string>& uids)
{
  std::string xml = "<?xml version=\"1.0\"?><ebuCoreMain xmlns=\"urn:ebu:metadata-schema:ebuCore_2014\"><coreMetadata>"
                    "<format><audioFormatExtended><audioProgramme audioProgrammeID=\"APR_1001\"/>"
                    "<audioContent audioContentID=\"ACO_1001\"/><audioObject audioObjectID=\"AO_1001\"/>"
                    "<audioPackFormat audioPackFormatID=\"AP_00031001\"/>";
  for (const std::string& uid : uids)
    xml += "<audioTrackUID UID=\"" + uid + "\"/>";
  return xml + "</audioFormatExtended></format></coreMetadata></ebuCoreMain>";
}

inline ByteList compressed(const std::string& text)
{
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  ByteList out(size);
  compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

}  // namespace auscult::test::wave

namespace auscult::test {

// An AIFF file of FRAMES mono 16-bit frames at 44100 Hz, CHUNKS between COMM
// and SSND, or before COMM when COMM_LAST.
inline ByteList aiffMarkedFile(uint32_t frames, const std::vector<ByteList>& chunks, bool commLast = false)
{
  std::vector<ByteList> all = chunks;
  const ByteList comm = chunk("COMM", commData(1, frames));
  all.insert(commLast ? all.end() : all.begin(), comm);
  all.push_back(chunk("SSND", ssndData(size_t{frames} * 2)));
  return formFile("AIFF", all);
}

inline std::optional<std::string> aiffValue(const AIFFDiagnosis& diagnosis, std::string_view id, const LocalizedText& name)
{
  for (const auto& entry : diagnosis.chart) {
    const auto chunk = std::dynamic_pointer_cast<ChunkChartEntry>(entry);
    if (!chunk || stringWithFourCharCode(chunk->code()) != id)
      continue;
    for (const ChartEntryContent& row : chunk->contents()) {
      if (row.name() == name)
        return row.plainValue();
    }
  }
  return std::nullopt;
}

inline std::vector<std::string> pastAudioNotes(const Chart& chart)
{
  std::vector<std::string> descriptions;
  for (const auto& entry : chart) {
    const auto note = std::dynamic_pointer_cast<NoteChartEntry>(entry);
    if (note && note->title().key == "Doctor_note_positionsPastAudio_title")
      descriptions.push_back(note->description().text);
  }
  return descriptions;
}

}  // namespace auscult::test
