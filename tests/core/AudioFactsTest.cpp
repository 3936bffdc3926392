// The audio facts the WAVE and Wave64 doctors record as they read: the
// format from the first fmt chunk, the audio's place from the first data
// chunk, and the frames from the data length or, for a compressed encoding,
// the fact chunk's sample count.
#include "WAV64TestFile.h"
#include "WAVEFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace auscult {
namespace {

using test::Bytes;
using test::wave::chunk;
using test::joined;
using test::wave::waveFile;
using ByteList = std::vector<uint8_t>;

template <typename SomeDoctor>
AudioFacts factsOf(const ByteList& bytes)
{
  auto patient = QORFileReader::fromBytes(bytes);
  Chart chart;
  SomeDoctor doctor;
  doctor.setChart(&chart);
  doctor.setPatient(patient.get());
  doctor.diagnose();
  return doctor.audioFacts();
}

// The 16 bytes every fmt chunk starts with.
Bytes formatFields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t depth)
{
  Bytes fields;
  fields.u16le(tag)                // 0: format tag
      .u16le(channels)            // 2: channels
      .u32le(rate)                // 4: sample rate
      .u32le(rate * blockAlign)   // 8: bytes per second
      .u16le(blockAlign)          // 12: block alignment
      .u16le(depth);              // 14: bits per sample
  return fields;
}

// 32-bit float stereo at 48000 Hz, as WAVE_FORMAT_EXTENSIBLE names it.
ByteList extensibleFloatFormat()
{
  return formatFields(0xFFFE, 2, 48000, 8, 32)
      .u16le(22)                                  // 16: extra-format length
      .u16le(32)                                  // 18: valid bits per sample
      .u32le(3)                                   // 20: channel mask, front left and right
      .u32le(3).u16le(0x0000).u16le(0x0010)       // 24: subformat GUID, IEEE float: 00000003-0000-0010-
      .u8(0x80).u8(0x00).u8(0x00).u8(0xAA)        //     8000-00AA00389B71
      .u8(0x00).u8(0x38).u8(0x9B).u8(0x71)
      .data();
}

// EXTENSIBLE, but 24 bytes: the subformat GUID is not there.
ByteList shortExtensibleFormat()
{
  return formatFields(0xFFFE, 1, 8000, 2, 16)
      .u16le(6)   // 16: extra-format length
      .u16le(16)  // 18: valid bits per sample
      .u32le(4)   // 20: channel mask, front centre
      .data();
}

// Microsoft ADPCM, mono at 22050 Hz: blocks of 512 bytes, 1012 samples each.
ByteList adpcmFormat()
{
  return formatFields(2, 1, 22050, 512, 4)
      .u16le(2)     // 16: extra-format length
      .u16le(1012)  // 18: samples per block
      .data();
}

struct Case {
  const char* what;
  AudioFacts (*facts)(const ByteList&);
  ByteList file;
  AudioFacts expected;
};

TEST(AudioFacts, TheWAVEAndWave64DoctorsRecordWhatTheyRead)
{
  AudioFacts headerOnly;  // nothing but the container
  headerOnly.container = FileContainer::Wave64;
  const Case cases[] = {
      {"PCM WAVE", &factsOf<WAVEDoctor>,
       waveFile(joined({chunk("fmt ", formatFields(1, 2, 8000, 4, 16).data()),  // 12: fmt, 16 bytes
                        chunk("data", ByteList(40))})),                          // 36: data, 40 bytes
       {.container = FileContainer::WAVE, .encoding = 1, .sampleKind = SampleKind::integerUnsignedInOneByte, .byteOrder = ByteOrder::little,
        .channels = 2, .sampleRate = 8000, .bitsPerSample = 16,
        .blockAlignment = 4, .audioOffset = 44, .audioLength = 40, .frames = 10}},
      {"EXTENSIBLE float WAVE", &factsOf<WAVEDoctor>,
       waveFile(joined({chunk("fmt ", extensibleFloatFormat()),  // 12: fmt, 40 bytes
                        chunk("data", ByteList(64))})),           // 60: data, 64 bytes
       {.container = FileContainer::WAVE, .encoding = 3, .sampleKind = SampleKind::floatingPoint, .byteOrder = ByteOrder::little,
        .channels = 2, .sampleRate = 48000, .bitsPerSample = 32,
        .blockAlignment = 8, .audioOffset = 68, .audioLength = 64, .frames = 8}},
      {"EXTENSIBLE WAVE without its subformat", &factsOf<WAVEDoctor>,
       waveFile(joined({chunk("fmt ", shortExtensibleFormat()),  // 12: fmt, 24 bytes
                        chunk("data", ByteList(64))})),           // 44: data, 64 bytes
       {.container = FileContainer::WAVE, .encoding = 0xFFFE, .sampleKind = SampleKind::other, .byteOrder = ByteOrder::little,
        .channels = 1, .sampleRate = 8000, .bitsPerSample = 16,
        .blockAlignment = 2, .audioOffset = 52, .audioLength = 64, .frames = std::nullopt}},
      {"WAVE whose data runs past the end of the file", &factsOf<WAVEDoctor>,
       waveFile(joined({chunk("fmt ", formatFields(1, 1, 8000, 2, 16).data()),  // 12: fmt, 16 bytes
                        Bytes().text("data").u32le(1000).zeros(100).data()})),  // 36: data, 1000 bytes claimed
       {.container = FileContainer::WAVE, .encoding = 1, .sampleKind = SampleKind::integerUnsignedInOneByte, .byteOrder = ByteOrder::little,
        .channels = 1, .sampleRate = 8000, .bitsPerSample = 16,
        .blockAlignment = 2, .audioOffset = 44, .audioLength = 100, .frames = 50}},
      {"compressed WAVE with fact", &factsOf<WAVEDoctor>,
       waveFile(joined({chunk("fact", Bytes().u32le(5000).data()),  // 12: fact, 4 bytes, before the format
                        chunk("fmt ", adpcmFormat()),               // 24: fmt, 20 bytes
                        chunk("data", ByteList(1024))})),           // 52: data, 1024 bytes
       {.container = FileContainer::WAVE, .encoding = 2, .sampleKind = SampleKind::other, .byteOrder = ByteOrder::little,
        .channels = 1, .sampleRate = 22050, .bitsPerSample = 4,
        .blockAlignment = 512, .audioOffset = 60, .audioLength = 1024, .frames = 5000}},
      {"compressed WAVE without fact", &factsOf<WAVEDoctor>,
       waveFile(joined({chunk("fmt ", adpcmFormat()),       // 12: fmt, 20 bytes
                        chunk("data", ByteList(1024))})),   // 40: data, 1024 bytes
       {.container = FileContainer::WAVE, .encoding = 2, .sampleKind = SampleKind::other, .byteOrder = ByteOrder::little,
        .channels = 1, .sampleRate = 22050, .bitsPerSample = 4,
        .blockAlignment = 512, .audioOffset = 48, .audioLength = 1024, .frames = std::nullopt}},
      {"WAVE without a block alignment", &factsOf<WAVEDoctor>,
       waveFile(joined({chunk("fmt ", formatFields(1, 1, 8000, 0, 16).data()),  // 12: fmt, 16 bytes
                        chunk("data", ByteList(40))})),                          // 36: data, 40 bytes
       {.container = FileContainer::WAVE, .encoding = 1, .sampleKind = SampleKind::integerUnsignedInOneByte, .byteOrder = ByteOrder::little,
        .channels = 1, .sampleRate = 8000, .bitsPerSample = 16,
        .blockAlignment = std::nullopt, .audioOffset = 44, .audioLength = 40, .frames = std::nullopt}},
      {"Wave64 PCM", &factsOf<WAV64Doctor>,
       test::soundFile(),  // 40: fmt, 16-bit stereo at 44100 Hz; 80: data, 40 bytes
       {.container = FileContainer::Wave64, .encoding = 1, .sampleKind = SampleKind::integerUnsignedInOneByte, .byteOrder = ByteOrder::little,
        .channels = 2, .sampleRate = 44100, .bitsPerSample = 16,
        .blockAlignment = 4, .audioOffset = 104, .audioLength = 40, .frames = 10}},
      {"Wave64 header only", &factsOf<WAV64Doctor>, test::wave64File({}), headerOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AudioFacts facts = c.facts(c.file);
    EXPECT_EQ(facts.container, c.expected.container);
    EXPECT_EQ(facts.encoding, c.expected.encoding);
    EXPECT_EQ(facts.channels, c.expected.channels);
    EXPECT_EQ(facts.sampleRate, c.expected.sampleRate);
    EXPECT_EQ(facts.bitsPerSample, c.expected.bitsPerSample);
    EXPECT_EQ(facts.blockAlignment, c.expected.blockAlignment);
    EXPECT_EQ(facts.audioOffset, c.expected.audioOffset);
    EXPECT_EQ(facts.audioLength, c.expected.audioLength);
    EXPECT_EQ(facts.frames, c.expected.frames);
    EXPECT_EQ(facts, c.expected);
  }
}

TEST(AudioFacts, OnlyTheFirstFormatAndDataCount)
{
  // A second fmt and a second data chunk are duplicate findings, and what
  // they hold is not the file's format or audio.
  const AudioFacts facts = factsOf<WAVEDoctor>(waveFile(joined({
      chunk("fmt ", formatFields(1, 2, 8000, 4, 16).data()),   // 12: the format that counts
      chunk("data", ByteList(40)),                             // 36: the audio that counts
      chunk("fmt ", formatFields(3, 1, 96000, 4, 32).data()),  // 84: a duplicate
      chunk("data", ByteList(8)),                              // 108: a duplicate
  })));
  EXPECT_EQ(facts.encoding, 1u);
  EXPECT_EQ(facts.sampleRate, 8000.0);
  EXPECT_EQ(facts.audioOffset, 44u);
  EXPECT_EQ(facts.audioLength, 40u);
  EXPECT_EQ(facts.frames, 10u);
}

}  // namespace
}  // namespace auscult
