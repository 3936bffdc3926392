// The audio facts the AIFF doctor records from COMM and SSND while it reads
// them: the format, and where the audio's bytes lie in the file.
#include "AIFFTestFiles.h"

#include "platform/FourCharCode.h"

#include <gtest/gtest.h>

#include <ostream>

namespace auscult {

void PrintTo(const AudioFacts& facts, std::ostream* out)
{
  const auto field = [out](const char* name, const auto& value) {
    *out << " " << name << "=";
    if (value)
      *out << *value;
    else
      *out << "-";
  };
  *out << "{" << facts.containerText() << (facts.container == FileContainer::AIFFC ? "-C" : "");
  if (facts.sampleKind)
    *out << " kind=" << static_cast<int>(*facts.sampleKind);
  if (facts.byteOrder)
    *out << (facts.byteOrder == ByteOrder::big ? " big-endian" : " little-endian");
  field("encoding", facts.encoding ? std::optional(stringWithFourCharCode(*facts.encoding)) : std::nullopt);
  field("channels", facts.channels);
  field("rate", facts.sampleRate);
  field("bits", facts.bitsPerSample);
  field("block", facts.blockAlignment);
  field("offset", facts.audioOffset);
  field("length", facts.audioLength);
  field("frames", facts.frames);
  *out << " }";
}

namespace {

using namespace test;

// An AIFF-C COMM chunk's data: the AIFF fields of 2 frames at 44100 Hz, the
// compression TYPE and an empty name.
ByteList commDataOfType(int16_t channels, int16_t depth, std::string_view type)
{
  return Bytes().bytes(commData(channels, 2, depth)).text(type).u8(0).u8(0).data();
}

// An SSND chunk's data: OFFSET, block size 0, then SOUND_BYTES bytes.
ByteList ssndDataAt(uint32_t offset, size_t soundBytes)
{
  return Bytes().u32be(offset).u32be(0).zeros(soundBytes).data();
}

// An AIFF-C file: FVER at 12, the COMM chunk of TYPE at 24 (32 bytes), SSND
// at 56 with its data from 64 and its sound data from 72.
ByteList aifcFile(int16_t channels, int16_t depth, std::string_view type, size_t soundBytes)
{
  return formFile("AIFC", {fverChunk(), chunk("COMM", commDataOfType(channels, depth, type)),
                           chunk("SSND", ssndData(soundBytes))});
}

AudioFacts facts(std::optional<uint32_t> encoding, uint32_t channels, uint32_t bits,
                 std::optional<uint64_t> blockAlignment, uint64_t audioOffset, uint64_t audioLength)
{
  AudioFacts expected;
  expected.container = FileContainer::AIFF;
  expected.encoding = encoding;
  // NONE: big-endian integers; fl32: big-endian floats; sowt: little-endian integers.
  expected.sampleKind = encoding == fourCharCode("fl32") ? SampleKind::floatingPoint : SampleKind::signedInteger;
  expected.byteOrder = encoding == fourCharCode("sowt") ? ByteOrder::little : ByteOrder::big;
  expected.channels = channels;
  expected.sampleRate = 44100.0;
  expected.bitsPerSample = bits;
  expected.blockAlignment = blockAlignment;
  expected.audioOffset = audioOffset;
  expected.audioLength = audioLength;
  expected.frames = 2;
  return expected;
}

// The same facts of an AIFF-C file.
AudioFacts inAIFC(AudioFacts facts)
{
  facts.container = FileContainer::AIFFC;
  return facts;
}

TEST(AIFFAudioFacts, ComeFromTheFirstCOMMAndSSND)
{
  constexpr uint32_t kNONE = fourCharCode("NONE");
  AudioFacts headerOnly;
  headerOnly.container = FileContainer::AIFF;
  struct Case {
    const char* what;
    ByteList file;
    AudioFacts expected;
  };
  // In an AIFF file COMM stands at 12 (26 bytes), SSND at 38 with its data
  // from 46 and, after the offset and block size fields, its sound from 54.
  const std::vector<Case> cases = {
      {"AIFF, 16-bit stereo",
       formFile("AIFF", {chunk("COMM", commData(2, 2, 16)), chunk("SSND", ssndData(8))}),
       facts(kNONE, 2, 16, 4, 54, 8)},
      {"AIFF-C, fl32", aifcFile(1, 32, "fl32", 8), inAIFC(facts(fourCharCode("fl32"), 1, 32, 4, 72, 8))},
      {"AIFF-C, sowt of 24 bits", aifcFile(2, 24, "sowt", 12),
       inAIFC(facts(fourCharCode("sowt"), 2, 24, 6, 72, 12))},
      {"an SSND offset of 4", formFile("AIFF", {commChunk(), chunk("SSND", ssndDataAt(4, 12))}),
       facts(kNONE, 1, 16, 2, 58, 8)},
      {"an SSND offset past its data", formFile("AIFF", {commChunk(), chunk("SSND", ssndDataAt(100, 4))}),
       facts(kNONE, 1, 16, 2, 154, 0)},
      // The size claims 1000 bytes; the file ends 12 bytes into the data.
      {"an SSND running past the end of the file",
       formFile("AIFF", {commChunk(), chunkWithSize("SSND", 1000, ssndData(4))}), facts(kNONE, 1, 16, 2, 54, 4)},
      {"a second COMM and SSND",
       aiffWith({chunk("COMM", commData(2, 9, 8)), chunk("SSND", ssndDataAt(2, 2))}),
       facts(kNONE, 1, 16, 2, 54, 4)},
      // The chunks are read whatever the FORM size declares.
      {"a FORM size that does not match", formFile("AIFF", {commChunk(), ssndChunk()}, +1),
       facts(kNONE, 1, 16, 2, 54, 4)},
      {"a form type that is not AIFF: the header alone", formFile("WAVE", {commChunk(), ssndChunk()}), headerOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(diagnoseAIFF(c.file)->doctor.audioFacts(), c.expected);
  }
}

TEST(AIFFAudioFacts, BlockAlignmentFollowsTheEncoding)
{
  const struct {
    char type[5];
    int16_t channels;
    int16_t depth;
    std::optional<uint64_t> blockAlignment;  // none: packets of varying size
  } cases[] = {
      {"NONE", 2, 12, 4}, {"twos", 1, 8, 1}, {"raw ", 2, 8, 2},  {"sowt", 1, 17, 3}, {"in24", 2, 24, 6},
      {"in32", 1, 32, 4}, {"fl32", 2, 32, 8}, {"FL32", 1, 32, 4}, {"fl64", 1, 64, 8}, {"FL64", 2, 64, 16},
      {"ulaw", 2, 16, 2}, {"ULAW", 1, 16, 1}, {"alaw", 1, 16, 1}, {"ALAW", 2, 16, 2}, {"ima4", 2, 16, std::nullopt},
      {"sowt", 0, 16, std::nullopt},  // no channels: nothing to multiply
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.channels << "x" << c.depth);
    const AudioFacts audio = diagnoseAIFF(aifcFile(c.channels, c.depth, c.type, 8))->doctor.audioFacts();
    EXPECT_EQ(audio.encoding, fourCharCode(c.type));
    EXPECT_EQ(audio.blockAlignment, c.blockAlignment);
  }
}

TEST(AIFFAudioFacts, AFieldTheCOMMChunkDoesNotHoldTellsNothing)
{
  // 17 bytes and a zero pad byte: the rate's last byte lies past the data.
  ByteList data = commData(2, 2, 16);
  data.back() = 0;  // becomes the pad byte
  AudioFacts cut = diagnoseAIFF(formFile("AIFF", {chunkWithSize("COMM", 17, data), ssndChunk()}))->doctor.audioFacts();
  EXPECT_EQ(cut.channels, 2u);
  EXPECT_EQ(cut.bitsPerSample, 16u);
  EXPECT_EQ(cut.sampleRate, std::nullopt);

  // 20 bytes cannot hold the compression type: the encoding is unknown.
  AudioFacts noType = diagnoseAIFF(formFile("AIFC", {fverChunk(), chunk("COMM", Bytes().bytes(commData()).text("fl")),
                                                     ssndChunk()}))
                          ->doctor.audioFacts();
  EXPECT_EQ(noType.encoding, std::nullopt);
  EXPECT_EQ(noType.blockAlignment, std::nullopt);
  EXPECT_EQ(noType.sampleRate, 44100.0);
}

}  // namespace
}  // namespace auscult
