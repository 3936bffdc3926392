// The readers RIFF WAVE and Wave64 share (RIFFChunkReaders): for the same
// chunk data both doctors make the same rows, values, notes and levels, each
// under its own keys and with its own row code.
#include "WAV64TestFile.h"
#include "WAVEFixtures.h"

#include "platform/QORLocalizedString.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace auscult {
namespace {

using test::Bytes;
using ByteList = std::vector<uint8_t>;

struct Chunk {
  const char* id;
  ByteList data;
};

// The chart of a RIFF WAVE file holding CHUNKS.
Chart waveChart(const std::vector<Chunk>& chunks)
{
  ByteList all;
  for (const Chunk& c : chunks) {
    const ByteList bytes = test::wave::chunk(c.id, c.data);
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  return test::wave::diagnoseWAVE(test::wave::waveFile(all)).chart;
}

// The chart of a Wave64 file holding CHUNKS, each under its standard GUID.
Chart wave64Chart(const std::vector<Chunk>& chunks)
{
  Bytes all;
  for (const Chunk& c : chunks)
    test::chunk(all, test::guid(c.id), c.data);
  const test::Diagnosis diagnosis(test::wave64File(all.data()));
  return diagnosis.chart;
}

// KEY without PREFIX, or a marker that makes the comparison fail.
std::string withoutPrefix(const std::string& key, std::string_view prefix)
{
  // Rows every doctor shares (the decoded metadata) carry the same key.
  if (key.starts_with("Doctor_"))
    return key;
  return key.starts_with(prefix) ? key.substr(prefix.size()) : "(not " + std::string(prefix) + ") " + key;
}

void expectSameRows(const Chart& wave, const Chart& wave64, const std::vector<Chunk>& chunks)
{
  ASSERT_EQ(wave.size(), chunks.size());
  ASSERT_EQ(wave64.size(), chunks.size());
  for (size_t i = 0; i < chunks.size(); ++i) {
    SCOPED_TRACE(chunks[i].id);
    const auto waveRow = std::dynamic_pointer_cast<ChunkChartEntry>(wave[i]);
    const auto wave64Row = std::dynamic_pointer_cast<ChunkChartEntry>(wave64[i]);
    ASSERT_NE(waveRow, nullptr);
    ASSERT_NE(wave64Row, nullptr);
    // The code comes from the doctor: WAVE's rows carry the ID, Wave64's 0.
    EXPECT_EQ(stringWithFourCharCode(waveRow->code()), chunks[i].id);
    EXPECT_EQ(wave64Row->code(), 0u);
    EXPECT_EQ(waveRow->level(), wave64Row->level());
    EXPECT_EQ(withoutPrefix(waveRow->chunkTitle().key, "WAVEDoctor_"),
              withoutPrefix(wave64Row->chunkTitle().key, "WAV64Doctor_"));
    ASSERT_EQ(waveRow->contents().size(), wave64Row->contents().size());
    for (size_t row = 0; row < waveRow->contents().size(); ++row) {
      const ChartEntryContent& waveContent = waveRow->contents()[row];
      const ChartEntryContent& wave64Content = wave64Row->contents()[row];
      EXPECT_EQ(withoutPrefix(waveContent.name().key, "WAVEDoctor_"),
                withoutPrefix(wave64Content.name().key, "WAV64Doctor_"));
      EXPECT_EQ(waveContent.valueString(), wave64Content.valueString());
      EXPECT_EQ(waveContent.bytesString(), wave64Content.bytesString());
      EXPECT_EQ(waveContent.error(), wave64Content.error());
    }
    ASSERT_EQ(waveRow->errors().size(), wave64Row->errors().size());
    for (size_t note = 0; note < waveRow->errors().size(); ++note) {
      const std::string& waveKey = waveRow->errors()[note].description().key;
      const std::string& wave64Key = wave64Row->errors()[note].description().key;
      EXPECT_EQ(withoutPrefix(waveKey, "WAVEDoctor_"), withoutPrefix(wave64Key, "WAV64Doctor_"));
    }
  }
}

// A PCM format of CHANNELS and DEPTH at 44100 Hz, then EXTRA.
ByteList format(uint16_t channels, uint16_t depth, const ByteList& extra = {})
{
  return Bytes()
      .u16le(1)                      // 0: compression code, PCM
      .u16le(channels)               // 2: channels
      .u32le(44100)                  // 4: sample rate
      .u32le(44100 * 4)              // 8: bytes per second
      .u16le(4)                      // 12: block alignment
      .u16le(depth)                  // 14: bits per sample
      .bytes(extra)                  // 16: extra-format length and data
      .data();
}

ByteList bext()
{
  return Bytes()
      .text("A take").zeros(250)  // 0: description, 256 bytes
      .text("Auscult").zeros(25)  // 256: originator, 32 bytes
      .zeros(32)                  // 288: originator reference
      .text("2024-05-17")         // 320: origination date
      .text("12:34:56")           // 330: origination time
      .u64le(48000)               // 338: time reference
      .zeros(602 - 346)           // 346: version, UMID, reserved
      .text("A=PCM,F=44100")      // 602: coding history
      .data();
}

TEST(RIFFChunkReaders, BothDoctorsMakeTheSameRowsUnderTheirOwnKeys)
{
  const std::vector<Chunk> chunks = {
      {"fmt ", format(2, 16, Bytes().u16le(2).u16le(0xABCD).data())},  // 18 + 2 extra bytes
      {"fact", Bytes().u32le(10).data()},
      {"bext", bext()},
      {"data", ByteList(40, 0x22)},
  };
  expectSameRows(waveChart(chunks), wave64Chart(chunks), chunks);
}

TEST(RIFFChunkReaders, BothDoctorsFlagAFormatAlike)
{
  // No channels and a depth of 1: both notes, level Error, and the walk stops.
  const std::vector<Chunk> chunks = {{"fmt ", format(0, 1)}};
  const Chart wave = waveChart({chunks[0], {"data", ByteList(4)}});
  const Chart wave64 = wave64Chart({chunks[0], {"data", ByteList(4)}});
  expectSameRows(wave, wave64, chunks);
  EXPECT_EQ(wave.at(0)->level(), ChartEntryLevelError);
  EXPECT_EQ(wave.at(0)->errors().size(), 2u);
}

}  // namespace
}  // namespace auscult
