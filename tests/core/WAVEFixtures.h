#pragma once

// RIFF WAVE fixtures built in code, and a diagnosis of them by WAVEDoctor.

#include "doctors/WAVEDoctor.h"
#include "support/Bytes.h"
#include "support/RIFFFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// In a namespace of their own: other formats' fixtures have helpers of the
// same names and signatures, and inline functions must not meet at link time.
namespace auscult::test::wave {

// Thin names over support/RIFFFile.h, as the WAVE tests read them.

using auscult::test::joined;

// A chunk as it stands in the file: its ID, its size Z (little-endian), the
// Z data bytes and, when Z is odd, a zero pad byte.
inline std::vector<uint8_t> chunk(std::string_view id, const std::vector<uint8_t>& data)
{
  return riffChunk(id, data);
}

// "RIFF", the size of what follows it, "WAVE", then CHUNKS.
inline std::vector<uint8_t> waveFile(const std::vector<uint8_t>& chunks)
{
  return RIFFFile().raw(chunks);
}

// The 16 bytes of a PCM "fmt " chunk at 8000 Hz.
inline std::vector<uint8_t> fmtData(int16_t channels = 1, int16_t depth = 16)
{
  return fmtPCM(static_cast<uint16_t>(channels), 8000, static_cast<uint16_t>(depth));
}

inline std::vector<uint8_t> fmtChunk(int16_t channels = 1, int16_t depth = 16)
{
  return chunk("fmt ", fmtData(channels, depth));
}

// A "data" chunk of FRAMES silent 16-bit mono frames.
inline std::vector<uint8_t> dataChunk(size_t frames = 4)
{
  return chunk("data", std::vector<uint8_t>(frames * 2, 0));
}

// What one diagnosis left: the doctor's entries (the chart holds nothing
// else), its result and its treatments.
struct WAVEDiagnosis {
  Chart chart;
  bool completed = false;
  std::vector<std::shared_ptr<Treatment>> treatments;

  std::shared_ptr<ChunkChartEntry> chunkAt(size_t index) const
  {
    return index < chart.size() ? std::dynamic_pointer_cast<ChunkChartEntry>(chart[index]) : nullptr;
  }
  std::shared_ptr<ErrorChartEntry> errorAt(size_t index) const
  {
    return index < chart.size() ? std::dynamic_pointer_cast<ErrorChartEntry>(chart[index]) : nullptr;
  }
};

template <typename SomeDoctor = WAVEDoctor>
WAVEDiagnosis diagnoseWAVE(const std::vector<uint8_t>& bytes)
{
  auto patient = QORFileReader::fromBytes(bytes);
  WAVEDiagnosis diagnosis;
  SomeDoctor doctor;
  doctor.setChart(&diagnosis.chart);
  doctor.setPatient(patient.get());
  diagnosis.completed = doctor.diagnose();
  diagnosis.treatments = doctor.treatments();
  return diagnosis;
}

}  // namespace auscult::test::wave
