// AIFF and AIFF-C files from independent writers (SoX, FFmpeg, libsndfile's
// sndfile-convert), made at test time and diagnosed by auscult-cli. Each
// must come out clean: verdict done, no finding, no flagged field, no note.
//
// What the writers put in the file (checked on the files themselves below):
// - SoX writes AIFF with a COMT chunk first ("Processed by SoX" unless
//   --comment says otherwise; a text of odd length is padded with a blank
//   that the length counts), and AIFF-C with FVER and compression type NONE,
//   fl32 or fl64. It stores 64 as the sample size of fl64 data. It offers no
//   mu-law or A-law in AIFF-C ("aifc can't encode u-law"; it writes 8-bit
//   NONE instead) and no little-endian AIFF-C (see the last test).
// - FFmpeg writes plain AIFF for big-endian PCM and AIFF-C with FVER for
//   sowt, fl32, fl64, ulaw and alaw, with an empty compression name; its
//   metadata goes into NAME, AUTH, "(c) " and ANNO chunks, where a text of
//   odd length gets a zero byte that the length counts ("abc" is 61 62 63 00).
// - sndfile-convert writes plain AIFF for signed PCM and AIFF-C with FVER for
//   'raw ' (unsigned 8-bit), FL32 and FL64 (with a PEAK chunk, which has no
//   reader and shows as a generic chunk), ulaw, alaw, and with -endian=little
//   sowt, 42n1 (24-bit) and 23ni (32-bit). It too stores 64 for FL64.
// - IMA ADPCM: FFmpeg and sndfile-convert write AIFF-C ima4 with FVER.
// - More than two channels: FFmpeg writes a CHAN chunk (a channel layout)
//   before COMM, sndfile-convert after it; SoX writes none.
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

uint64_t bigEndianAt(const ByteList& bytes, size_t offset)
{
  return readNumber(bytes, offset, 4, ByteOrder::big);
}

// The file as a plain walk over its chunks sees it: the evidence of what the
// writer wrote, independent of the doctor.
struct Layout {
  std::string formType;
  std::vector<std::string> chunks;
  std::string compressionType;  // empty for a plain AIFF COMM chunk
  uint64_t endOfChunks = 0;
};

Layout layoutOf(const ByteList& file)
{
  Layout layout;
  layout.formType = chunkIDAt(file, iff::kFormTypePosition);
  const ChunkWalk walk = walkChunks(file, Container::AIFF);
  for (const size_t at : walk.positions) {
    const std::string id = chunkIDAt(file, at);
    layout.chunks.push_back(id);
    if (id == "COMM" && chunkSize(file, Container::AIFF, at) >= 22)
      layout.compressionType = chunkIDAt(file, at + kIFFLayout.headerSize() + 18);  // after the 18 bytes of AIFF's fields
  }
  layout.endOfChunks = walk.end;
  return layout;
}

// One command of a recipe: "OUT" stands for the file to make, "WAV" for an
// intermediate WAV file.
using Command = std::vector<std::string>;

struct WriterCase {
  const char* what;
  std::vector<Command> recipe;
  const char* extension;
  // The evidence: what the writer wrote.
  const char* formType;
  const char* compressionType;  // "" for plain AIFF
  std::vector<std::string> chunks;
  int channels = 2;
};

using test::PrintTo;

Command sox(const std::vector<std::string>& options, int channels = 2)
{
  Command command = {"sox", "-n", "-r", "44100", "-c", std::to_string(channels)};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), {"OUT", "synth", "0.1", "sine", "440"});
  return command;
}

Command ffmpeg(const std::string& codec, const std::vector<std::string>& extra = {}, int channels = 2)
{
  Command command = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=0.1:sample_rate=44100", "-ac", std::to_string(channels), "-c:a", codec};
  command.insert(command.end(), extra.begin(), extra.end());
  command.push_back("OUT");
  return command;
}

std::vector<Command> sndfileConvert(const std::vector<std::string>& options, int channels = 2)
{
  Command convert = {"sndfile-convert"};
  convert.insert(convert.end(), options.begin(), options.end());
  convert.insert(convert.end(), {"WAV", "OUT"});
  return {{"sox", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16", "WAV", "synth", "0.1", "sine", "440"},
          convert};
}

const std::vector<std::string> kSoxAIFF = {"COMT", "COMM", "SSND"};
const std::vector<std::string> kPlain = {"COMM", "SSND"};
const std::vector<std::string> kAIFC = {"FVER", "COMM", "SSND"};
const std::vector<std::string> kPeak = {"FVER", "COMM", "PEAK", "SSND"};

const WriterCase kWriterCases[] = {
    {"sox 8-bit", {sox({"-b", "8"})}, "aiff", "AIFF", "", kSoxAIFF},
    {"sox 16-bit", {sox({"-b", "16"})}, "aiff", "AIFF", "", kSoxAIFF},
    {"sox 24-bit", {sox({"-b", "24"})}, "aiff", "AIFF", "", kSoxAIFF},
    {"sox 32-bit", {sox({"-b", "32"})}, "aiff", "AIFF", "", kSoxAIFF},
    {"sox comment x", {sox({"-b", "16", "--comment", "x"})}, "aiff", "AIFF", "", kSoxAIFF},
    {"sox comment of 17 characters", {sox({"-b", "16", "--comment", "seventeen letters"})}, "aiff", "AIFF", "",
     kSoxAIFF},
    {"sox AIFF-C 16-bit", {sox({"-b", "16"})}, "aifc", "AIFC", "NONE", kAIFC},
    {"sox AIFF-C 24-bit", {sox({"-b", "24"})}, "aifc", "AIFC", "NONE", kAIFC},
    {"sox AIFF-C fl32", {sox({"-e", "floating-point", "-b", "32"})}, "aifc", "AIFC", "fl32", kAIFC},
    {"sox AIFF-C fl64", {sox({"-e", "floating-point", "-b", "64"})}, "aifc", "AIFC", "fl64", kAIFC},
    {"sox AIFF-C 8-bit", {sox({"-b", "8"})}, "aifc", "AIFC", "NONE", kAIFC},
    {"sox AIFF-C 32-bit", {sox({"-b", "32"})}, "aifc", "AIFC", "NONE", kAIFC},
    {"sox mono", {sox({"-b", "16"}, 1)}, "aiff", "AIFF", "", kSoxAIFF, 1},
    {"sox 6 channels", {sox({"-b", "16"}, 6)}, "aiff", "AIFF", "", kSoxAIFF, 6},
    {"sox AIFF-C 6 channels", {sox({"-b", "24"}, 6)}, "aifc", "AIFC", "NONE", kAIFC, 6},
    {"ffmpeg pcm_s8", {ffmpeg("pcm_s8")}, "aiff", "AIFF", "", kPlain},
    {"ffmpeg pcm_s16be", {ffmpeg("pcm_s16be")}, "aiff", "AIFF", "", kPlain},
    {"ffmpeg pcm_s24be", {ffmpeg("pcm_s24be")}, "aiff", "AIFF", "", kPlain},
    {"ffmpeg pcm_s32be", {ffmpeg("pcm_s32be")}, "aiff", "AIFF", "", kPlain},
    {"ffmpeg pcm_s16le", {ffmpeg("pcm_s16le")}, "aiff", "AIFC", "sowt", kAIFC},
    {"ffmpeg pcm_f32be", {ffmpeg("pcm_f32be")}, "aiff", "AIFC", "fl32", kAIFC},
    {"ffmpeg pcm_f64be", {ffmpeg("pcm_f64be")}, "aiff", "AIFC", "fl64", kAIFC},
    {"ffmpeg pcm_mulaw", {ffmpeg("pcm_mulaw")}, "aiff", "AIFC", "ulaw", kAIFC},
    {"ffmpeg pcm_alaw", {ffmpeg("pcm_alaw")}, "aiff", "AIFC", "alaw", kAIFC},
    {"ffmpeg metadata",
     {ffmpeg("pcm_s16be", {"-metadata", "title=abc", "-metadata", "author=<me>", "-metadata",
                           "copyright=(c) 2024 & co", "-metadata", "comment=a comment longer than sixteen"})},
     "aiff", "AIFF", "", {"NAME", "AUTH", "(c) ", "ANNO", "COMM", "SSND"}},
    {"ffmpeg IMA ADPCM", {ffmpeg("adpcm_ima_qt")}, "aiff", "AIFC", "ima4", kAIFC},
    {"ffmpeg mono", {ffmpeg("pcm_s16be", {}, 1)}, "aiff", "AIFF", "", kPlain, 1},
    {"ffmpeg 6 channels", {ffmpeg("pcm_s24be", {}, 6)}, "aiff", "AIFF", "", {"CHAN", "COMM", "SSND"}, 6},
    {"sndfile-convert 8-bit", sndfileConvert({"-pcms8"}), "aiff", "AIFF", "", kPlain},
    {"sndfile-convert 16-bit", sndfileConvert({"-pcm16"}), "aiff", "AIFF", "", kPlain},
    {"sndfile-convert 24-bit", sndfileConvert({"-pcm24"}), "aiff", "AIFF", "", kPlain},
    {"sndfile-convert 32-bit", sndfileConvert({"-pcm32"}), "aiff", "AIFF", "", kPlain},
    {"sndfile-convert unsigned 8-bit", sndfileConvert({"-pcmu8"}), "aiff", "AIFC", "raw ", kAIFC},
    {"sndfile-convert float", sndfileConvert({"-float32"}), "aiff", "AIFC", "FL32", kPeak},
    {"sndfile-convert double", sndfileConvert({"-float64"}), "aiff", "AIFC", "FL64", kPeak},
    {"sndfile-convert mu-law", sndfileConvert({"-ulaw"}), "aiff", "AIFC", "ulaw", kAIFC},
    {"sndfile-convert A-law", sndfileConvert({"-alaw"}), "aiff", "AIFC", "alaw", kAIFC},
    {"sndfile-convert little-endian 16-bit", sndfileConvert({"-endian=little", "-pcm16"}), "aiff", "AIFC", "sowt",
     kAIFC},
    {"sndfile-convert little-endian 24-bit", sndfileConvert({"-endian=little", "-pcm24"}), "aiff", "AIFC", "42n1",
     kAIFC},
    {"sndfile-convert little-endian 32-bit", sndfileConvert({"-endian=little", "-pcm32"}), "aiff", "AIFC", "23ni",
     kAIFC},
    {"sndfile-convert IMA ADPCM", sndfileConvert({"-ima-adpcm"}), "aiff", "AIFC", "ima4", kAIFC},
    {"sndfile-convert mono", sndfileConvert({"-pcm16"}, 1), "aiff", "AIFF", "", kPlain, 1},
    {"sndfile-convert 6 channels", sndfileConvert({"-pcm24"}, 6), "aiff", "AIFF", "", {"COMM", "CHAN", "SSND"}, 6},
};

// Runs the recipe in FOLDER; the file it made, or nothing with the reason.
std::optional<fs::path> make(const WriterCase& c, const TemporaryFolder& folder, std::string& skipReason)
{
  const fs::path out = folder / (std::string("made.") + c.extension);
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
  }
  return out;
}

// The COMM row shows what the writer wrote: its channels at 44100 Hz, and
// the compression type of an AIFF-C file.
void expectFormatAsWritten(const json& chart, const WriterCase& c)
{
  for (const json& entry : chart["entries"]) {
    if (entry.value("code", "") != "COMM")
      continue;
    const json& fields = entry["fields"];
    ASSERT_GE(fields.size(), 4u);
    EXPECT_EQ(fields[0]["value"], std::to_string(c.channels));
    EXPECT_EQ(fields[3]["value"], "44100.000000");  // sample rate
    if (std::string(c.compressionType).empty()) {
      EXPECT_EQ(fields.size(), 4u);
    } else {
      ASSERT_EQ(fields.size(), 6u);
      EXPECT_EQ(fields[4]["value"], c.compressionType);
    }
    return;
  }
  ADD_FAILURE() << "no COMM row";
}

class AIFFConformance : public ::testing::TestWithParam<WriterCase> {};

TEST_P(AIFFConformance, DiagnosesClean)
{
  const WriterCase& c = GetParam();
  TemporaryFolder folder;
  std::string skipReason;
  const std::optional<fs::path> file = make(c, folder, skipReason);
  if (!file)
    GTEST_SKIP() << skipReason;

  // The evidence: the file as the writer wrote it.
  const ByteList bytes = TemporaryFolder::read(*file);
  ASSERT_GE(bytes.size(), 12u);
  ASSERT_EQ(bigEndianAt(bytes, 0), iff::kMagic);
  EXPECT_EQ(bigEndianAt(bytes, iff::kSizePosition), bytes.size() - iff::kPreamble);
  const Layout layout = layoutOf(bytes);
  EXPECT_EQ(layout.formType, c.formType);
  EXPECT_EQ(layout.chunks, c.chunks);
  EXPECT_EQ(layout.compressionType, c.compressionType);
  EXPECT_EQ(layout.endOfChunks, bytes.size());

  const json chart = expectDiagnosedClean(*file, "AIFF");
  std::vector<std::string> chunks;
  for (const json& entry : chart["entries"]) {
    SCOPED_TRACE(entry.dump());
    EXPECT_LE(entry["level"].get<int>(), 2) << "no warning or error level";
    if (entry["kind"] == "chunk")
      chunks.push_back(entry["code"]);
  }
  EXPECT_EQ(chunks, c.chunks) << "every chunk has its row";
  expectFormatAsWritten(chart, c);
}

INSTANTIATE_TEST_SUITE_P(Writers, AIFFConformance, ::testing::ValuesIn(kWriterCases), writerCaseName<WriterCase>);

// SoX's -L (little-endian output) does not write sowt data: it writes the
// whole header little-endian, which no AIFF reader can read. For a 0.1 s
// stereo 16-bit file of 17728 bytes the first bytes are
//   46 4F 52 4D 38 45 00 00 41 49 46 46  "FORM", 0x00004538 stored LE, "AIFF"
//   43 4F 4D 54 1A 00 00 00 ...          "COMT", 26 stored LE
// so the FORM size reads as 0x38450000, far more than the file holds, and
// the first chunk's size as 0x1A000000, past the end too.
TEST(AIFFConformanceDefects, SoXLittleEndianWritesAByteSwappedHeader)
{
  TemporaryFolder folder;
  const fs::path file = folder / "swapped.aiff";
  if (!writeWithSox(file, {"-r", "44100", "-c", "2", "-b", "16", "-L"}))
    GTEST_SKIP() << "sox is not installed";
  const ByteList bytes = TemporaryFolder::read(file);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(readNumber(bytes, iff::kSizePosition, 4, ByteOrder::little), bytes.size() - iff::kPreamble);
  EXPECT_NE(bigEndianAt(bytes, iff::kSizePosition), bytes.size() - iff::kPreamble);

  const json chart = diagnose(file);
  EXPECT_EQ(chart["doctor"], "AIFF");
  EXPECT_EQ(findings(chart),
            (std::vector<std::string>{"AIFFDoctor_error_iffSizeTooBig_title", "Doctor_error_title"}));
  ASSERT_EQ(chart["entries"].size(), 5u);
  EXPECT_EQ(chart["entries"][2]["titleKey"], "AIFFDoctor_error_iffSizeTooBig_title");
}

}  // namespace
}  // namespace auscult::test
