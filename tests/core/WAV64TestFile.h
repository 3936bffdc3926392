#pragma once

// Wave64 fixtures built in code, and a diagnosis of them, for the WAV64 tests.

#include "chart/ChunkChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "doctors/WAV64Doctor.h"
#include "support/Bytes.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace auscult::test {

using ByteList = std::vector<uint8_t>;

// Bytes 4-15 of the Wave64 GUIDs, as the format's table gives them.
inline const ByteList kRIFFTail = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
inline const ByteList kStandardTail = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
inline const ByteList kMarkerTail = {0x2D, 0x39, 0xD2, 0x11, 0x86, 0xC7, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

// A GUID: four bytes in file order, then TAIL.
inline ByteList guid(std::string_view first, const ByteList& tail = kStandardTail)
{
  return Bytes().text(first).bytes(tail).data();
}
inline ByteList markerGUID()
{
  return Bytes().u8(0x56).u8(0x62).u8(0xF7).u8(0xAB).bytes(kMarkerTail).data();
}
inline ByteList qorvexGUID(std::string_view first)
{
  return Bytes().text(first).text("QorvexSystem").data();
}

// One chunk: its GUID, its size (by default 24 + the data), the data, and
// zeros up to the next multiple of 8.
inline Bytes& chunk(Bytes& out, const ByteList& id, const ByteList& data, std::optional<uint64_t> size = {})
{
  out.bytes(id)                                  // 0: GUID, 16 bytes
      .u64le(size.value_or(24 + data.size()))    // 16: size Z, header included
      .bytes(data)                               // 24: data
      .zeros((8 - data.size() % 8) % 8);         // alignment
  return out;
}

// The data of a "fmt " chunk: 16-bit PCM with CHANNELS channels at 44100 Hz.
inline ByteList pcmFormat(uint16_t channels = 2, uint16_t depth = 16)
{
  const uint16_t blockAlign = static_cast<uint16_t>(channels * (depth / 8));
  return Bytes()
      .u16le(1)                  // 0: compression code, PCM
      .u16le(channels)           // 2: channels
      .u32le(44100)              // 4: sample rate
      .u32le(44100 * blockAlign)  // 8: bytes per second
      .u16le(blockAlign)         // 12: block alignment
      .u16le(depth)              // 14: bits per sample
      .data();
}

// A whole file: the 40-byte header, then CHUNKS. The file size field is the
// file's length unless FILE_SIZE is given.
inline ByteList wave64(const ByteList& chunks, std::optional<uint64_t> fileSize = {})
{
  return Bytes()
      .bytes(guid("riff", kRIFFTail))               // 0: riff GUID
      .u64le(fileSize.value_or(40 + chunks.size()))  // 16: file size F
      .bytes(guid("wave"))                          // 24: wave GUID
      .bytes(chunks)                                // 40: chunks
      .data();
}

// A file of a "fmt " and a "data" chunk, then MORE chunks.
inline ByteList soundFile(const ByteList& more = {})
{
  Bytes chunks;
  chunk(chunks, guid("fmt "), pcmFormat());
  chunk(chunks, guid("data"), ByteList(40, 0x11));
  return wave64(chunks.bytes(more).data());
}

// One diagnosis of BYTES by a WAV64Doctor.
struct Diagnosis {
  explicit Diagnosis(const ByteList& bytes) : patient(QORFileReader::fromBytes(bytes))
  {
    doctor.setChart(&chart);
    doctor.setPatient(patient.get());
    result = doctor.diagnose();
  }

  // The entries after the doctor's own, as chunk rows (nullptr for others).
  std::shared_ptr<ChunkChartEntry> chunkAt(size_t index) const
  {
    return std::dynamic_pointer_cast<ChunkChartEntry>(chart.at(index));
  }
  std::shared_ptr<ErrorChartEntry> errorAt(size_t index) const
  {
    return std::dynamic_pointer_cast<ErrorChartEntry>(chart.at(index));
  }

  std::unique_ptr<QORFileReader> patient;
  Chart chart;
  WAV64Doctor doctor;
  bool result = false;
};

// BYTES as the repair engine leaves them after TREATMENT: cut or zero-extended
// to its file length, then patched in list order.
inline ByteList treated(ByteList bytes, const Treatment& treatment)
{
  if (treatment.fileLength() != 0)
    bytes.resize(treatment.fileLength(), 0);
  for (const auto& patch : treatment.dataTreatments()) {
    const auto& data = patch->data();
    if (bytes.size() < patch->position() + data.size())
      bytes.resize(patch->position() + data.size(), 0);
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(patch->position()));
  }
  return bytes;
}

// Whether a chart is clean: no error rows, no flagged fields, no notes.
inline bool isClean(const Chart& chart)
{
  for (const auto& entry : chart) {
    if (dynamic_cast<const ErrorChartEntry*>(entry.get()) != nullptr || !entry->errors().empty() ||
        entry->level() >= ChartEntryLevelWarning)
      return false;
    for (const auto& content : entry->contents()) {
      if (content.error())
        return false;
    }
  }
  return true;
}

}  // namespace auscult::test
