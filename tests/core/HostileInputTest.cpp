// Damaged and crafted files: sizes that claim gigabytes or exabytes, record
// counts in the billions, and sparse files of several gigabytes. Each is
// diagnosed to the end and its chart stays a screenful, not a count-sized list.
#include "WAV64TestFile.h"

#include "chart/SummaryChartEntry.h"
#include "doctors/DoctorTable.h"
#include "platform/QORFileReader.h"
#include "support/Bytes.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace auscult {
namespace {

using namespace test;

constexpr uint64_t kGigabyte = 1ull << 30;
// Far more rows than any of these files honestly has, far fewer than their counts claim.
constexpr size_t kSmallChart = 200;

struct Admission {
  std::string doctor;
  Chart chart;
  size_t rows = 0;  // entries plus their field rows
};

// Admits FILE as the clinic does: the first doctor that recognises it diagnoses it.
Admission admit(const std::filesystem::path& file)
{
  Admission admission;
  auto patient = QORFileReader::open(file);
  if (!patient)
    return admission;
  for (const DoctorClass& doctorClass : doctorClasses()) {
    if (doctorClass.canDiagnosePatient == nullptr || !doctorClass.canDiagnosePatient(*patient))
      continue;
    auto doctor = doctorClass.create();
    admission.doctor = doctorClass.name;
    doctor->setChart(&admission.chart);
    doctor->setPatient(patient.get());
    doctor->diagnose();
    break;
  }
  for (const auto& entry : admission.chart) {
    admission.rows += 1 + entry->contents().size() + entry->errors().size();
    if (entry->hasDetails())
      entry->details();
  }
  return admission;
}

// BYTES, then zeros up to LENGTH without writing them (a sparse file).
std::filesystem::path writeSparse(const TemporaryFolder& folder, const std::string& name, const ByteList& bytes,
                                  uint64_t length)
{
  const auto file = folder.write(name, bytes);
  if (length > bytes.size()) {
    const int descriptor = ::open(file.c_str(), O_WRONLY);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(::ftruncate(descriptor, static_cast<off_t>(length)), 0);
    ::close(descriptor);
  }
  return file;
}

ByteList waveFmt()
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

ByteList wave(uint32_t riffSize, const ByteList& chunks)
{
  return Bytes().text("RIFF").u32le(riffSize).text("WAVE").bytes(waveFmt()).bytes(chunks).data();
}

ByteList au(uint32_t dataSize)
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

ByteList cueChunk(uint32_t count)
{
  Bytes cue;
  cue.text("cue ").u32le(4 + 24).u32le(count);  // ID, size for one record, count
  cue.u32le(1).u32le(0).text("data").u32le(0).u32le(0).u32le(0);  // one 24-byte cue point
  return cue.data();
}

ByteList smplChunk(uint32_t loops)
{
  Bytes smpl;
  smpl.text("smpl").u32le(36 + 24);                       // ID, size for one loop
  smpl.u32le(0).u32le(0).u32le(125000).u32le(60).u32le(0);  // 0: manufacturer .. pitch fraction
  smpl.u32le(0).u32le(0);                                 // 20: SMPTE format, offset
  smpl.u32le(loops).u32le(0);                             // 28: loop count, sampler data
  smpl.u32le(0).u32le(0).u32le(0).u32le(100).u32le(0).u32le(0);  // 36: one 24-byte loop
  return smpl.data();
}

ByteList markerChunk(uint32_t count)
{
  Bytes data;
  data.u32le(count);                                   // 0: M
  data.u32le(1).u32le(0).u64le(0).u64le(0).u32le(0).u32le(0);  // 4: one marker, no name
  Bytes chunks;
  chunk(chunks, markerGUID(), data.data());
  return chunks.data();
}

ByteList wave64DataOf(uint64_t size)
{
  return Bytes().bytes(guid("data")).u64le(size).data();
}

struct HostileCase {
  const char* name;
  const char* doctor;
  ByteList bytes;
  uint64_t length = 0;  // sparse length; 0 leaves the file as written
};

TEST(HostileInput, EveryFileIsDiagnosedWithASmallChart)
{
  const uint64_t sixGigabytes = 6 * kGigabyte;
  Bytes wave64Chunks;
  chunk(wave64Chunks, guid("fmt "), pcmFormat());
  const ByteList wave64Head = wave64Chunks.data();
  const HostileCase cases[] = {
      {"WAVE sparse, data size 0xFFFFFFFF", "WAVEDoctor",
       wave(0xFFFFFFFF, Bytes().text("data").u32le(0xFFFFFFFF).data()), sixGigabytes},
      {"WAVE sparse, honest sizes past 4 GB", "WAVEDoctor",
       wave(0xFFFFFFFF, Bytes().text("data").u32le(0xFFFFFFF0).data()), 5 * kGigabyte},
      {"WAVE RIFF and data size 0xFFFFFFFF", "WAVEDoctor",
       wave(0xFFFFFFFF, Bytes().text("data").u32le(0xFFFFFFFF).u32le(0).data())},
      {"WAVE cue count 0xFFFFFFFF", "WAVEDoctor", wave(0xFFFFFFFF, cueChunk(0xFFFFFFFF))},
      {"WAVE smpl loop count 0xFFFFFFFF", "WAVEDoctor", wave(0xFFFFFFFF, smplChunk(0xFFFFFFFF))},
      {"Wave64 sparse, data size 2^64 - 1", "WAV64Doctor",
       wave64(Bytes().bytes(wave64Head).bytes(wave64DataOf(~0ull)).data(), ~0ull), sixGigabytes},
      {"Wave64 sparse, data to the end", "WAV64Doctor",
       wave64(Bytes().bytes(wave64Head).bytes(wave64DataOf(sixGigabytes - 64 - wave64Head.size())).data(),
              sixGigabytes),
       sixGigabytes},
      {"Wave64 riff size 2^64 - 1", "WAV64Doctor", wave64(wave64Head, ~0ull)},
      {"Wave64 marker count 0xFFFFFFFF", "WAV64Doctor",
       wave64(Bytes().bytes(wave64Head).bytes(markerChunk(0xFFFFFFFF)).data())},
      {"AU sparse, data size 0xFFFFFFFF", "AUDoctor", au(0xFFFFFFFF), sixGigabytes},
      {"AU sparse, data size to the end", "AUDoctor", au(0xFFFFFFF0), 4 * kGigabyte + 4096},
      {"AU data size 0xFFFFFFFF, no data", "AUDoctor", au(0xFFFFFFFF)},
  };
  TemporaryFolder folder;
  for (const HostileCase& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    const auto file = writeSparse(folder, "hostile", hostile.bytes, hostile.length);
    const Admission admission = admit(file);
    EXPECT_EQ(admission.doctor, hostile.doctor);
    EXPECT_FALSE(admission.chart.empty());
    EXPECT_LT(admission.rows, kSmallChart);
    std::filesystem::remove(file);
  }
}

}  // namespace
}  // namespace auscult
