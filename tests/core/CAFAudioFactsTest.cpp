// The audio facts the CAF doctor gathers from desc, data and pakt: the
// format from the description, the audio's bytes after the data chunk's edit
// count, and the frames from constant packets or from the packet table.
#include "CAFTestFile.h"

#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace auscult {
namespace {

using test::Bytes;
using test::ByteList;
using test::CAFFile;
using test::Desc;
using test::diagnoseCAF;
using test::soundData;

constexpr uint64_t kToEndOfFile = ~uint64_t{0};
// desc at 8 holds 32 bytes, so a chunk after it starts at 52 and its data at 64.
constexpr uint64_t kSecondChunkData = 64;

// Compressed audio: packets of varying size, each of 1024 frames.
const Desc kVariablePackets = {48000, "aac ", 0, 0, 1024, 2, 0};
// IMA ADPCM: 34-byte packets of 64 frames.
const Desc kIMA = {22050, "ima4", 0, 34, 64, 1, 0};

// A pakt chunk: the header of 24 bytes and a few packet sizes.
ByteList paktData(int64_t validFrames)
{
  return Bytes()
      .u64be(3)                                  // 0: number of packets
      .u64be(static_cast<uint64_t>(validFrames))  // 8: number of valid frames
      .u32be(2112)                               // 16: priming frames
      .u32be(0)                                  // 20: remainder frames
      .u8(200).u8(210).u8(190);                  // 24: packet sizes
}

// The facts of the default 16-bit stereo description, audio aside.
AudioFacts lpcmFacts()
{
  AudioFacts facts;
  facts.container = FileContainer::CAF;
  facts.encoding = fourCharCode("lpcm");
  facts.sampleRate = 44100;
  facts.channels = 2;
  facts.bitsPerSample = 16;
  facts.blockAlignment = 4;
  return facts;
}

AudioFacts withAudio(AudioFacts facts, uint64_t offset, uint64_t length, std::optional<uint64_t> frames)
{
  facts.audioOffset = offset;
  facts.audioLength = length;
  facts.frames = frames;
  return facts;
}

AudioFacts variablePacketFacts()
{
  AudioFacts facts;
  facts.container = FileContainer::CAF;
  facts.encoding = fourCharCode("aac ");
  facts.sampleRate = 48000;
  facts.channels = 2;
  facts.bitsPerSample = 0;
  return facts;
}

void expectFacts(const AudioFacts& actual, const AudioFacts& expected)
{
  EXPECT_EQ(actual.container, expected.container);
  EXPECT_EQ(actual.encoding, expected.encoding);
  EXPECT_EQ(actual.channels, expected.channels);
  EXPECT_EQ(actual.sampleRate, expected.sampleRate);
  EXPECT_EQ(actual.bitsPerSample, expected.bitsPerSample);
  EXPECT_EQ(actual.blockAlignment, expected.blockAlignment);
  EXPECT_EQ(actual.audioOffset, expected.audioOffset);
  EXPECT_EQ(actual.audioLength, expected.audioLength);
  EXPECT_EQ(actual.frames, expected.frames);
}

TEST(CAFAudioFacts, ComeFromTheDescriptionTheDataAndThePacketTable)
{
  AudioFacts ima;
  ima.container = FileContainer::CAF;
  ima.encoding = fourCharCode("ima4");
  ima.sampleRate = 22050;
  ima.channels = 1;
  ima.bitsPerSample = 0;
  ima.blockAlignment = 34;

  AudioFacts noDescription;
  noDescription.container = FileContainer::CAF;

  const struct {
    const char* what;
    ByteList file;
    AudioFacts expected;
  } cases[] = {
      {"16-bit stereo: the audio after the edit count, 4 bytes a frame",
       CAFFile().chunk("desc", Desc()).chunk("data", soundData(4)),
       withAudio(lpcmFacts(), kSecondChunkData + 4, 16, 4)},
      {"data of size -1 runs to the end of the file",
       CAFFile().chunk("desc", Desc()).chunk("data", kToEndOfFile, soundData(5)),
       withAudio(lpcmFacts(), kSecondChunkData + 4, 20, 5)},
      {"constant packets of several frames: packets times frames per packet, a part packet dropped",
       CAFFile().chunk("desc", kIMA).chunk("data", Bytes().u32be(0).zeros(2 * 34 + 10)),
       withAudio(ima, kSecondChunkData + 4, 78, 128)},
      {"constant packets ignore a packet table",
       CAFFile().chunk("desc", Desc()).chunk("pakt", paktData(99)).chunk("data", soundData(4)),
       withAudio(lpcmFacts(), 64 + 27 + 12 + 4, 16, 4)},
      {"varying packets: the packet table's valid frames, after the data or before it",
       CAFFile().chunk("desc", kVariablePackets).chunk("data", soundData(4)).chunk("pakt", paktData(2048)),
       withAudio(variablePacketFacts(), kSecondChunkData + 4, 16, 2048)},
      {"varying packets without a packet table: no frames",
       CAFFile().chunk("desc", kVariablePackets).chunk("data", soundData(4)),
       withAudio(variablePacketFacts(), kSecondChunkData + 4, 16, std::nullopt)},
      {"a negative count of valid frames counts nothing",
       CAFFile().chunk("desc", kVariablePackets).chunk("pakt", paktData(-1)).chunk("data", soundData(4)),
       withAudio(variablePacketFacts(), 64 + 27 + 12 + 4, 16, std::nullopt)},
      {"data shorter than its edit count holds no audio",
       CAFFile().chunk("desc", Desc()).chunk("data", Bytes().zeros(2)),
       withAudio(lpcmFacts(), kSecondChunkData + 2, 0, 0)},
      {"a chunk that ends the walk keeps what was read before it",
       CAFFile().chunk("desc", Desc()).chunk("data", soundData(4)).chunk("what", Bytes().zeros(4)),
       withAudio(lpcmFacts(), kSecondChunkData + 4, 16, 4)},
      {"a data chunk past the end of the file is a finding: no audio",
       CAFFile().chunk("desc", Desc()).chunk("data", 1000, soundData(4)), lpcmFacts()},
      {"a description of the wrong size tells nothing",
       CAFFile().chunk("desc", Bytes().zeros(16)).chunk("data", soundData(4)), noDescription},
      {"desc not first: nothing is read", CAFFile().chunk("data", soundData(4)).chunk("desc", Desc()),
       noDescription},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectFacts(diagnoseCAF(c.file).facts, c.expected);
  }
}

TEST(CAFAudioFacts, ASecondDescriptionOrDataChangesNothing)
{
  const ByteList file = CAFFile()
                            .chunk("desc", Desc())
                            .chunk("data", soundData(4))
                            .chunk("desc", kIMA)
                            .chunk("data", soundData(9));
  const test::CAFDiagnosis diagnosis = diagnoseCAF(file);
  ASSERT_EQ(diagnosis.size(), 4u);
  expectFacts(diagnosis.facts, withAudio(lpcmFacts(), kSecondChunkData + 4, 16, 4));
}

TEST(CAFAudioFacts, AFrameCountPastTwoToTheSixtyFourIsLeftOut)
{
  // 1-byte packets of 2^32 - 1 frames: the audio of a sparse file of 5 GB
  // would hold more frames than 64 bits count; 4 bytes of it do not.
  const Desc huge = {44100, "lpcm", 0, 1, 0xFFFFFFFF, 1, 8};
  const ByteList head = CAFFile().chunk("desc", huge).chunk("data", kToEndOfFile, Bytes().u32be(0));
  const test::CAFDiagnosis small = diagnoseCAF(Bytes().bytes(head).zeros(4));
  EXPECT_EQ(small.facts.frames, uint64_t{4} * 0xFFFFFFFF);

  const test::TemporaryFolder folder;
  auto patient = QORFileReader::open(test::writeSparse(folder, "huge.caf", head, 5 * test::kGigabyte));
  ASSERT_NE(patient, nullptr);
  Chart chart;
  CAFDoctor doctor;
  doctor.setChart(&chart);
  doctor.setPatient(patient.get());
  EXPECT_TRUE(doctor.diagnose());
  EXPECT_EQ(doctor.audioFacts().audioLength, 5 * test::kGigabyte - head.size());
  EXPECT_EQ(doctor.audioFacts().frames, std::nullopt);
}

}  // namespace
}  // namespace auscult
