// WAV files from independent writers (SoX, FFmpeg, libsndfile's
// sndfile-convert), made at test time and diagnosed by auscult-cli. Every one
// is sound, so every one must diagnose clean: verdict "done", no error entry,
// no flagged field, no error note, no treatment.
//
// What the writers put in them (checked on each file below):
// - SoX: PCM up to 16 bits as format 1 with a 16-byte fmt chunk; 24 and
//   32-bit PCM and more than two channels as WAVE_FORMAT_EXTENSIBLE (-2,
//   0xFFFE) with a fact chunk; float, mu-law and A-law with an 18-byte fmt
//   chunk and a fact chunk; IMA ADPCM (17) with a 20-byte fmt chunk and a
//   fact chunk.
// - FFmpeg: always a LIST INFO chunk naming itself (ISFT); more than 16 bits
//   or more than two channels as WAVE_FORMAT_EXTENSIBLE; a fact chunk for
//   non-PCM codecs; a 602-byte bext chunk (or longer, with a coding history)
//   with -write_bext 1.
// - sndfile-convert: plain formats (1, 3, 6, 7) even for six channels; float
//   files carry a PEAK chunk, which the doctor shows as an unknown chunk; IMA
//   (17) and MS ADPCM (2) with a fact chunk.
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
  // sox: its format options; ffmpeg: the codec, then extra options;
  // sndfile-convert: the encoding option.
  std::vector<std::string> options;
  int channels;
  // The evidence: the fmt chunk's compression code and depth, and the chunks in file order.
  int compressionCode;
  int depth;
  std::vector<std::string> chunks;
};

using test::PrintTo;

constexpr int kExtensible = -2;  // 0xFFFE read as a signed 16-bit field
const std::vector<std::string> kPlain = {"fmt ", "data"};
const std::vector<std::string> kWithFact = {"fmt ", "fact", "data"};
const std::vector<std::string> kFFmpeg = {"fmt ", "LIST", "data"};
const std::vector<std::string> kFFmpegWithFact = {"fmt ", "fact", "LIST", "data"};
const std::vector<std::string> kFFmpegWithBext = {"fmt ", "bext", "LIST", "data"};
const std::vector<std::string> kSndfileFloat = {"fmt ", "fact", "PEAK", "data"};

const WriterCase kWriterCases[] = {
    {"sox 8-bit", Writer::sox, {"-b", "8"}, 1, 1, 8, kPlain},
    {"sox 16-bit", Writer::sox, {"-b", "16"}, 2, 1, 16, kPlain},
    {"sox 24-bit", Writer::sox, {"-b", "24"}, 2, kExtensible, 24, kWithFact},
    {"sox 32-bit", Writer::sox, {"-b", "32"}, 2, kExtensible, 32, kWithFact},
    {"sox 32-bit float", Writer::sox, {"-e", "floating-point", "-b", "32"}, 2, 3, 32, kWithFact},
    {"sox 64-bit float", Writer::sox, {"-e", "floating-point", "-b", "64"}, 2, 3, 64, kWithFact},
    {"sox mu-law", Writer::sox, {"-e", "u-law"}, 1, 7, 8, kWithFact},
    {"sox A-law", Writer::sox, {"-e", "a-law"}, 1, 6, 8, kWithFact},
    {"sox 6 channels extensible", Writer::sox, {"-b", "16"}, 6, kExtensible, 16, kWithFact},
    {"sox IMA ADPCM", Writer::sox, {"-e", "ima-adpcm"}, 2, 17, 4, kWithFact},
    {"ffmpeg 8-bit", Writer::ffmpeg, {"pcm_u8"}, 2, 1, 8, kFFmpeg},
    {"ffmpeg 16-bit", Writer::ffmpeg, {"pcm_s16le"}, 2, 1, 16, kFFmpeg},
    {"ffmpeg 24-bit", Writer::ffmpeg, {"pcm_s24le"}, 2, kExtensible, 24, kFFmpeg},
    {"ffmpeg 32-bit", Writer::ffmpeg, {"pcm_s32le"}, 2, kExtensible, 32, kFFmpeg},
    {"ffmpeg 32-bit float", Writer::ffmpeg, {"pcm_f32le"}, 2, kExtensible, 32, kFFmpegWithFact},
    {"ffmpeg 64-bit float", Writer::ffmpeg, {"pcm_f64le"}, 2, kExtensible, 64, kFFmpegWithFact},
    {"ffmpeg mu-law", Writer::ffmpeg, {"pcm_mulaw"}, 1, 7, 8, kFFmpegWithFact},
    {"ffmpeg A-law", Writer::ffmpeg, {"pcm_alaw"}, 1, 6, 8, kFFmpegWithFact},
    {"ffmpeg 6 channels extensible", Writer::ffmpeg, {"pcm_s16le"}, 6, kExtensible, 16, kFFmpeg},
    {"ffmpeg IMA ADPCM", Writer::ffmpeg, {"adpcm_ima_wav"}, 2, 17, 4, kFFmpegWithFact},
    {"ffmpeg bext", Writer::ffmpeg, {"pcm_s16le", "-write_bext", "1"}, 2, 1, 16, kFFmpegWithBext},
    {"ffmpeg bext with coding history",
     Writer::ffmpeg,
     {"pcm_s16le", "-write_bext", "1", "-metadata", "description=Take <1>", "-metadata", "originator=Auscult",
      "-metadata", "coding_history=A=PCM,F=44100,W=16,M=mono,T=test"},
     1, 1, 16, kFFmpegWithBext},
    {"ffmpeg LIST with a title", Writer::ffmpeg, {"pcm_s16le", "-metadata", "title=Auscult & co"}, 2, 1, 16, kFFmpeg},
    {"sndfile-convert 8-bit", Writer::sndfileConvert, {"-pcmu8"}, 2, 1, 8, kPlain},
    {"sndfile-convert 16-bit", Writer::sndfileConvert, {"-pcm16"}, 2, 1, 16, kPlain},
    {"sndfile-convert 24-bit", Writer::sndfileConvert, {"-pcm24"}, 2, 1, 24, kPlain},
    {"sndfile-convert 32-bit", Writer::sndfileConvert, {"-pcm32"}, 2, 1, 32, kPlain},
    {"sndfile-convert 32-bit float", Writer::sndfileConvert, {"-float32"}, 2, 3, 32, kSndfileFloat},
    {"sndfile-convert 64-bit float", Writer::sndfileConvert, {"-float64"}, 2, 3, 64, kSndfileFloat},
    {"sndfile-convert mu-law", Writer::sndfileConvert, {"-ulaw"}, 2, 7, 8, kWithFact},
    {"sndfile-convert A-law", Writer::sndfileConvert, {"-alaw"}, 2, 6, 8, kWithFact},
    {"sndfile-convert 6 channels", Writer::sndfileConvert, {"-pcm16"}, 6, 1, 16, kPlain},
    {"sndfile-convert mono", Writer::sndfileConvert, {"-pcm16"}, 1, 1, 16, kPlain},
    {"sndfile-convert IMA ADPCM", Writer::sndfileConvert, {"-ima-adpcm"}, 2, 17, 4, kWithFact},
    {"sndfile-convert MS ADPCM", Writer::sndfileConvert, {"-ms-adpcm"}, 2, 2, 4, kWithFact},
};

// Writes the case's file into FOLDER; false when the writer failed.
bool make(const WriterCase& c, const TemporaryFolder& folder, const fs::path& out)
{
  const std::string channels = std::to_string(c.channels);
  switch (c.writer) {
  case Writer::sox: {
    std::vector<std::string> options = {"-c", channels};
    options.insert(options.end(), c.options.begin(), c.options.end());
    return writeWithSox(out, options);
  }
  case Writer::ffmpeg:
    return writeWithFFmpeg(out, c.options.front(), c.channels,
                           std::vector<std::string>(c.options.begin() + 1, c.options.end()));
  case Writer::sndfileConvert: {
    const fs::path source = folder / "source.wav";
    return writeWithSox(source, {"-c", channels, "-b", "16"}) && writeWithSndfileConvert(source, out, c.options.front());
  }
  case Writer::libsndfile:
    break;  // no case of this table writes through the API
  }
  return false;
}

class WAVEConformance : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WAVEConformance, ASoundFileDiagnosesClean)
{
  const WriterCase& c = GetParam();
  if (!findProgram(programOf(c.writer)) || !findProgram("sox"))
    GTEST_SKIP() << programOf(c.writer) << " is not installed";
  TemporaryFolder folder;
  const fs::path file = folder / "take.wav";
  ASSERT_TRUE(make(c, folder, file)) << c.what;

  const json chart = expectDiagnosedClean(file, "WAVE");
  std::vector<std::string> codes;
  json fmt;
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] != "chunk")
      continue;
    EXPECT_EQ(entry["level"], 0) << entry.dump();
    codes.push_back(entry["code"]);
    if (entry["code"] == "fmt ")
      fmt = entry;
  }
  EXPECT_EQ(codes, c.chunks);
  ASSERT_FALSE(fmt.is_null());
  EXPECT_EQ(fmt["fields"][0]["value"], std::to_string(c.compressionCode));
  EXPECT_EQ(fmt["fields"][1]["value"], std::to_string(c.channels));
  EXPECT_EQ(fmt["fields"][5]["value"], std::to_string(c.depth));
}

INSTANTIATE_TEST_SUITE_P(Writers, WAVEConformance, ::testing::ValuesIn(kWriterCases), writerCaseName<WriterCase>);

TEST(WAVEConformance, FFmpegsBextFieldsAreDecoded)
{
  if (!findProgram("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed";
  TemporaryFolder folder;
  const fs::path file = folder / "bext.wav";
  ASSERT_TRUE(writeWithFFmpeg(file, "pcm_s16le", 1,
                              {"-write_bext", "1", "-metadata", "description=Take <1>", "-metadata",
                               "originator=Auscult", "-metadata", "coding_history=A=PCM,F=44100,W=16,M=mono,T=test",
                               "-metadata", "title=Caf\xC3\xA9", "-metadata", "artist=Band"}));
  const json chart = diagnose(file);
  // FFmpeg writes the title and artist into LIST/INFO as well, as UTF-8.
  bool infoSeen = false;
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] != "chunk" || entry["code"] != "LIST")
      continue;
    for (const json& field : entry["fields"]) {
      if (field["nameKey"] == "Doctor_INFO_INAM") {
        EXPECT_EQ(field["value"], "Caf\xC3\xA9");
        infoSeen = true;
      }
      if (field["nameKey"] == "Doctor_INFO_IART") {
        EXPECT_EQ(field["value"], "Band");
      }
    }
  }
  EXPECT_TRUE(infoSeen) << chart.dump();
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] != "chunk" || entry["code"] != "bext")
      continue;
    const json& fields = entry["fields"];
    const auto value = [&fields](std::string_view key) {
      for (const json& field : fields) {
        if (field["nameKey"] == key)
          return field["value"].get<std::string>();
      }
      return std::string("(no row)");
    };
    ASSERT_GE(fields.size(), 8u);
    EXPECT_EQ(fields[0]["nameKey"], "WAVEDoctor_bextChunk_contentItem_description");
    EXPECT_EQ(fields[0]["value"], "Take <1>");  // the JSON holds the plain text
    EXPECT_EQ(fields[1]["value"], "Auscult");
    EXPECT_NE(value("WAVEDoctor_bextChunk_contentItem_codingHistory").find("A=PCM,F=44100,W=16,M=mono,T=test"),
              std::string::npos);
    // The history's parts, and the time reference as a time of the format's rate.
    EXPECT_EQ(value("Doctor_bext_historyPart_mode"), "mono");
    EXPECT_EQ(value("Doctor_bext_historyPart_frequency"), "44100");
    EXPECT_EQ(value("Doctor_bext_timeOfDay"), "00:00:00.000");
    return;
  }
  ADD_FAILURE() << "no bext chunk in " << chart.dump();
}

}  // namespace
}  // namespace auscult::test
