#include "chart/SummaryChartEntry.h"
#include "chart/Verdict.h"
#include "clinic/Clinic.h"
#include "clinic/DeepCheck.h"
#include "clinic/Examination.h"
#include "platform/MD5Digest.h"
#include "support/AIFFFile.h"
#include "support/AUFile.h"
#include "support/CAFFile.h"
#include "support/RIFFFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace auscult {
namespace {

using test::ByteList;
using test::Bytes;

constexpr uint32_t kRate = 44100;
constexpr uint64_t kWAVEAudioStart = 44;  // RIFF header, fmt chunk, data header

// A recording of SECONDS: 16-bit stereo, a chord that swells and dies away
// every 0.8 s (loudest at 0.4 s, 1.2 s, ...), as phrases of music or speech
// do, so that its quiet level lies well below its loud passages. SHAPE (0 to
// 1 a frame) scales it where given.
ByteList recording(double seconds, const std::function<double(uint64_t)>& shape = {})
{
  const auto frames = static_cast<uint64_t>(seconds * kRate);
  Bytes sound;
  for (uint64_t frame = 0; frame < frames; ++frame) {
    const double t = static_cast<double>(frame) / kRate;
    const double swell = std::sin(M_PI * t / 0.8);
    const double level = 0.3 * swell * swell * (shape ? shape(frame) : 1.0);
    const double left = level * (std::sin(2 * M_PI * 220 * t) + 0.6 * std::sin(2 * M_PI * 331 * t + 1.0));
    const double right = level * (std::sin(2 * M_PI * 277 * t) + 0.5 * std::sin(2 * M_PI * 415 * t + 2.0));
    sound.u16le(static_cast<uint16_t>(static_cast<int16_t>(std::lround(left * 20000))));
    sound.u16le(static_cast<uint16_t>(static_cast<int16_t>(std::lround(right * 20000))));
  }
  return sound.data();
}

ByteList waveFile(const ByteList& sound, const ByteList& after = {}, uint16_t tag = 1, uint16_t bits = 16)
{
  return test::RIFFFile().chunk("fmt ", test::fmtPCM(2, kRate, bits, tag)).chunk("data", sound).raw(after);
}

DeepCheckResult deepCheckOf(const ByteList& file)
{
  const std::unique_ptr<QORFileReader> reader = QORFileReader::fromBytes(file);
  const Examination examination = Examination::of(*reader, doctorClasses());
  return DeepCheck::run(*reader, examination.facts);
}

std::string md5Of(const ByteList& bytes)
{
  return MD5Digest::hexOf(MD5Digest::of(bytes));
}

// The fingerprint is the MD5 of the audio bytes alone, whatever the container
// and whatever metadata surrounds them.
TEST(DeepCheckTest, FingerprintIsTheMD5OfTheAudioBytes)
{
  const ByteList sound = recording(0.05);
  const ByteList list = test::riffChunk("LIST", Bytes().text("INFOINAM").u32le(6).text("Take 1").data());
  struct Case {
    const char* name;
    ByteList file;
  };
  const Case cases[] = {
      {"WAVE", waveFile(sound)},
      {"WAVE with metadata after the audio", waveFile(sound, list)},
      {"AIFF", test::AIFFFile()
                   .chunk("COMM", test::commFields(2, static_cast<uint32_t>(sound.size() / 4), 16))
                   .chunk("SSND", test::ssndFields(sound))},
      {"AIFF whose SSND has an offset", test::AIFFFile()
                                            .chunk("COMM", test::commFields(2, static_cast<uint32_t>(sound.size() / 4), 16))
                                            .chunk("SSND", Bytes().u32be(4).u32be(0).zeros(4).bytes(sound).data())},
      {"AU", test::AUFile().dataSize(static_cast<uint32_t>(sound.size())).sound(sound)},
      {"CAF", test::CAFFile().chunk("desc", test::Desc()).chunk("data", test::cafData(sound))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DeepCheckResult result = deepCheckOf(c.file);
    EXPECT_EQ(result.audioMD5Text(), md5Of(sound));
    EXPECT_EQ(result.audioLength, sound.size());
  }
}

// MD5 chunks in either byte order verify and say which; a changed audio
// byte is reported, and the finding leaves a clean file flawed.
TEST(DeepCheckTest, StoredChecksumsVerifyInEitherByteOrder)
{
  const ByteList sound = recording(0.05);
  MD5Digest::Value digest = MD5Digest::of(sound);
  MD5Digest::Value reversed = digest;
  std::reverse(reversed.begin(), reversed.end());
  ByteList changed = sound;
  changed[100] ^= 0x01;
  struct Case {
    const char* name;
    ByteList audio;
    MD5Digest::Value stored;
    std::optional<StoredChecksumCheck::Order> order;
  };
  const Case cases[] = {
      {"a little-endian number", sound, reversed, StoredChecksumCheck::Order::littleEndianNumber},
      {"the digest's own order", sound, digest, StoredChecksumCheck::Order::digestOrder},
      {"one audio byte changed", changed, reversed, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteList md5 = test::riffChunk("MD5 ", ByteList(c.stored.begin(), c.stored.end()));
    const DeepCheckResult result = deepCheckOf(waveFile(c.audio, md5));
    ASSERT_TRUE(result.storedChecksum);
    EXPECT_EQ(result.storedChecksum->matchingOrder, c.order);

    const std::vector<std::shared_ptr<ChartEntry>> rows = DeepCheck::rowsOf(result);
    const bool changedFinding = std::any_of(rows.begin(), rows.end(), [](const auto& row) {
      return row->title().key == "DeepCheck_error_checksumChanged_title" && row->level() == ChartEntryLevelWarning;
    });
    const bool verified = std::any_of(rows.begin(), rows.end(), [](const auto& row) {
      return row->title().key == "DeepCheck_checksumVerified_title";
    });
    EXPECT_EQ(changedFinding, !c.order);
    EXPECT_EQ(verified, c.order.has_value());
  }
}

// Where whole 512-byte blocks of the file were lost inside sound, and where
// digital silence belongs to the recording and must not be flagged.
TEST(DeepCheckTest, LostSectorsAreFoundInsideSoundAndNeverInSilence)
{
  // Frames are 4 bytes; audio byte I lies at file offset 44 + I.
  const auto fileBlock = [](uint64_t seconds100) {  // the first whole block after SECONDS100 hundredths
    const uint64_t offset = kWAVEAudioStart + seconds100 * kRate / 100 * 4;
    return (offset + 511) / 512 * 512;
  };
  const auto filled = [](ByteList sound, uint64_t fileOffset, uint64_t length, uint8_t fill) {
    std::fill_n(sound.begin() + static_cast<std::ptrdiff_t>(fileOffset - kWAVEAudioStart), length, fill);
    return sound;
  };
  // Silence from frame FROM to frame TO (exclusive), with fades of FADE frames around it.
  const auto silenceBetween = [](uint64_t from, uint64_t to, uint64_t fade) {
    return [=](uint64_t frame) {
      if (frame >= from && frame < to)
        return 0.0;
      if (frame < from && from - frame <= fade)
        return static_cast<double>(from - frame) / static_cast<double>(fade);
      if (frame >= to && frame - to < fade)
        return static_cast<double>(frame - to) / static_cast<double>(fade);
      return 1.0;
    };
  };
  const ByteList sound = recording(2.0);
  struct Case {
    const char* name;
    ByteList audio;
    std::vector<uint64_t> runOffsets;  // expected, in the file
  };
  const Case cases[] = {
      {"eight zeroed blocks in the middle", filled(sound, fileBlock(120), 4096, 0x00), {fileBlock(120)}},
      {"one block of 0xFF", filled(sound, fileBlock(45), 512, 0xFF), {fileBlock(45)}},
      {"two runs", filled(filled(sound, fileBlock(38), 1024, 0), fileBlock(122), 2048, 0),
       {fileBlock(38), fileBlock(122)}},
      {"sound throughout", sound, {}},
      {"silent file", ByteList(sound.size(), 0), {}},
      {"faded out and in around silence", recording(2.0, silenceBetween(30001, 60003, 22050)), {}},
      {"muted between takes, cut hard", recording(2.0, silenceBetween(30001, 60003, 0)), {}},
      {"gated: short cut-outs", recording(2.0, [](uint64_t frame) { return (frame / 2203) % 3 == 1 ? 0.0 : 1.0; }), {}},
      {"silence to the end", recording(2.0, [](uint64_t frame) { return frame < 44101 ? 1.0 : 0.0; }), {}},
      {"zeroed blocks at the very end", filled(sound, fileBlock(198), 2048, 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DeepCheckResult result = deepCheckOf(waveFile(c.audio));
    ASSERT_TRUE(result.lostSectors);
    std::vector<uint64_t> found;
    for (const LostSectorRun& run : result.lostSectors->runs)
      found.push_back(run.offset);
    EXPECT_EQ(found, c.runOffsets);
    EXPECT_EQ(result.lostSectors->count, c.runOffsets.size());
    for (const LostSectorRun& run : result.lostSectors->runs) {
      const double expected = static_cast<double>(run.offset - kWAVEAudioStart) / (4.0 * kRate);
      EXPECT_NEAR(run.seconds, expected, 1e-9);
    }
  }
}

// Float audio that holds NaN or infinities: their count and the first one's time.
TEST(DeepCheckTest, FloatSamplesThatAreNotNumbersAreCounted)
{
  Bytes sound;
  for (uint32_t frame = 0; frame < 4410; ++frame) {
    float left = 0.5f * std::sin(static_cast<float>(frame) * 0.05f);
    float right = left;
    if (frame == 2205)
      left = std::numeric_limits<float>::quiet_NaN();
    if (frame == 3000)
      right = std::numeric_limits<float>::infinity();
    if (frame == 3001)
      right = -std::numeric_limits<float>::infinity();
    sound.u32le(std::bit_cast<uint32_t>(left)).u32le(std::bit_cast<uint32_t>(right));
  }
  const DeepCheckResult result = deepCheckOf(waveFile(sound.data(), {}, 3, 32));
  EXPECT_EQ(result.nonFiniteSamples, 3u);
  ASSERT_TRUE(result.firstNonFiniteSeconds);
  EXPECT_NEAR(*result.firstNonFiniteSeconds, 0.05, 1e-9);

  const DeepCheckResult clean = deepCheckOf(waveFile(recording(0.1)));
  EXPECT_EQ(clean.nonFiniteSamples, 0u);
}

// The deep check's rows join the chart before the summary; a finding in the
// audio turns a clean verdict into a flawed one, a cancelled check adds nothing.
TEST(DeepCheckTest, ResultsJoinTheChartBeforeTheSummary)
{
  SilentWindow window;
  Clinic clinic(window);
  const ByteList file = waveFile(recording(0.05));
  const std::unique_ptr<QORFileReader> reader = QORFileReader::fromBytes(file);
  clinic.diagnosePatient(*reader);
  ASSERT_EQ(clinic.chart().back()->kind(), "summary");
  const size_t rows = clinic.chart().size();

  DeepCheckResult cancelled;
  cancelled.cancelled = true;
  clinic.addDeepCheck(cancelled);
  EXPECT_EQ(clinic.chart().size(), rows);
  EXPECT_FALSE(clinic.deepCheck());

  DeepCheckResult result = DeepCheck::run(*reader, clinic.audioFacts());
  result.nonFiniteSamples = 1;  // as if the audio held a NaN
  result.firstNonFiniteSeconds = 0.0;
  clinic.addDeepCheck(result);
  ASSERT_TRUE(clinic.deepCheck());
  EXPECT_EQ(clinic.chart().size(), rows + 2);  // the fingerprint and the finding
  EXPECT_EQ(clinic.chart().back()->kind(), "summary");
  EXPECT_EQ(clinic.chart()[rows - 1]->title().key, "DeepCheck_fingerprint_title");
  EXPECT_EQ(verdictOnChart(clinic.chart(), true, false), Verdict::flawed);
  const auto* summary = dynamic_cast<const SummaryChartEntry*>(clinic.chart().back().get());
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->verdict(), Verdict::flawed);
}

// Where the audio bytes of a sound file lie, found by a walk written out
// here for RIFF WAVE (the data chunk), AIFF (SSND after its offset), AU
// (from the header's offset, whole frames) and CAF (data after its edit
// count): the program's own walk is not its own witness. Nothing for other
// files, or where the walk finds no such chunk inside the file.
std::optional<std::pair<uint64_t, uint64_t>> audioBytesOf(const std::vector<uint8_t>& file)
{
  const auto be32 = [&](size_t at) {
    return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
  };
  const auto le32 = [&](size_t at) {
    return uint32_t{file[at + 3]} << 24 | uint32_t{file[at + 2]} << 16 | uint32_t{file[at + 1]} << 8 | file[at];
  };
  const auto id = [&](size_t at) { return std::string(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 4)); };
  if (file.size() < 12)
    return std::nullopt;
  const bool riff = id(0) == "RIFF" && id(8) == "WAVE";
  const bool form = id(0) == "FORM" && (id(8) == "AIFF" || id(8) == "AIFC");
  if (riff || form) {
    for (size_t at = 12; at + 8 <= file.size();) {
      const uint64_t size = riff ? le32(at + 4) : be32(at + 4);
      if (riff && id(at) == "data" && size <= file.size() - at - 8)
        return std::pair<uint64_t, uint64_t>{at + 8, size};
      if (form && id(at) == "SSND" && size >= 8 && size <= file.size() - at - 8)
        return std::pair<uint64_t, uint64_t>{at + 16 + be32(at + 8), size - 8 - be32(at + 8)};
      at += 8 + size + (size & 1);
    }
    return std::nullopt;
  }
  if (id(0) == "caff") {
    for (size_t at = 8; at + 12 <= file.size();) {
      const uint64_t size = uint64_t{be32(at + 4)} << 32 | be32(at + 8);
      if (id(at) == "data" && size >= 4 && size <= file.size() - at - 12)
        return std::pair<uint64_t, uint64_t>{at + 16, size - 4};
      if (size > file.size())
        return std::nullopt;
      at += 12 + size;
    }
  }
  return std::nullopt;
}

// Every real file of the corpus: its fingerprint is the MD5 of the audio
// bytes the walk above finds (where it finds them, in a file diagnosed
// clean), and no lost sectors are reported in any of them, though many hold
// digital silence.
TEST(DeepCheckTest, CorpusFingerprintsAndNoLostSectors)
{
  const std::filesystem::path folder = std::filesystem::path(AUSCULT_CORPUS_DIR) / "files";
  if (!std::filesystem::exists(folder))
    GTEST_SKIP() << "no corpus at " << folder;
  size_t compared = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file())
      continue;
    SCOPED_TRACE(entry.path().string());
    const std::unique_ptr<QORFileReader> reader = QORFileReader::open(entry.path());
    ASSERT_TRUE(reader);
    const Examination examination = Examination::of(*reader, doctorClasses());
    const DeepCheckResult result = DeepCheck::run(*reader, examination.facts);
    if (result.lostSectors) {
      EXPECT_EQ(result.lostSectors->count, 0u);
    }
    std::vector<uint8_t> bytes(reader->length());
    uint64_t length = bytes.size();
    ASSERT_TRUE(reader->setPosition(0) && (bytes.empty() || reader->getBuffer(bytes.data(), length)));
    const auto audio = audioBytesOf(bytes);
    if (!audio || examination.verdict() != Verdict::done || examination.facts.containerText() == "AU")
      continue;
    const std::span<const uint8_t> expected(bytes.data() + audio->first, audio->second);
    EXPECT_EQ(result.audioMD5Text(), MD5Digest::hexOf(MD5Digest::of(expected)));
    ++compared;
  }
  EXPECT_GT(compared, 100u);
}

}  // namespace
}  // namespace auscult
