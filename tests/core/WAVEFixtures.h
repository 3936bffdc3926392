#pragma once

// RIFF WAVE fixtures built in code, and a diagnosis of them by WAVEDoctor.

#include "doctors/WAVEDoctor.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// In a namespace of their own: other formats' fixtures have helpers of the
// same names and signatures, and inline functions must not meet at link time.
namespace auscult::test::wave {

// A chunk as it stands in the file: its ID, its size Z (little-endian), the
// Z data bytes and, when Z is odd, a zero pad byte.
inline std::vector<uint8_t> chunk(std::string_view id, const std::vector<uint8_t>& data)
{
  Bytes bytes;
  bytes.text(id)                                 // 0: chunk ID
      .u32le(static_cast<uint32_t>(data.size()))  // 4: size Z
      .bytes(data);                               // 8: data
  if (data.size() % 2 == 1)
    bytes.u8(0);  // 8 + Z: pad byte
  return bytes.data();
}

inline std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts)
{
  std::vector<uint8_t> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// "RIFF", the size of what follows it, "WAVE", then CHUNKS.
inline std::vector<uint8_t> waveFile(const std::vector<uint8_t>& chunks)
{
  return Bytes()
      .text("RIFF")                                     // 0: RIFF ID
      .u32le(static_cast<uint32_t>(4 + chunks.size()))  // 4: RIFF size S = L − 8
      .text("WAVE")                                     // 8: form type
      .bytes(chunks)                                    // 12: chunks
      .data();
}

// The 16 bytes of a PCM "fmt " chunk at 8000 Hz.
inline std::vector<uint8_t> fmtData(int16_t channels = 1, int16_t depth = 16)
{
  const auto blockAlign = static_cast<uint16_t>(channels * ((depth + 7) / 8));
  return Bytes()
      .u16le(1)                                     // 0: compression code, PCM
      .u16le(static_cast<uint16_t>(channels))       // 2: channels
      .u32le(8000)                                  // 4: sample rate
      .u32le(8000u * blockAlign)                    // 8: bytes per second
      .u16le(blockAlign)                            // 12: block alignment
      .u16le(static_cast<uint16_t>(depth))          // 14: bits per sample
      .data();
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

// The patch data as upper-case hex without blanks, e.g. "F4010000".
inline std::string hex(const std::vector<uint8_t>& data)
{
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : data) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// Every text of the diagnosis came from a key with an English text.
inline void expectEveryKeyHasAText(const WAVEDiagnosis& diagnosis)
{
  const auto expectText = [](const LocalizedText& text) {
    if (!text.key.empty()) {
      EXPECT_TRUE(hasLocalizedString(text.key)) << text.key;
    }
  };
  for (const auto& entry : diagnosis.chart) {
    expectText(entry->title());
    for (const ChartEntryContent& content : entry->contents())
      expectText(content.name());
    for (const ChartEntryError& error : entry->errors())
      expectText(error.description());
    if (auto chunkEntry = std::dynamic_pointer_cast<ChunkChartEntry>(entry)) {
      expectText(chunkEntry->chunkTitle());
      expectText(chunkEntry->usage());
      expectText(chunkEntry->description());
    }
    if (auto error = std::dynamic_pointer_cast<ErrorChartEntry>(entry))
      expectText(error->description());
  }
  for (const auto& treatment : diagnosis.treatments) {
    expectText(treatment->name());
    expectText(treatment->description());
  }
}

}  // namespace auscult::test::wave
