// RIFX files built in code: the WAVE doctor's walk and readers on the
// big-endian layout read every number big-endian and patch it so, the audio
// facts say the samples are big-endian, the three ways writers store an
// EXTENSIBLE subformat in RIFX name the same encoding, and the rebuild's
// lenient reader reads the format as the doctor does.
#include "chart/ChunkChartEntry.h"
#include "doctors/RIFXDoctor.h"
#include "rebuild/QORAudioFileReader.h"
#include "support/Bytes.h"
#include "support/ChunkBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {
namespace {

using test::ByteList;
using test::Bytes;

ByteList rifxChunk(std::string_view id, const ByteList& data)
{
  return test::chunkBytes(kRIFXLayout, test::textBytes(id), data);
}

// A RIFX file of CHUNKS; the RIFF size counts what follows it unless given.
ByteList rifxFile(const ByteList& chunks, std::optional<uint32_t> riffSize = std::nullopt)
{
  return Bytes()
      .text("RIFX")
      .u32be(riffSize.value_or(static_cast<uint32_t>(4 + chunks.size())))
      .text("WAVE")
      .bytes(chunks)
      .data();
}

// The 16 bytes every fmt chunk starts with, big-endian.
Bytes formatFields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t depth)
{
  Bytes fields;
  fields.u16be(tag).u16be(channels).u32be(rate).u32be(rate * blockAlign).u16be(blockAlign).u16be(depth);
  return fields;
}

// 24-bit stereo at 44100 Hz as WAVE_FORMAT_EXTENSIBLE with the 16 bytes of SUBFORMAT.
ByteList extensibleFormat(const ByteList& subformat)
{
  return formatFields(0xFFFE, 2, 44100, 6, 24).u16be(22).u16be(24).u32be(3).bytes(subformat).data();
}

ByteList take(const ByteList& format, size_t audioBytes = 24)
{
  return rifxFile(test::joined({rifxChunk("fmt ", format), rifxChunk("data", ByteList(audioBytes, 0x5A))}));
}

struct Diagnosis {
  Chart chart;
  AudioFacts facts;
  std::vector<std::shared_ptr<Treatment>> treatments;
  bool completed = false;
};

Diagnosis diagnosed(const ByteList& bytes)
{
  auto patient = QORFileReader::fromBytes(bytes);
  Diagnosis diagnosis;
  RIFXDoctor doctor;
  doctor.setChart(&diagnosis.chart);
  doctor.setPatient(patient.get());
  diagnosis.completed = doctor.diagnose();
  diagnosis.facts = doctor.audioFacts();
  diagnosis.treatments = doctor.treatments();
  return diagnosis;
}

TEST(RIFXDoctor, RecognisesOnlyRIFX)
{
  for (const char* magic : {"RIFX", "RIFF", "RF64", "FORM", "RIF"}) {
    auto patient = QORFileReader::fromBytes(Bytes().text(magic).u32be(4).text("WAVE").data());
    EXPECT_EQ(RIFXDoctor::canDiagnosePatient(*patient), std::string(magic) == "RIFX") << magic;
  }
}

TEST(RIFXDoctor, ReadsEveryNumberBigEndian)
{
  const Diagnosis d = diagnosed(take(formatFields(1, 2, 44100, 4, 16).data()));
  EXPECT_TRUE(d.completed);
  EXPECT_TRUE(d.treatments.empty());
  EXPECT_EQ(d.facts.container, FileContainer::RIFX);
  EXPECT_EQ(d.facts.encoding, 1u);
  EXPECT_EQ(d.facts.channels, 2u);
  EXPECT_EQ(d.facts.sampleRate, 44100.0);
  EXPECT_EQ(d.facts.bitsPerSample, 16u);
  EXPECT_EQ(d.facts.blockAlignment, 4u);
  EXPECT_EQ(d.facts.audioOffset, 44u);
  EXPECT_EQ(d.facts.audioLength, 24u);
  EXPECT_EQ(d.facts.frames, 6u);
  EXPECT_EQ(d.facts.byteOrder, ByteOrder::big);
  std::vector<uint64_t> lengths;
  for (const auto& entry : d.chart)
    if (const auto* chunk = dynamic_cast<const ChunkChartEntry*>(entry.get()))
      lengths.push_back(chunk->length());
  EXPECT_EQ(lengths, (std::vector<uint64_t>{16, 24}));
}

// The patches a RIFX file gets are big-endian: the RIFF size, a chunk size,
// the fmt fields.
TEST(RIFXDoctor, PatchesEveryNumberBigEndian)
{
  struct Case {
    const char* what;
    ByteList file;
    uint64_t position;
    ByteList patch;
  };
  const ByteList sound = take(formatFields(1, 2, 44100, 4, 16).data());
  ByteList dataPastEnd = sound;
  dataPastEnd[43] = 100;  // the data size, 24 → 100: 76 bytes past the end
  const Case cases[] = {
      {"RIFF size past the end", rifxFile(test::joined({rifxChunk("fmt ", formatFields(1, 2, 44100, 4, 16).data()),
                                                         rifxChunk("data", ByteList(24, 0x5A))}),
                                          1000),
       4, Bytes().u32be(60).data()},
      {"data size past the end", dataPastEnd, 40, Bytes().u32be(24).data()},
      {"block alignment wrong", take(formatFields(1, 2, 44100, 3, 16).data()), 32, Bytes().u16be(4).data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Diagnosis d = diagnosed(c.file);
    ASSERT_FALSE(d.treatments.empty());
    bool found = false;
    for (const auto& patch : d.treatments.front()->dataTreatments())
      found = found || (patch->position() == c.position && patch->data() == c.patch);
    EXPECT_TRUE(found);
  }
}

// 00000001-0000-0010-8000-00AA00389B71 (PCM) and ...0003... (float), as
// RIFF stores it, with its first two bytes swapped, and with every field
// big-endian; a GUID of another tail keeps the container's order.
TEST(RIFXDoctor, AnExtensibleSubformatIsReadInEveryOrderWritersUse)
{
  const ByteList tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  const auto withTail = [&](uint8_t first, uint8_t second) {
    ByteList guid = {first, second};
    guid.insert(guid.end(), tail.begin(), tail.end());
    return guid;
  };
  struct Case {
    const char* what;
    ByteList guid;
    uint32_t encoding;
  };
  const Case cases[] = {
      {"PCM as RIFF stores it", withTail(0x01, 0x00), 1},
      {"PCM, the first two bytes swapped", withTail(0x00, 0x01), 1},
      {"float, the first two bytes swapped", withTail(0x00, 0x03), 3},
      {"PCM, every field big-endian",
       {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}, 1},
      {"float, every field big-endian",
       {0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x10, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}, 3},
      {"another GUID", {0x12, 0x34, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0x1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ByteList file = take(extensibleFormat(c.guid), 36);
    const Diagnosis d = diagnosed(file);
    EXPECT_EQ(d.facts.encoding, c.encoding);
    auto patient = QORFileReader::fromBytes(file);
    const auto reader = QORAudioFileReader::over(*patient);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->format().encoding, c.encoding);
  }
}

TEST(RIFXDoctor, TheLenientReaderReadsTheFormatBigEndian)
{
  auto patient = QORFileReader::fromBytes(take(extensibleFormat({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}),
                                               36));
  const auto reader = QORAudioFileReader::over(*patient);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->format().container, AudioContainer::RIFX);
  EXPECT_EQ(reader->numberOfChannels(), 2u);
  EXPECT_EQ(reader->sampleRate(), 44100.0);
  EXPECT_EQ(reader->bitDepth(), 24u);
  EXPECT_EQ(reader->format().bytesPerPacket, 6u);
  EXPECT_EQ(reader->audioOffset(), 68u);
  EXPECT_EQ(reader->audioLength(), 36u);
  EXPECT_EQ(reader->length(), 6.0);
  // The channel mask, 3: front left and right.
  EXPECT_EQ(reader->labels().size(), 2u);
}

}  // namespace
}  // namespace auscult
