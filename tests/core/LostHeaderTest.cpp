// The look at a file whose header is gone, on files built in code: where the
// audio starts and ends, the chunks after it, the rate the file still tells,
// and the order in which takes beside it are tried as reference.
#include "salvage/LostHeader.h"
#include "salvage/SalvagePlan.h"
#include "salvage/SiblingSearch.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace auscult {
namespace {

using test::ByteList;

// Two channels of 16-bit little-endian sound: two tones, FRAMES long.
ByteList stereoSound(size_t frames)
{
  ByteList bytes;
  for (size_t i = 0; i < frames; ++i) {
    const auto left = static_cast<int16_t>(9000 * std::sin(i * 0.031 + 0.5));
    const auto right = static_cast<int16_t>(7000 * std::sin(i * 0.017 + 1.0));
    for (int16_t sample : {left, right}) {
      bytes.push_back(static_cast<uint8_t>(sample));
      bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
  }
  return bytes;
}

ByteList bextWithHistory(const std::string& history)
{
  ByteList data(602, 0);
  data.insert(data.end(), history.begin(), history.end());
  return test::riffChunk("bext", data);
}

ByteList operator+(ByteList a, const ByteList& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

LostHeader examined(const ByteList& bytes)
{
  const std::unique_ptr<QORFileReader> file = QORFileReader::fromBytes(bytes);
  const std::optional<LostHeader> remains = LostHeader::examine(*file);
  EXPECT_TRUE(remains);
  return remains.value_or(LostHeader{});
}

TEST(LostHeader, FindsTheAudioTheChunksAfterItAndTheRateOfTheCodingHistory)
{
  const ByteList sound = stereoSound(40000);
  const ByteList list = test::riffChunk("LIST", test::textBytes("INFOISFT\x05" "sox"));
  const ByteList file = ByteList(4096, 0) + sound + list + bextWithHistory("A=PCM,F=44100,W=16,M=stereo\r\n");
  const LostHeader remains = examined(file);
  EXPECT_EQ(remains.audioStart, 4096u);
  EXPECT_EQ(remains.audioEnd, 4096u + sound.size());
  ASSERT_EQ(remains.chunksAfter.size(), 2u);
  EXPECT_EQ(remains.chunksAfter[0].offset, 4096u + sound.size());
  EXPECT_EQ(remains.sampleRate, 44100.0);
  EXPECT_EQ(remains.sampleRateSource, "bext");
  ASSERT_FALSE(remains.readings.empty());
  EXPECT_EQ(remains.readings.front().encoding, RawEncoding::s16le);
  EXPECT_EQ(remains.readings.front().channels, 2u);
  EXPECT_GE(remains.readings.front().confidence, 0.5);
}

TEST(LostHeader, TheAudioStartsAfterAHeaderThatSurvived)
{
  // The first bytes zeroed, the rest of the header (a LIST chunk's text, the
  // data chunk's header) still there.
  const ByteList sound = stereoSound(30000);
  const ByteList head = ByteList(200, 0) + test::textBytes("the rest of a comment that survived the damage.....");
  const ByteList withData = head + test::textBytes("data") + ByteList{0x40, 0xD4, 0x01, 0x00} + sound;
  EXPECT_EQ(examined(withData).audioStart, head.size() + 8);
  // Without a data header, text before the sound is passed over, a window at a time.
  ByteList text = ByteList(200, 0) + ByteList(3000, 0);
  for (size_t i = 0; i < 3000; ++i)
    text[200 + i] = static_cast<uint8_t>("lorem ipsum dolor sit amet "[i % 27]);
  const LostHeader remains = examined(text + sound);
  // Within the window where the text ends.
  EXPECT_GE(remains.audioStart, 2048u);
  EXPECT_LE(remains.audioStart, 200u + 3000u + 1024u);
}

TEST(LostHeader, AnOdd8BitAudioChunkLeavesItsPadByteOut)
{
  // Unsigned 8-bit mono of an odd length, its pad byte, then a LIST chunk.
  ByteList sound;
  for (size_t i = 0; i < 30001; ++i)
    sound.push_back(static_cast<uint8_t>(128 + 90 * std::sin(i * 0.02)));
  if (sound.back() == 0)
    sound.back() = 1;
  const ByteList list = test::riffChunk("LIST", test::textBytes("INFOISFT\x04" "abc"));
  const ByteList bytes = ByteList(512, 0) + sound + ByteList{0} + list;
  const std::unique_ptr<QORFileReader> file = QORFileReader::fromBytes(bytes);
  const std::optional<LostHeader> remains = LostHeader::examine(*file);
  ASSERT_TRUE(remains);
  EXPECT_EQ(remains->audioEnd, 512u + sound.size() + 1);
  EXPECT_EQ(SalvagePlan::audioEnd(*file, *remains, 512, 1, RawEncoding::u8), 512u + sound.size());
  // Signed 8-bit: a zero byte is silence, so it stays.
  EXPECT_EQ(SalvagePlan::audioEnd(*file, *remains, 512, 1, RawEncoding::s8), 512u + sound.size() + 1);
}

TEST(SiblingSearch, TriesTheSameExtensionThenTheSamePatternThenTheNearestTime)
{
  test::TemporaryFolder folder;
  const auto touch = [&](const std::string& name, int minutesAgo) {
    const std::filesystem::path path = folder.write(name, ByteList(16, 1));
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::minutes(minutesAgo));
    return path;
  };
  const std::filesystem::path damaged = touch("Take 03.wav", 10);
  touch("Other.wav", 11);
  touch("Notes.wav", 50);
  touch("Take 02.wav", 40);
  touch("Take 01.aif", 10);
  touch(".Take 04.wav", 10);
  touch("Take 05.txt", 10);
  const std::vector<std::filesystem::path> candidates = SiblingSearch::candidates(damaged);
  std::vector<std::string> names;
  for (const auto& path : candidates)
    names.push_back(path.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"Take 02.wav", "Other.wav", "Notes.wav", "Take 01.aif"}));
  EXPECT_EQ(SiblingSearch::patternOf("Take 12.WAV"), "take ");
}

}  // namespace
}  // namespace auscult
