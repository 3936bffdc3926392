// AU files from independent writers (SoX, FFmpeg, libsndfile's
// sndfile-convert), made at test time and diagnosed by auscult-cli.
//
// What the writers put in the header (checked on the files themselves below):
// - sndfile-convert: a bare 24-byte header (H = 24), no annotation, D = the
//   bytes after the header. 24-bit PCM is written as encoding 4.
// - FFmpeg: H = 32 with an 8-byte annotation of zero bytes; D = the bytes
//   after the header when the output is a seekable file, 0xFFFFFFFF
//   (unspecified) when it is a pipe. 24-bit PCM is written as encoding 4.
// - SoX: the annotation is its comment ("Processed by SoX" by default) with a
//   NUL, padded with zero bytes to a multiple of 4. H = 44 by default, 28 for
//   an empty comment: neither is a multiple of 8, so the doctor reports a bad
//   header size. A 7-character comment gives H = 32, which passes. 24-bit PCM
//   too is written as encoding 4.
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/ContainerBytes.h"
#include "support/TemporaryFolder.h"
#include "support/WriterCases.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <optional>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

uint64_t bigEndianAt(const std::vector<uint8_t>& bytes, size_t offset)
{
  return readNumber(bytes, offset, 4, ByteOrder::big);
}

// One command of a recipe: a program and its arguments. "OUT" stands for the
// AU file to make, "WAV" for an intermediate WAV file; a command whose last
// argument is "pipe:1" writes the AU file to its standard output.
using Command = std::vector<std::string>;

struct WriterCase {
  const char* what;
  std::vector<Command> recipe;
  // The header the writer wrote (the evidence).
  uint32_t headerSize;
  uint32_t dataSize;  // 0 stands for "the bytes after the header"
  uint32_t encoding;
  // What the doctor reports for it.
  const char* verdict;
  int status;
  const char* entryKind;
  const char* entryTitleKey;
  uint32_t entryLevel;
  const char* descriptionKey = nullptr;
  const char* patchData = nullptr;  // the one patch at offset 4, for a bad header
};

using test::PrintTo;

Command ffmpeg(const std::string& codec, const std::string& source = "sine=frequency=440:duration=0.1",
               const std::vector<std::string>& extra = {})
{
  Command command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                     "-i",     source,         "-c:a",      codec};
  command.insert(command.end(), extra.begin(), extra.end());
  command.push_back("OUT");
  return command;
}

Command soxSine(std::vector<std::string> formatOptions, const std::string& out = "OUT")
{
  Command command = {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer"};
  command.insert(command.end(), formatOptions.begin(), formatOptions.end());
  command.insert(command.end(), {out, "synth", "0.1", "sine", "440"});
  return command;
}

// SoX takes the last of repeated options, so CHANNELS overrides soxSine's two.
std::vector<Command> sndfileConvert(const std::string& encoding, const std::string& channels = "2")
{
  return {soxSine({"-c", channels}, "WAV"), {"sndfile-convert", encoding, "WAV", "OUT"}};
}

// SoX with a 7-character comment, so that its header passes (see above).
Command soxWithShortComment(std::vector<std::string> formatOptions)
{
  formatOptions.insert(formatOptions.end(), {"--comment", "abcdefg"});
  return soxSine(formatOptions);
}

const char* const kSine = "sine=frequency=440:duration=0.1";

constexpr uint32_t kUnspecified = 0xFFFFFFFF;
// Chart entry levels as the JSON gives them.
constexpr uint32_t kWarning = 3;
const char* const kHeader = "AUHeaderChartEntry_verified";

const WriterCase kWriterCases[] = {
    {"sndfile-convert 16-bit PCM", sndfileConvert("-pcm16"), 24, 0, 3, "done", 0, "auHeader", kHeader, 0},
    {"sndfile-convert 8-bit PCM", sndfileConvert("-pcms8"), 24, 0, 2, "done", 0, "auHeader", kHeader, 0},
    {"sndfile-convert 32-bit PCM", sndfileConvert("-pcm32"), 24, 0, 5, "done", 0, "auHeader", kHeader, 0},
    {"sndfile-convert 32-bit float", sndfileConvert("-float32"), 24, 0, 6, "done", 0, "auHeader", kHeader, 0},
    {"sndfile-convert 64-bit float", sndfileConvert("-float64"), 24, 0, 7, "done", 0, "auHeader", kHeader, 0},
    {"sndfile-convert mu-law", sndfileConvert("-ulaw"), 24, 0, 1, "done", 0, "auHeader", kHeader, 0},
    {"sndfile-convert A-law", sndfileConvert("-alaw"), 24, 0, 27, "done", 0, "auHeader", kHeader, 0},
    // Encoding 4, 24-bit linear PCM, as every current writer writes it.
    {"sndfile-convert 24-bit PCM", sndfileConvert("-pcm24"), 24, 0, 4, "done", 0, "auHeader", kHeader, 0},
    {"ffmpeg pcm_s16be", {ffmpeg("pcm_s16be")}, 32, 0, 3, "done", 0, "auHeader", kHeader, 0},
    {"ffmpeg pcm_s8", {ffmpeg("pcm_s8")}, 32, 0, 2, "done", 0, "auHeader", kHeader, 0},
    {"ffmpeg pcm_s32be", {ffmpeg("pcm_s32be")}, 32, 0, 5, "done", 0, "auHeader", kHeader, 0},
    {"ffmpeg pcm_f32be", {ffmpeg("pcm_f32be")}, 32, 0, 6, "done", 0, "auHeader", kHeader, 0},
    {"ffmpeg pcm_f64be", {ffmpeg("pcm_f64be")}, 32, 0, 7, "done", 0, "auHeader", kHeader, 0},
    {"ffmpeg pcm_mulaw", {ffmpeg("pcm_mulaw")}, 32, 0, 1, "done", 0, "auHeader", kHeader, 0},
    {"ffmpeg pcm_alaw", {ffmpeg("pcm_alaw")}, 32, 0, 27, "done", 0, "auHeader", kHeader, 0},
    {"ffmpeg pcm_s24be", {ffmpeg("pcm_s24be")}, 32, 0, 4, "done", 0, "auHeader", kHeader, 0},
    // Written to a pipe, FFmpeg cannot go back to fill in the data size.
    {"ffmpeg to a pipe",
     {{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=0.1", "-c:a", "pcm_s16be", "-f", "au", "pipe:1"}},
     32, kUnspecified, 3, "done", 0, "auHeader", kHeader, 0},
    // A rate below 8000 Hz is a note after the header row: the file is fine.
    {"ffmpeg at 7999 Hz", {ffmpeg("pcm_s16be", "sine=frequency=440:duration=0.1:sample_rate=7999")}, 32, 0, 3, "done",
     0, "auHeader", kHeader, 0},
    // SoX ends its header where its comment ends: 44 and 28 bytes, no
    // multiple of 8, which readers accept (a note).
    {"sox default comment", {soxSine({})}, 44, 0, 3, "done", 0, "auHeader", kHeader, 0},
    {"sox empty comment", {soxSine({"--comment", ""})}, 28, 0, 3, "done", 0, "auHeader", kHeader, 0},
    {"sox 7-character comment", {soxSine({"--comment", "abcdefg"})}, 32, 0, 3, "done", 0, "auHeader", kHeader, 0},
    {"sox 8-bit PCM", {soxWithShortComment({"-b", "8"})}, 32, 0, 2, "done", 0, "auHeader", kHeader, 0},
    {"sox 32-bit PCM", {soxWithShortComment({"-b", "32"})}, 32, 0, 5, "done", 0, "auHeader", kHeader, 0},
    {"sox 32-bit float", {soxWithShortComment({"-e", "floating-point", "-b", "32"})}, 32, 0, 6, "done", 0,
     "auHeader", kHeader, 0},
    {"sox 64-bit float", {soxWithShortComment({"-e", "floating-point", "-b", "64"})}, 32, 0, 7, "done", 0,
     "auHeader", kHeader, 0},
    {"sox mu-law", {soxWithShortComment({"-e", "u-law", "-b", "8"})}, 32, 0, 1, "done", 0, "auHeader", kHeader, 0},
    {"sox A-law", {soxWithShortComment({"-e", "a-law", "-b", "8"})}, 32, 0, 27, "done", 0, "auHeader", kHeader, 0},
    {"sox mono", {soxWithShortComment({"-c", "1"})}, 32, 0, 3, "done", 0, "auHeader", kHeader, 0},
    {"sox 6 channels", {soxWithShortComment({"-c", "6"})}, 32, 0, 3, "done", 0, "auHeader", kHeader, 0},
    {"sox 24-bit PCM", {soxWithShortComment({"-b", "24"})}, 32, 0, 4, "done", 0, "auHeader", kHeader, 0},
    {"ffmpeg stereo", {ffmpeg("pcm_s16be", kSine, {"-ac", "2"})}, 32, 0, 3, "done", 0, "auHeader", kHeader, 0},
    {"ffmpeg 6 channels", {ffmpeg("pcm_s16be", kSine, {"-ac", "6"})}, 32, 0, 3, "done", 0, "auHeader", kHeader, 0},
    // FFmpeg puts its metadata into the annotation as "Title=abc" and a NUL,
    // padded to 16 bytes: H = 40.
    {"ffmpeg title", {ffmpeg("pcm_s16be", kSine, {"-metadata", "title=abc"})}, 40, 0, 3, "done", 0, "auHeader",
     kHeader, 0},
    {"sndfile-convert mono", sndfileConvert("-pcm16", "1"), 24, 0, 3, "done", 0, "auHeader", kHeader, 0},
    {"sndfile-convert 6 channels", sndfileConvert("-pcm16", "6"), 24, 0, 3, "done", 0, "auHeader", kHeader, 0},
};

class AUConformance : public ::testing::TestWithParam<WriterCase> {};

// Runs the recipe in FOLDER; the AU file it made, or nothing with the reason.
std::optional<fs::path> make(const WriterCase& c, const TemporaryFolder& folder, std::string& skipReason)
{
  const fs::path out = folder / "made.au";
  const fs::path wav = folder / "made.wav";
  for (Command command : c.recipe) {
    const std::optional<std::string> program = findProgram(command.front());
    if (!program) {
      skipReason = command.front() + " is not installed";
      return std::nullopt;
    }
    for (std::string& arg : command) {
      if (arg == "OUT")
        arg = out.string();
      else if (arg == "WAV")
        arg = wav.string();
    }
    const ProcessResult result = runProcess(*program, Command(command.begin() + 1, command.end()));
    EXPECT_EQ(result.status, 0) << command.front() << ": " << result.err;
    if (command.back() == "pipe:1")
      folder.write(out.filename().string(), std::vector<uint8_t>(result.out.begin(), result.out.end()));
  }
  return out;
}

TEST_P(AUConformance, DoctorReportsWhatTheWriterWrote)
{
  const WriterCase& c = GetParam();
  TemporaryFolder folder;
  std::string skipReason;
  const std::optional<fs::path> file = make(c, folder, skipReason);
  if (!file)
    GTEST_SKIP() << skipReason;

  // The evidence: the header as the writer wrote it.
  const std::vector<uint8_t> bytes = TemporaryFolder::read(*file);
  ASSERT_GE(bytes.size(), au::kFixedHeaderSize);
  ASSERT_EQ(bigEndianAt(bytes, 0), au::kMagic);
  EXPECT_EQ(bigEndianAt(bytes, au::kDataOffsetPosition), c.headerSize);
  const uint32_t dataSize = c.dataSize == 0 ? static_cast<uint32_t>(bytes.size() - c.headerSize) : c.dataSize;
  EXPECT_EQ(bigEndianAt(bytes, au::kDataSizePosition), dataSize);
  EXPECT_EQ(bigEndianAt(bytes, au::kEncodingPosition), c.encoding);

  const ProcessResult result = runCli({"--json", file->string()});
  EXPECT_EQ(result.status, c.status) << result.out << result.err;
  const json chart = json::parse(result.out);
  EXPECT_EQ(chart["doctor"], "AU");
  EXPECT_EQ(chart["verdict"], c.verdict);
  // Heading, identification, the doctor's row, its notes (a low rate, a
  // header size no multiple of 8), summary.
  const size_t notes =
      (bigEndianAt(bytes, au::kSampleRatePosition) < 8000 ? 1 : 0) + (c.headerSize % 8 != 0 ? 1 : 0);
  ASSERT_EQ(chart["entries"].size(), 4u + notes) << result.out;
  for (size_t i = 0; i < notes; ++i) {
    EXPECT_EQ(chart["entries"][3 + i]["kind"], "note");
  }
  const json& entry = chart["entries"][2];
  EXPECT_EQ(entry["kind"], c.entryKind);
  EXPECT_EQ(entry["titleKey"], c.entryTitleKey);
  EXPECT_EQ(entry["level"], c.entryLevel);
  EXPECT_EQ(entry["indented"], true);

  if (std::string(c.entryKind) == "auHeader") {
    EXPECT_EQ(entry["length"], c.headerSize);
    const json& fields = entry["fields"];
    ASSERT_EQ(fields.size(), c.headerSize > 24 ? 7u : 6u);
    EXPECT_EQ(fields[1]["value"], std::to_string(c.headerSize));
    EXPECT_EQ(fields[2]["value"], std::to_string(dataSize));
    // The number, then the encoding's name.
    EXPECT_EQ(fields[3]["value"].get<std::string>().rfind(std::to_string(c.encoding) + " (", 0), 0u);
    EXPECT_EQ(fields[4]["error"], c.entryLevel == kWarning);
    EXPECT_EQ(entry["errors"].size(), c.entryLevel == kWarning ? 1u : 0u);
    EXPECT_EQ(chart["treatments"], json::array());
    return;
  }
  EXPECT_EQ(entry["descriptionKey"], c.descriptionKey);
  if (c.patchData == nullptr) {
    EXPECT_EQ(chart["treatments"], json::array());
    return;
  }
  // The bad-header treatment: the data offset back to the bare 24 bytes.
  expectTreatments(chart, {{"AUDoctor_treatment_badHeader_name", "AUDoctor_treatment_badHeader_description", 2, 0,
                            {{au::kDataOffsetPosition, bytesOfHex(c.patchData)}}}});
  EXPECT_EQ(entry["treatments"], json::parse("[0]"));
}

INSTANTIATE_TEST_SUITE_P(Writers, AUConformance, ::testing::ValuesIn(kWriterCases), writerCaseName<WriterCase>);

}  // namespace
}  // namespace auscult::test
