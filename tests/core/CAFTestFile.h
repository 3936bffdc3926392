#pragma once

// CAF files built in memory for the CAF doctor's tests, and their diagnosis.

#include "chart/ChunkChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "doctors/CAFDoctor.h"
#include "support/Bytes.h"

#include <bit>
#include <memory>
#include <string_view>
#include <vector>

namespace auscult::test {

using ByteList = std::vector<uint8_t>;

// The 32 bytes of a desc chunk, big-endian.
struct Desc {
  double sampleRate = 44100;
  const char* formatID = "lpcm";
  uint32_t formatFlags = 0;
  uint32_t bytesPerPacket = 4;
  uint32_t framesPerPacket = 1;
  uint32_t channels = 2;
  uint32_t bits = 16;

  operator ByteList() const
  {
    return Bytes()
        .u64be(std::bit_cast<uint64_t>(sampleRate))  // 0: sample rate, 64-bit float
        .text(formatID)                              // 8: format ID
        .u32be(formatFlags)                          // 12: format flags
        .u32be(bytesPerPacket)                       // 16: bytes per packet
        .u32be(framesPerPacket)                      // 20: frames per packet
        .u32be(channels)                             // 24: channels per frame
        .u32be(bits);                                // 28: bits per channel
  }
};

// The data of a data chunk: the edit count and FRAMES silent stereo 16-bit frames.
inline ByteList soundData(uint32_t frames = 4)
{
  return Bytes().u32be(0).zeros(4 * frames);  // 0: edit count; 4: the frames
}

// A CAF file: the file header, then chunks added one by one.
class CAFFile {
public:
  // A chunk whose size field gives the length of DATA.
  CAFFile& chunk(std::string_view id, const ByteList& data) { return chunk(id, data.size(), data); }
  // A chunk whose size field says SIZE, whatever follows it.
  CAFFile& chunk(std::string_view id, uint64_t size, const ByteList& data)
  {
    bytes_.text(id)      // 0: chunk ID
        .u64be(size)     // 4: chunk size, 64-bit
        .bytes(data);    // 12: data, no pad byte
    return *this;
  }
  CAFFile& raw(const ByteList& data)
  {
    bytes_.bytes(data);
    return *this;
  }

  operator const ByteList&() const { return bytes_.data(); }
  const ByteList& data() const { return bytes_.data(); }

private:
  Bytes bytes_ = Bytes()
                     .text("caff")   // 0: file type
                     .u16be(1)       // 4: file version
                     .u16be(0);      // 6: file flags
};

// The smallest sound file: desc and data.
inline CAFFile soundFile(const Desc& desc = {})
{
  CAFFile file;
  file.chunk("desc", desc).chunk("data", soundData());
  return file;
}

// What one diagnosis gave.
struct CAFDiagnosis {
  bool result = false;
  Chart chart;
  std::vector<std::shared_ptr<Treatment>> treatments;
  CAFAudioDescription desc;
  AudioFacts facts;

  // The rows the doctor appended (it appends every row of the chart).
  size_t size() const { return chart.size(); }
  const ChartEntry& at(size_t index) const { return *chart.at(index); }
  // The first chunk row with ID, or nullptr.
  const ChunkChartEntry* chunk(const char (&id)[5]) const
  {
    for (const auto& entry : chart) {
      const auto* chunk = dynamic_cast<const ChunkChartEntry*>(entry.get());
      if (chunk != nullptr && chunk->code() == fourCharCode(id))
        return chunk;
    }
    return nullptr;
  }
  const ErrorChartEntry* error(size_t index) const { return dynamic_cast<const ErrorChartEntry*>(chart.at(index).get()); }
};

inline CAFDiagnosis diagnoseCAF(const ByteList& bytes)
{
  CAFDiagnosis diagnosis;
  auto patient = QORFileReader::fromBytes(bytes);
  CAFDoctor doctor;
  doctor.setChart(&diagnosis.chart);
  doctor.setPatient(patient.get());
  diagnosis.result = doctor.diagnose();
  diagnosis.treatments = doctor.treatments();
  diagnosis.desc = doctor.desc();
  diagnosis.facts = doctor.audioFacts();
  return diagnosis;
}

// The patches of a treatment as position and bytes.
struct Patch {
  uint64_t position;
  ByteList data;
  bool operator==(const Patch&) const = default;
};

inline std::vector<Patch> patchesOf(const Treatment& treatment)
{
  std::vector<Patch> patches;
  for (const auto& patch : treatment.dataTreatments())
    patches.push_back({patch->position(), patch->data()});
  return patches;
}

}  // namespace auscult::test
