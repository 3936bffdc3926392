// RF64 files from independent writers, made at test time and diagnosed by
// auscult-cli: FFmpeg with `-rf64 always` and sndfile-convert to a ".rf64"
// name (it picks the container by the extension). Every one is sound, so
// every one must diagnose clean, with the note that a file under 4 GiB needs
// no RF64.
//
// What the writers put in them: a 28-byte ds64 (table length 0) at 12, the
// header's and data's 32-bit sizes 0xFFFFFFFF; FFmpeg adds its LIST INFO
// chunk, and sndfile-convert writes WAVE_FORMAT_EXTENSIBLE.
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/TemporaryFolder.h"
#include "support/WriterCases.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct WriterCase {
  const char* what;
  Writer writer;
  std::string option;  // ffmpeg: the codec; sndfile-convert: the encoding option
  std::vector<std::string> chunks;
};

using test::PrintTo;

const std::vector<std::string> kFFmpeg = {"ds64", "fmt ", "LIST", "data"};
const std::vector<std::string> kFFmpegWithFact = {"ds64", "fmt ", "fact", "LIST", "data"};
const std::vector<std::string> kSndfile = {"ds64", "fmt ", "data"};

const WriterCase kWriterCases[] = {
    {"ffmpeg 16-bit", Writer::ffmpeg, "pcm_s16le", kFFmpeg},
    {"ffmpeg 24-bit", Writer::ffmpeg, "pcm_s24le", kFFmpeg},
    {"ffmpeg 32-bit float", Writer::ffmpeg, "pcm_f32le", kFFmpegWithFact},
    {"ffmpeg A-law", Writer::ffmpeg, "pcm_alaw", kFFmpegWithFact},
    {"sndfile-convert 16-bit", Writer::sndfileConvert, "-pcm16", kSndfile},
    {"sndfile-convert 24-bit", Writer::sndfileConvert, "-pcm24", kSndfile},
    {"sndfile-convert 32-bit float", Writer::sndfileConvert, "-float32", kSndfile},
};

bool make(const WriterCase& c, const TemporaryFolder& folder, const fs::path& out)
{
  if (c.writer == Writer::ffmpeg)
    return writeWithFFmpeg(out, c.option, 2, {"-rf64", "always", "-f", "wav"});
  const fs::path source = folder / "source.wav";
  return writeWithSox(source, {"-c", "2", "-b", "16"}) && writeWithSndfileConvert(source, out, c.option);
}

class RF64Conformance : public ::testing::TestWithParam<WriterCase> {};

TEST_P(RF64Conformance, ASoundFileDiagnosesClean)
{
  const WriterCase& c = GetParam();
  if (!findProgram(programOf(c.writer)) || !findProgram("sox"))
    GTEST_SKIP() << programOf(c.writer) << " is not installed";
  TemporaryFolder folder;
  const fs::path file = folder / "take.rf64";
  ASSERT_TRUE(make(c, folder, file)) << c.what;

  const json chart = expectDiagnosedClean(file, "RF64");
  std::vector<std::string> codes;
  std::vector<std::string> notes;
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] == "chunk")
      codes.push_back(entry["code"]);
    if (entry["kind"] == "note")
      notes.push_back(entry["titleKey"]);
  }
  EXPECT_EQ(codes, c.chunks);
  EXPECT_EQ(notes, std::vector<std::string>{"RF64Doctor_note_underFourGiB_title"});
  EXPECT_TRUE(readWithLibsndfile(file)) << "libsndfile cannot open " << file;
}

INSTANTIATE_TEST_SUITE_P(Writers, RF64Conformance, ::testing::ValuesIn(kWriterCases), writerCaseName<WriterCase>);

}  // namespace
}  // namespace auscult::test
