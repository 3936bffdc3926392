// Recordings whose header is gone: the guesser on real recordings re-encoded
// into every encoding it reads, nonsense that must never be guessed with
// confidence, and the salvage of real recordings with their first bytes
// zeroed beside a sibling, read back by libsndfile frame by frame.
#include "rebuild/QORAudioFileReader.h"
#include "salvage/LostHeader.h"
#include "salvage/RawAudioGuess.h"
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/RawEncoder.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace auscult::test {
namespace {

namespace fs = std::filesystem;

// Enough frames of each recording for a guess; the guess itself reads no more
// than its blocks.
constexpr int64_t kFramesGuessed = 48000;
constexpr int64_t kFewestFrames = 2048;

fs::path corpusFolder() { return fs::path(AUSCULT_CORPUS_DIR); }

// The corpus files its sources call valid, by their path in the manifest.
std::vector<std::string> validCorpusFiles()
{
  std::ifstream in(corpusFolder() / "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);
  std::vector<std::string> paths;
  while (std::getline(in, line)) {
    std::vector<std::string> columns;
    std::stringstream fields(line);
    std::string column;
    while (std::getline(fields, column, '\t'))
      columns.push_back(column);
    if (columns.size() >= 8 && columns[7] == "valid")
      paths.push_back(columns[0]);
  }
  return paths;
}

#define SKIP_WITHOUT_CORPUS()                                                  \
  if (!fs::exists(corpusFolder() / "MANIFEST.tsv"))                            \
  GTEST_SKIP() << "no corpus at " << corpusFolder()

bool isSilent(const std::vector<double>& samples)
{
  return std::all_of(samples.begin(), samples.end(), [](double x) { return std::fabs(x) < 1.0e-4; });
}

// Distinct recordings of the corpus that libsndfile reads: their samples,
// at most kFramesGuessed frames each. Files holding the same audio count once.
struct Recording {
  std::string path;
  int channels = 0;
  std::vector<double> samples;
};

std::vector<Recording> corpusRecordings()
{
  std::vector<Recording> recordings;
  std::set<std::vector<double>> seen;
  for (const std::string& path : validCorpusFiles()) {
    const std::optional<DecodedAudio> audio = readWithLibsndfile(corpusFolder() / "files" / path);
    if (!audio || audio->channels < 1 || audio->channels > 8 || audio->frames < kFewestFrames)
      continue;
    Recording recording{path, audio->channels, audio->samples};
    recording.samples.resize(std::min(recording.samples.size(), static_cast<size_t>(kFramesGuessed * audio->channels)));
    if (isSilent(recording.samples) || !seen.insert(recording.samples).second)
      continue;
    recordings.push_back(std::move(recording));
  }
  return recordings;
}

TEST(SalvageGuess, RanksTheTrueEncodingChannelsAndOffsetFirstForMostCorpusRecordings)
{
  SKIP_WITHOUT_CORPUS();
  const std::vector<Recording> recordings = corpusRecordings();
  ASSERT_GT(recordings.size(), 30u);
  std::map<std::string, std::pair<int, int>> byEncoding;  // right, tried
  int right = 0;
  int tried = 0;
  for (const RawEncodingTraits& traits : kRawEncodings) {
    for (const Recording& recording : recordings) {
      const std::vector<uint8_t> bytes = encodeRaw(recording.samples, traits.encoding);
      const std::unique_ptr<QORFileReader> file = QORFileReader::fromBytes(bytes);
      const std::vector<RawReading> readings = RawAudioGuess::of(RawAudioSample::of(*file, 0, file->length()));
      const bool first = !readings.empty() && readings.front().encoding == traits.encoding &&
                         readings.front().channels == static_cast<uint32_t>(recording.channels) &&
                         readings.front().offset == 0;
      if (!first && std::getenv("AUSCULT_SHOW_MISSES") != nullptr)
        std::cout << traits.name << " " << recording.channels << " ch " << recording.path << ": "
                  << (readings.empty() ? "nothing"
                                       : std::string(nameOf(readings.front().encoding)) + " " +
                                             std::to_string(readings.front().channels) + " ch offset " +
                                             std::to_string(readings.front().offset))
                  << "\n";
      right += first;
      ++tried;
      byEncoding[std::string(traits.name)].first += first;
      ++byEncoding[std::string(traits.name)].second;
    }
  }
  const double share = static_cast<double>(right) / tried;
  std::cout << "first guess right: " << right << " of " << tried << " (" << recordings.size() << " recordings x "
            << kRawEncodings.size() << " encodings), " << static_cast<int>(share * 1000) / 10.0 << "%\n";
  for (const auto& [name, counts] : byEncoding)
    std::cout << "  " << name << ": " << counts.first << " of " << counts.second << "\n";
  RecordProperty("firstGuessRight", right);
  RecordProperty("guessed", tried);
  EXPECT_GE(share, 0.8);
}

// Bytes that are no audio: nothing reads them with confidence, and a file of
// them is not a recording whose header is gone.
TEST(SalvageGuess, NonsenseIsNeverGuessedWithConfidence)
{
  TemporaryFolder folder;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  const auto fileBytes = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  cases.emplace_back("README text", fileBytes(fs::path(AUSCULT_SOURCE_DIR) / "README.md"));
  cases.emplace_back("C++ source", fileBytes(fs::path(AUSCULT_SOURCE_DIR) / "src/salvage/RawAudioGuess.cpp"));
  cases.emplace_back("architecture notes", fileBytes(fs::path(AUSCULT_SOURCE_DIR) / "docs/architecture.md"));
  std::mt19937 random(32);
  std::vector<uint8_t> noise(300000);
  for (uint8_t& byte : noise)
    byte = static_cast<uint8_t>(random());
  cases.emplace_back("random bytes", noise);
  cases.emplace_back("silence", std::vector<uint8_t>(300000, 0));
  cases.emplace_back("constant bytes", std::vector<uint8_t>(300000, 0x55));
  // A compressed recording: a sine, losslessly compressed by FLAC, then gzip.
  const fs::path sine = folder / "sine.wav";
  if (writeWithSox(sine, {"-r", "48000", "-c", "2", "-b", "16"}, "2")) {
    if (const auto gzip = runTool("gzip", {"-k", "-9", sine.string()}); gzip && gzip->status == 0)
      cases.emplace_back("gzip of a recording", fileBytes(folder / "sine.wav.gz"));
    if (runTool("ffmpeg", {"-v", "quiet", "-i", sine.string(), (folder / "sine.flac").string()}))
      cases.emplace_back("FLAC", fileBytes(folder / "sine.flac"));
  }
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(bytes.empty());
    const std::unique_ptr<QORFileReader> file = QORFileReader::fromBytes(bytes);
    const std::vector<RawReading> readings = RawAudioGuess::of(RawAudioSample::of(*file, 0, file->length()));
    if (!readings.empty()) {
      EXPECT_LT(readings.front().confidence, 0.5) << nameOf(readings.front().encoding) << " "
                                                  << readings.front().channels << " channels";
    }
    EXPECT_FALSE(LostHeader::examine(*file));
    // Named .wav on the command line, it is not salvageable either.
    fs::remove(folder / "out.wav");
    const fs::path named = folder.write("nonsense.wav", bytes);
    const ProcessResult result = runCli({"salvage", named.string(), "--output", (folder / "out.wav").string()});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_FALSE(fs::exists(folder / "out.wav"));
  }
}

// A corpus recording the salvage can take apart: its audio's place and frame size.
struct Layout {
  uint64_t audioOffset = 0;
  uint64_t audioLength = 0;
  uint64_t frameSize = 0;
};

std::optional<Layout> layoutOf(const fs::path& path)
{
  const std::unique_ptr<QORAudioFileReader> reader = QORAudioFileReader::open(path);
  if (!reader || reader->format().bytesPerPacket == 0 || reader->format().framesPerPacket != 1)
    return std::nullopt;
  const AudioFormatProperties properties = propertiesOfFormat(reader->format());
  if (!rawEncodingOf(properties.sampleKind, properties.bitDepth, properties.byteOrder))
    return std::nullopt;
  return Layout{reader->audioOffset(), reader->audioLength(), reader->format().bytesPerPacket};
}

std::vector<uint8_t> bytesOf(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Real recordings of many writers with their first bytes zeroed, each beside
// a sibling made from it with other audio (its frames in reverse order):
// the salvaged copy reads in libsndfile with every frame in place, the
// frames that survived the damage as they were and the zeroed ones as zeros.
TEST(Salvage, WithASiblingEverySurvivingFrameOfCorpusRecordingsIsInPlace)
{
  SKIP_WITHOUT_CORPUS();
  int salvaged = 0;
  int tried = 0;
  std::set<std::vector<double>> seen;
  for (const std::string& path : validCorpusFiles()) {
    const fs::path original = corpusFolder() / "files" / path;
    const std::optional<Layout> layout = layoutOf(original);
    const std::optional<DecodedAudio> audio = readWithLibsndfile(original);
    if (!layout || !audio || audio->frames < kFewestFrames || isSilent(audio->samples) ||
        !seen.insert(audio->samples).second)
      continue;
    for (const uint64_t zeroed : {512u, 4096u, 65536u}) {
      if (layout->audioOffset + layout->audioLength < zeroed + 1024 * layout->frameSize)
        continue;  // not enough audio left
      SCOPED_TRACE(path + ", first " + std::to_string(zeroed) + " bytes zeroed");
      TemporaryFolder folder;
      const std::string extension = original.extension().string();
      std::vector<uint8_t> bytes = bytesOf(original);
      std::vector<uint8_t> sibling = bytes;
      const uint64_t frames = layout->audioLength / layout->frameSize;
      for (uint64_t frame = 0; frame < frames; ++frame)
        std::copy_n(bytes.begin() + layout->audioOffset + (frames - 1 - frame) * layout->frameSize, layout->frameSize,
                    sibling.begin() + layout->audioOffset + frame * layout->frameSize);
      std::fill_n(bytes.begin(), zeroed, 0);
      const fs::path damaged = folder.write("Take 03" + extension, bytes);
      folder.write("Take 02" + extension, sibling);
      const fs::path copy = folder / ("salvaged" + extension);
      ++tried;
      const ProcessResult result = runCli({"salvage", damaged.string(), "--output", copy.string()});
      if (result.status != 0) {
        ADD_FAILURE() << "exit " << result.status << ": " << result.err;
        continue;
      }
      const std::optional<DecodedAudio> back = readWithLibsndfile(copy);
      ASSERT_TRUE(back) << "libsndfile cannot read the copy";
      ASSERT_EQ(back->channels, audio->channels);
      ASSERT_EQ(back->frames, audio->frames);
      // Frames whose bytes lie wholly past the damage survive; the others are zeros.
      const uint64_t firstWhole =
          zeroed <= layout->audioOffset ? 0 : (zeroed - layout->audioOffset + layout->frameSize - 1) / layout->frameSize;
      bool inPlace = true;
      for (int64_t frame = 0; frame < back->frames && inPlace; ++frame) {
        for (int channel = 0; channel < back->channels; ++channel) {
          const size_t i = static_cast<size_t>(frame * back->channels + channel);
          const double expected = static_cast<uint64_t>(frame) >= firstWhole ? audio->samples[i] : 0.0;
          if (static_cast<uint64_t>(frame) + 1 < firstWhole && back->samples[i] != 0.0)
            inPlace = false;
          if (static_cast<uint64_t>(frame) >= firstWhole && back->samples[i] != expected)
            inPlace = false;
        }
        EXPECT_TRUE(inPlace) << "frame " << frame;
      }
      salvaged += inPlace;
    }
  }
  std::cout << "salvaged with a sibling, every frame in place: " << salvaged << " of " << tried << "\n";
  EXPECT_GT(tried, 20);
}

}  // namespace
}  // namespace auscult::test
