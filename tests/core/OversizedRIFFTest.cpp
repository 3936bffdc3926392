// Where the audio of a RIFF file past the reach of its 32-bit sizes ends,
// with the reach lowered to 64 bytes: the data chunk at 12 holds 200 bytes
// (3 × 64 + 8), and what follows it decides which length is taken.
#include "containers/OversizedRIFF.h"
#include "support/Bytes.h"
#include "support/RIFFFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <ostream>

namespace auscult {
namespace {

using test::Bytes;
using test::ByteList;

constexpr uint64_t kReach = 64;
constexpr uint32_t kAudio = 200;

// Audio bytes that never read as a chunk ID (each holds a byte below 0x20).
ByteList audio(uint32_t length)
{
  ByteList bytes;
  for (uint32_t i = 0; i < length; ++i)
    bytes.push_back(static_cast<uint8_t>(i % 4 == 0 ? 0x01 : 0x41 + i % 26));
  return bytes;
}

// "RIFF", a size, "WAVE", the data chunk with SIZE_FIELD and AUDIO_LENGTH
// bytes, then AFTER.
ByteList take(uint32_t sizeField, uint32_t audioLength, const ByteList& after)
{
  return Bytes()
      .text("RIFF")
      .u32le(0)
      .text("WAVE")
      .text("data")
      .u32le(sizeField)
      .bytes(audio(audioLength))
      .bytes(after)
      .data();
}

const ByteList kList = test::riffChunk("LIST", Bytes().text("INFO").data());

struct Case {
  const char* what;
  ByteList file;
  std::optional<uint64_t> length;
};

void PrintTo(const Case& c, std::ostream* out)
{
  *out << c.what;
}

class ChunkLengthPastReach : public ::testing::TestWithParam<Case> {};

TEST_P(ChunkLengthPastReach, IsTheOneAfterWhichChunksRunToTheEnd)
{
  const riff::ScopedSizeFieldReach reach(kReach);
  const Case& c = GetParam();
  auto file = QORFileReader::fromBytes(c.file);
  file->setPosition(5);
  const uint32_t sizeField = static_cast<uint32_t>(c.file[16]) | static_cast<uint32_t>(c.file[17]) << 8 |
                             static_cast<uint32_t>(c.file[18]) << 16 | static_cast<uint32_t>(c.file[19]) << 24;
  EXPECT_EQ(riff::chunkLengthPastReach(*file, 12, sizeField), c.length);
  uint64_t position = 0;
  file->getPosition(position);
  EXPECT_EQ(position, 5u) << "the reader's position is left where it was";
}

const Case kCases[] = {
    {"wrapped, a chunk after the audio", take(kAudio % kReach, kAudio, kList), kAudio},
    {"wrapped, the audio last", take(kAudio % kReach, kAudio, {}), kAudio},
    {"wrapped, odd audio, its pad byte and a chunk", take(201 % kReach, 201, Bytes().u8(0).bytes(kList).data()), 201},
    {"the true size in the field", take(kAudio, kAudio, kList), kAudio},
    {"stuck, a chunk after the audio", take(0xFFFFFFFF, kAudio, kList), kAudio},
    {"left at 0, two chunks after the audio", take(0, kAudio, Bytes().bytes(kList).bytes(kList).data()), kAudio},
    // A valid ID whose size leads past the end is no chunk.
    {"left at 0, bytes after the audio that only look like a chunk",
     take(0, kAudio, Bytes().text("LIST").u32le(1000).data()), std::nullopt},
    {"left at 0, the audio last", take(0, kAudio, {}), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Files, ChunkLengthPastReach, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p != '\0'; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(OversizedRIFFField, SaysHowTheFieldStandsToTheTrueSize)
{
  const riff::ScopedSizeFieldReach reach(kReach);
  EXPECT_EQ(riff::oversizedField(200 % kReach, 200), riff::OversizedField::wrapped);
  EXPECT_EQ(riff::oversizedField(0xFFFFFFFF, 200), riff::OversizedField::stuck);
  EXPECT_EQ(riff::oversizedField(kReach - 1, 200), riff::OversizedField::stuck);
  EXPECT_EQ(riff::oversizedField(0, 200), riff::OversizedField::zero);
  EXPECT_EQ(riff::oversizedField(9, 200), riff::OversizedField::other);
  EXPECT_TRUE(riff::isPastSizeFieldReach(kReach + 8));
  EXPECT_FALSE(riff::isPastSizeFieldReach(kReach + 7));
}

TEST(OversizedRIFFField, TheReachIsFourGiBOutsideATest)
{
  EXPECT_EQ(riff::sizeFieldReach(), uint64_t{1} << 32);
  {
    const riff::ScopedSizeFieldReach reach(kReach);
    EXPECT_EQ(riff::sizeFieldReach(), kReach);
  }
  EXPECT_EQ(riff::sizeFieldReach(), uint64_t{1} << 32);
}

}  // namespace
}  // namespace auscult
