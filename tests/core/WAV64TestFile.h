#pragma once

// Wave64 fixtures built in code, and a diagnosis of them, for the WAV64 tests.

#include "chart/ChunkChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "doctors/WAV64Doctor.h"
#include "support/Bytes.h"
#include "support/RIFFFile.h"
#include "support/Wave64File.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace auscult::test {

// Thin names over support/Wave64File.h, as the Wave64 tests read them.

// A GUID: four bytes in file order, then TAIL.
inline ByteList guid(std::string_view first, const Wave64GUIDTail& tail = wave64::kStandardTail)
{
  return wave64GUID(first, tail);
}
inline ByteList markerGUID()
{
  return wave64MarkerGUID();
}
inline ByteList qorvexGUID(std::string_view first)
{
  return wave64PrivateGUID(first);
}

// One chunk: its GUID, its size (by default 24 + the data), the data, and
// zeros up to the next multiple of 8.
inline Bytes& chunk(Bytes& out, const ByteList& id, const ByteList& data, std::optional<uint64_t> size = {})
{
  return out.bytes(wave64Chunk(id, data, size));
}

// The data of a "fmt " chunk: PCM with CHANNELS channels at 44100 Hz.
inline ByteList pcmFormat(uint16_t channels = 2, uint16_t depth = 16)
{
  return fmtPCM(channels, 44100, depth);
}

// A whole file: the 40-byte header, then CHUNKS. The file size field is the
// file's length unless FILE_SIZE is given.
inline ByteList wave64File(const ByteList& chunks, std::optional<uint64_t> fileSize = {})
{
  Wave64File file;
  file.raw(chunks);
  if (fileSize)
    file.fileSize(*fileSize);
  return file;
}

// A data chunk of 8 bytes: the sound of a file made to test its other chunks,
// which without it would be a file without sound.
inline ByteList soundChunk()
{
  return wave64Chunk("data", ByteList(8, 0x44));
}

// A file of a "fmt " and a "data" chunk, then MORE chunks.
inline ByteList soundFile(const ByteList& more = {})
{
  Bytes chunks;
  chunk(chunks, guid("fmt "), pcmFormat());
  chunk(chunks, guid("data"), ByteList(40, 0x11));
  return wave64File(chunks.bytes(more).data());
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
