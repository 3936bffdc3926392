// Recordings whose header is gone: the guesser on real recordings re-encoded
// into every encoding it reads, nonsense that must never be guessed with
// confidence, and the salvage of real recordings with their first bytes
// zeroed beside a sibling, read back by libsndfile frame by frame.
#include "rebuild/QORAudioFileReader.h"
#include "salvage/LostHeader.h"
#include "salvage/RawAudioGuess.h"
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/CorpusManifest.h"
#include "support/RawEncoder.h"
#include "support/TemporaryFolder.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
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
// Shorter recordings are left out of both the guessing and the salvage test.
constexpr int64_t kFewestFrames = 2048;

fs::path corpusFolder() { return fs::path(AUSCULT_CORPUS_DIR); }

// The corpus files its sources call valid, by their path in the manifest.
std::vector<std::string> validCorpusFiles()
{
  std::vector<std::string> paths;
  for (const auto& [path, status] : corpusManifest(corpusFolder() / "MANIFEST.tsv"))
    if (status == "valid")
      paths.push_back(path);
  return paths;
}

// GTEST_SKIP returns from the enclosing function, so this has to stand directly in a test body. In
// a helper it would leave only the helper, and the test would go on without its files.
#define SKIP_WITHOUT_CORPUS()                                                  \
  if (!fs::exists(corpusFolder() / "MANIFEST.tsv"))                            \
  GTEST_SKIP() << "no corpus at " << corpusFolder()

// With full scale at 1, the limit of 1.0e-4 is a little over three steps of 16-bit audio (3 /
// 32768 is about 0.00009), so faint dither counts as silence too. An empty vector also counts as
// silent.
bool isSilent(const std::vector<double>& samples)
{
  return std::all_of(samples.begin(), samples.end(), [](double x) { return std::fabs(x) < 1.0e-4; });
}

// Distinct recordings of the corpus that libsndfile reads: their samples,
// at most kFramesGuessed frames each. Files holding the same audio count once.
struct Recording {
  std::string path;
  int channels = 0;
  // Interleaved, so the size is the number of frames times the channels.
  std::vector<double> samples;
};

std::vector<Recording> corpusRecordings()
{
  std::vector<Recording> recordings;
  // Holds the trimmed samples themselves, so files that differ only in container or name, or after
  // the first 48000 frames, count as one recording.
  std::set<std::vector<double>> seen;
  for (const std::string& path : validCorpusFiles()) {
    const std::optional<DecodedAudio> audio = readWithLibsndfile(corpusFolder() / "files" / path);
    if (!audio || audio->channels < 1 || audio->channels > 8 || audio->frames < kFewestFrames)
      continue;
    Recording recording{path, audio->channels, audio->samples};
    // The smaller size is taken because resize would otherwise pad a short recording with zeros. A
    // stereo recording keeps at most 96000 samples.
    recording.samples.resize(std::min(recording.samples.size(), static_cast<size_t>(kFramesGuessed * audio->channels)));
    // Silence is ruled out first, so it never enters the set; it would give the guesser nothing to
    // tell encodings apart by.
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
  // Keeps the share below from resting on a handful of files, and from being divided by zero.
  ASSERT_GT(recordings.size(), 30u);
  std::map<std::string, std::pair<int, int>> byEncoding;  // right, tried
  int right = 0;
  int tried = 0;
  for (const RawEncodingTraits& traits : kRawEncodings) {
    for (const Recording& recording : recordings) {
      // Each recording is encoded anew in each encoding, whatever its file used. The bytes have no
      // header, which is why the right offset is 0.
      const std::vector<uint8_t> bytes = encodeRaw(recording.samples, traits.encoding);
      const std::unique_ptr<QORFileReader> file = QORFileReader::fromBytes(bytes);
      const std::vector<RawReading> readings = RawAudioGuess::of(RawAudioSample::of(*file, 0, file->length()));
      // A guess counts only if encoding, channels and offset are all right and it is ranked first;
      // the true reading in second place is a miss.
      const bool first = !readings.empty() && readings.front().encoding == traits.encoding &&
                         readings.front().channels == static_cast<uint32_t>(recording.channels) &&
                         readings.front().offset == 0;
      // Setting this environment variable to any value lists each miss with the guess that took
      // first place.
      if (!first && std::getenv("AUSCULT_SHOW_MISSES") != nullptr)
        std::cout << traits.name << " " << recording.channels << " ch " << recording.path << ": "
                  << (readings.empty() ? "nothing"
                                       : std::string(nameOf(readings.front().encoding)) + " " +
                                             std::to_string(readings.front().channels) + " ch offset " +
                                             std::to_string(readings.front().offset))
                  << "\n";
      // The bool adds 1 for a hit and 0 for a miss.
      right += first;
      ++tried;
      byEncoding[std::string(traits.name)].first += first;
      ++byEncoding[std::string(traits.name)].second;
    }
  }
  const double share = static_cast<double>(right) / tried;
  // The percentage is cut, not rounded, to one decimal: a share of 0.8567 becomes 856, then 85.6.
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
  // A file that cannot be opened yields no bytes, which the check for emptiness in the loop below
  // turns into a failure.
  const auto fileBytes = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  cases.emplace_back("README text", fileBytes(fs::path(AUSCULT_SOURCE_DIR) / "README.md"));
  cases.emplace_back("C++ source", fileBytes(fs::path(AUSCULT_SOURCE_DIR) / "src/salvage/RawAudioGuess.cpp"));
  cases.emplace_back("architecture notes", fileBytes(fs::path(AUSCULT_SOURCE_DIR) / "docs/architecture.md"));
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(32);
  std::vector<uint8_t> noise(300000);
  for (uint8_t& byte : noise)
    byte = static_cast<uint8_t>(random());
  cases.emplace_back("random bytes", noise);
  cases.emplace_back("silence", std::vector<uint8_t>(300000, 0));
  const std::string words = "an earlier copy";
  cases.emplace_back("a few words", std::vector<uint8_t>(words.begin(), words.end()));
  cases.emplace_back("constant bytes", std::vector<uint8_t>(300000, 0x55));
  // A compressed recording: a sine, losslessly compressed by FLAC, then gzip.
  const fs::path sine = folder / "sine.wav";
  // The compressed cases are added only where the tools are installed; the other cases run
  // regardless.
  if (writeWithSox(sine, {"-r", "48000", "-c", "2", "-b", "16"}, "2")) {
    // -k keeps sine.wav, which ffmpeg still has to read afterwards.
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
    // No reading at all is as good an answer as a doubtful one. Readings come best first, so
    // checking the front one is enough.
    if (!readings.empty()) {
      EXPECT_LT(readings.front().confidence, 0.5) << nameOf(readings.front().encoding) << " "
                                                  << readings.front().channels << " channels";
    }
    // The raw guess may return weak readings, but the examination built for lost headers has to
    // turn the file down entirely.
    EXPECT_FALSE(LostHeader::examine(*file));
    // Named .wav on the command line, it is not salvageable either.
    fs::remove(folder / "out.wav");
    // The extension claims a sound file, so the refusal has to come from the bytes and not from
    // the name.
    const fs::path named = folder.write("nonsense.wav", bytes);
    const ProcessResult result = runCli({"salvage", named.string(), "--output", (folder / "out.wav").string()});
    // Status 2 says the file was examined and not taken for audio; wrong arguments would give 64.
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

// Gives nothing for a file that cannot be opened or whose audio is not stored in an encoding the
// guesser knows.
std::optional<Layout> layoutOf(const fs::path& path)
{
  const std::unique_ptr<QORAudioFileReader> reader = QORAudioFileReader::open(path);
  // Packets of variable size report 0 bytes, and block codecs such as IMA ADPCM hold many frames
  // in a packet. In neither case could single frames be moved or compared as bytes.
  if (!reader || reader->format().bytesPerPacket == 0 || reader->format().framesPerPacket != 1)
    return std::nullopt;
  const AudioFormatProperties properties = propertiesOfFormat(reader->format());
  if (!rawEncodingOf(properties.sampleKind, properties.bitDepth, properties.byteOrder))
    return std::nullopt;
  // With one frame per packet, the packet size is the frame size.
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
  std::vector<std::string> notRecognised;
  // Unlike in the guessing test, whole recordings are compared here, not just their beginnings.
  std::set<std::vector<double>> seen;
  for (const std::string& path : validCorpusFiles()) {
    const fs::path original = corpusFolder() / "files" / path;
    const std::optional<Layout> layout = layoutOf(original);
    const std::optional<DecodedAudio> audio = readWithLibsndfile(original);
    if (!layout || !audio || audio->frames < kFewestFrames || isSilent(audio->samples) ||
        !seen.insert(audio->samples).second)
      continue;
    // The three depths range from little more than a header to a good stretch of audio.
    for (const uint64_t zeroed : {512u, 4096u, 65536u}) {
      // At least 1024 frames must survive. One second of 16-bit mono at 22050 Hz behind a 44-byte
      // header ends at 44144, short of 65536 + 2048, so the deepest damage is skipped for it. This
      // also keeps the zeroing within the audio.
      if (layout->audioOffset + layout->audioLength < zeroed + 1024 * layout->frameSize)
        continue;  // not enough audio left
      SCOPED_TRACE(path + ", first " + std::to_string(zeroed) + " bytes zeroed");
      TemporaryFolder folder;
      const std::string extension = original.extension().string();
      std::vector<uint8_t> bytes = bytesOf(original);
      std::vector<uint8_t> sibling = bytes;
      // The division drops an incomplete frame at the end; its bytes stay where they are in the
      // sibling.
      const uint64_t frames = layout->audioLength / layout->frameSize;
      // Whole frames change places while the bytes inside each keep their order: A B C becomes C B
      // A. The header still fits and the format is the same, but the audio differs, so a copy
      // filled with the sibling's audio would be noticed.
      for (uint64_t frame = 0; frame < frames; ++frame)
        std::copy_n(bytes.begin() + layout->audioOffset + (frames - 1 - frame) * layout->frameSize, layout->frameSize,
                    sibling.begin() + layout->audioOffset + frame * layout->frameSize);
      std::fill_n(bytes.begin(), zeroed, 0);
      // The two takes share a folder and an extension. The command below is told nothing about the
      // sibling and has to find it.
      const fs::path damaged = folder.write("Take 03" + extension, bytes);
      folder.write("Take 02" + extension, sibling);
      const fs::path copy = folder / ("salvaged" + extension);
      // Counted before the outcome is known, so a recording that is not recognised lowers the
      // share required at the end.
      ++tried;
      const ProcessResult result = runCli({"salvage", damaged.string(), "--output", copy.string()});
      if (result.status == 2) {
        // Bytes too rough to be taken for audio: nothing may be written.
        EXPECT_FALSE(fs::exists(copy));
        notRecognised.push_back(path + " (" + std::to_string(zeroed) + ")");
        continue;
      }
      EXPECT_EQ(result.status, 0) << result.err;
      const std::optional<DecodedAudio> back = readWithLibsndfile(copy);
      // The length must match the original's, with the zeroed frames included: salvage may not
      // shorten the recording to what survived.
      if (!back || back->channels != audio->channels || back->frames != audio->frames) {
        ADD_FAILURE() << "libsndfile reads " << (back ? std::to_string(back->frames) + " frames of " +
                                                            std::to_string(back->channels) + " channels"
                                                      : std::string("nothing"))
                      << ", the original " << audio->frames << " of " << audio->channels;
        continue;
      }
      // Frames whose bytes lie wholly past the damage are the original's, byte
      // for byte; the ones before hold the zeros of the damage.
      const std::optional<Layout> copied = layoutOf(copy);
      ASSERT_TRUE(copied);
      // The comparison below runs over the original's audio length in both files, so equal lengths
      // keep it inside the copy's audio.
      ASSERT_EQ(copied->audioLength, layout->audioLength);
      const std::vector<uint8_t> copyBytes = bytesOf(copy);
      const std::vector<uint8_t> originalBytes = bytesOf(original);
      // The part of the damage that reached the audio; it is 0 when the zeros ended within the
      // header.
      const uint64_t lost = zeroed <= layout->audioOffset ? 0 : zeroed - layout->audioOffset;
      // Rounds up to the next frame boundary. With audio at 44, 4096 zeroed bytes and 6-byte
      // frames, 4052 audio bytes are lost and the first untouched frame starts at 4056; the frame
      // at 4050 is partly zeros and is left out.
      const uint64_t firstWhole = (lost + layout->frameSize - 1) / layout->frameSize * layout->frameSize;
      const auto copyAudio = copyBytes.begin() + static_cast<std::ptrdiff_t>(copied->audioOffset);
      const auto originalAudio = originalBytes.begin() + static_cast<std::ptrdiff_t>(layout->audioOffset);
      bool inPlace = std::equal(copyAudio + static_cast<std::ptrdiff_t>(firstWhole),
                                copyAudio + static_cast<std::ptrdiff_t>(layout->audioLength),
                                originalAudio + static_cast<std::ptrdiff_t>(firstWhole));
      EXPECT_TRUE(inPlace) << "the frames after the damage differ";
      // Everything lost has to be zero in the copy, so nothing may be invented or borrowed from
      // the sibling.
      if (std::any_of(copyAudio, copyAudio + static_cast<std::ptrdiff_t>(std::min(lost, layout->audioLength)),
                      [](uint8_t byte) { return byte != 0; })) {
        ADD_FAILURE() << "the damaged frames are not zeros";
        inPlace = false;
      }
      salvaged += inPlace;
    }
  }
  std::cout << "salvaged with a sibling, every frame in place: " << salvaged << " of " << tried << "\n";
  for (const std::string& name : notRecognised)
    std::cout << "  not taken for audio: " << name << "\n";
  // Without this, a corpus with hardly any usable files would pass the share below, even with
  // nothing tried.
  EXPECT_GT(tried, 20);
  // Nine in ten, in whole numbers: of 25 tries at least 22 must succeed, since 225 / 10 is cut to
  // 22.
  EXPECT_GE(salvaged, tried * 9 / 10);
}

}  // namespace
}  // namespace auscult::test

namespace auscult::test {
namespace {

// A card of two takes written by SoX: a healthy one and one whose first
// 4096 bytes were zeroed.
struct Card {
  // Declared first because the initialisers of both paths use it.
  TemporaryFolder folder;
  fs::path healthy = folder / "Take 02.wav";
  fs::path damaged = folder / "Take 03.wav";

  // False when SoX could not write a file. Both takes get the same format, which is what makes the
  // healthy one usable as a reference.
  bool make(const std::vector<std::string>& format = {"-r", "44100", "-c", "2", "-b", "24"})
  {
    if (!writeWithSox(healthy, format, "1") || !writeWithSox(damaged, format, "1.5"))
      return false;
    std::vector<uint8_t> bytes = bytesOf(damaged);
    std::fill_n(bytes.begin(), 4096, 0);
    // Replaces the damaged take under its own name, so no intact version of it stays in the
    // folder.
    folder.write("Take 03.wav", bytes);
    return true;
  }
};

TEST(SalvageCommand, BadArgumentsExit64AndWriteNothing)
{
  Card card;
  ASSERT_TRUE(card.make());
  const std::string file = card.damaged.string();
  const std::string out = (card.folder / "out.wav").string();
  // The cases cover missing arguments, an unknown encoding, 9 channels, a rate of 12, a reading
  // without its rate, a negative offset, an unknown option, two inputs, and options that exclude
  // each other, such as --like with --as or --guess with --output.
  const std::vector<std::vector<std::string>> cases = {
      {"salvage"},
      {"salvage", file},
      {"salvage", file, "--guess", "--output", out},
      {"salvage", file, "--output"},
      {"salvage", file, "--output", out, "--as", "pcm_s17le:2:48000"},
      {"salvage", file, "--output", out, "--as", "pcm_s16le:9:48000"},
      {"salvage", file, "--output", out, "--as", "pcm_s16le:2:12"},
      {"salvage", file, "--output", out, "--as", "pcm_s16le:2"},
      {"salvage", file, "--output", out, "--offset", "-3"},
      {"salvage", file, "--output", out, "--like", card.healthy.string(), "--as", "pcm_s16le:2:48000"},
      {"salvage", file, "--guess", "--offset", "12"},
      {"salvage", file, "--output", out, "--shiny"},
      {"salvage", file, file, "--output", out},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(args, " ")));
    const ProcessResult result = runCli(args);
    EXPECT_EQ(result.status, 64);
    EXPECT_NE(result.err.find("auscult-cli: "), std::string::npos);
    // The output path is the same for all cases and is never cleared, so a file written by one of
    // them is noticed.
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(SalvageCommand, FindsTheSiblingAndSalvagesInOneCommand)
{
  Card card;
  ASSERT_TRUE(card.make());
  // The damaged take alone: broken, no doctor, exit 2.
  const ProcessResult alone = runCli({"--json", card.damaged.string()});
  // With its sibling: repairable, the treatment names the sibling.
  const nlohmann::json chart = nlohmann::json::parse(alone.out);
  // Status 1 goes with "repairable". Take 02.wav lies in the same folder, and that is enough to
  // offer a rebuild.
  EXPECT_EQ(alone.status, 1);
  // No doctor claims the file, because the zeros cover the header that would identify its
  // container.
  EXPECT_TRUE(chart["doctor"].is_null());
  EXPECT_EQ(chart["verdict"], "repairable");
  ASSERT_FALSE(chart["treatments"].empty());
  EXPECT_EQ(chart["treatments"][0]["name"], "Rebuild with the format of Take 02.wav");
  EXPECT_EQ(chart["treatments"][0]["prognosis"], 1);

  // Samples show their encoding and channels but not their speed, so without a sibling the rate
  // can only be the default, 48000.
  const ProcessResult noSiblings = runCli({"salvage", card.damaged.string(), "--guess", "--json", "--no-siblings"});
  EXPECT_EQ(noSiblings.status, 0) << noSiblings.err;
  const nlohmann::json guesses = nlohmann::json::parse(noSiblings.out)["guesses"];
  ASSERT_FALSE(guesses.empty());
  EXPECT_EQ(guesses[0]["encoding"], "pcm_s24le");
  EXPECT_EQ(guesses[0]["channels"], 2);
  EXPECT_EQ(guesses[0]["rate_from"], "default");
  EXPECT_EQ(guesses[0]["sample_rate"], 48000);
  EXPECT_GE(guesses[0]["confidence"].get<double>(), 0.5);
  // The same guess with the folder searched: now the rate comes from the healthy take, which was
  // recorded at 44100.
  const nlohmann::json fromFolder =
      nlohmann::json::parse(runCli({"salvage", card.damaged.string(), "--guess", "--json"}).out)["guesses"];
  EXPECT_EQ(fromFolder[0]["rate_from"], "folder");
  EXPECT_EQ(fromFolder[0]["sample_rate"], 44100);

  const fs::path out = card.folder / "salvaged.wav";
  const ProcessResult salvaged = runCli({"salvage", card.damaged.string(), "--output", out.string(), "--json"});
  ASSERT_EQ(salvaged.status, 0) << salvaged.err;
  EXPECT_EQ(nlohmann::json::parse(salvaged.out)["verdict"], "done");
  const std::optional<DecodedAudio> back = readWithLibsndfile(out);
  const std::optional<DecodedAudio> healthy = readWithLibsndfile(card.healthy);
  ASSERT_TRUE(back && healthy);
  EXPECT_EQ(back->sampleRate, 44100);
  EXPECT_EQ(back->channels, 2);
  EXPECT_EQ(back->frames, 66150);  // 1.5 s: the frames the zeros took are there, as silence
  // The source is only read.
  std::vector<uint8_t> bytes = bytesOf(card.damaged);
  // Had the command mended the file in place, a header would stand here.
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 4096, [](uint8_t byte) { return byte == 0; }));

  // --as: the reading given, the rate given; --like: the reference given.
  const fs::path as = card.folder / "as.aif";
  // The rate of 96000 is neither the default nor the sibling's, so it can only come from the
  // option.
  ASSERT_EQ(runCli({"salvage", card.damaged.string(), "--output", as.string(), "--as", "pcm_s24be:2:96000"}).status, 0);
  const std::optional<DecodedAudio> asBack = readWithLibsndfile(as);
  ASSERT_TRUE(asBack);
  EXPECT_EQ(asBack->sampleRate, 96000);
  // The reference is kept in a subfolder, away from the takes, so that --like has to point to it.
  fs::create_directory(card.folder / "elsewhere");
  const fs::path reference = card.folder / "elsewhere" / "ref.wav";
  ASSERT_TRUE(writeWithSox(reference, {"-r", "22050", "-c", "2", "-b", "24"}));
  const fs::path like = card.folder / "like.wav";
  ASSERT_EQ(runCli({"salvage", card.damaged.string(), "--output", like.string(), "--like", reference.string()}).status, 0);
  const std::optional<DecodedAudio> likeBack = readWithLibsndfile(like);
  ASSERT_TRUE(likeBack);
  // Take 02.wav still lies beside the damaged take with 44100, so this rate shows that the given
  // reference wins over the sibling found.
  EXPECT_EQ(likeBack->sampleRate, 22050);
}

TEST(SalvageCommand, WithoutASiblingTheTakeIsBrokenAndNoSiblingsTurnsTheSearchOff)
{
  Card card;
  ASSERT_TRUE(card.make());
  // Nothing is left in the folder to take the format from.
  fs::remove(card.healthy);
  const ProcessResult alone = runCli({"--json", card.damaged.string()});
  // The same damage gave status 1 while the sibling was there; now the verdict is "broken" and the
  // status 2.
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(nlohmann::json::parse(alone.out)["verdict"], "broken");
  // The first guess writes the copy all the same.
  const fs::path out = card.folder / "salvaged.wav";
  ASSERT_EQ(runCli({"salvage", card.damaged.string(), "--output", out.string()}).status, 0);
  const std::optional<DecodedAudio> back = readWithLibsndfile(out);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->channels, 2);
  // The take was made at 44100, but nothing that remains says so and the default is written.
  // Encoding and channels can still be read from the samples.
  EXPECT_EQ(back->sampleRate, 48000);
}

TEST(SalvageCommand, CheckRepairToSalvagesWithTheSiblingAndNamesIt)
{
  Card card;
  ASSERT_TRUE(card.make());
  // The report and the copies go to a folder of their own, so they do not turn up among the files
  // being checked.
  TemporaryFolder copies;
  const fs::path report = copies / "report.csv";
  const ProcessResult result =
      runCli({"check", "-j", "1", "--csv", report.string(), "--repair-to", (copies / "out").string(), card.folder.path().string()});
  // The check reports what it found in the source folder, so the status stays 1 although the copy
  // was written.
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_TRUE(fs::exists(copies / "out" / "Take 03.wav"));
  std::ifstream in(report);
  const std::string csv((std::istreambuf_iterator<char>(in)), {});
  // The report has to say where the format came from, since the copy's header is borrowed and not
  // recovered.
  EXPECT_NE(csv.find("salvaged with the format of Take 02.wav"), std::string::npos) << csv;
  const std::optional<DecodedAudio> back = readWithLibsndfile(copies / "out" / "Take 03.wav");
  ASSERT_TRUE(back);
  // 1.5 s at 44100 Hz, the full length of the take, just as the salvage command gives.
  EXPECT_EQ(back->frames, 66150);
}

}  // namespace
}  // namespace auscult::test
