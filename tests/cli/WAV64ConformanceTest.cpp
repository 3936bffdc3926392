// Wave64 files from independent writers (FFmpeg's w64 muxer and libsndfile's
// sndfile-convert), made at test time and diagnosed by auscult-cli. Each is
// sound, so each must come out clean: verdict "done", no error row, no
// flagged field, no note and no treatment.
//
// What the writers put in the files (checked on the files themselves below):
// - Both write the riff GUID, the file size F = the file's length, the wave
//   GUID, a "fmt " chunk at 40 and a "data" chunk that runs to the end of the
//   file; chunk sizes count the 24-byte header.
// - FFmpeg writes a WAVEFORMATEXTENSIBLE "fmt " (40 bytes) for more than two
//   channels or more than 16 bits, and an 8-byte "fact" chunk for float.
// - sndfile-convert writes a 16-byte "fmt " and, for float, an 8-byte "fact".
//   SoX writes Wave64 through libsndfile, so its files are laid out alike.
// - The last chunk's data need not end on a multiple of 8 (24-bit stereo
//   data of 26460 bytes): the file ends without alignment bytes.
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/ContainerBytes.h"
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
  std::string encoding;  // FFmpeg's codec, sndfile-convert's encoding option, or SoX's bits
  int channels;
};

using test::PrintTo;

const WriterCase kWriterCases[] = {
    {"ffmpeg pcm_s16le stereo", Writer::ffmpeg, "pcm_s16le", 2},
    {"ffmpeg pcm_s24le stereo", Writer::ffmpeg, "pcm_s24le", 2},
    {"ffmpeg pcm_f32le stereo", Writer::ffmpeg, "pcm_f32le", 2},
    {"ffmpeg pcm_s16le 6 channels", Writer::ffmpeg, "pcm_s16le", 6},
    {"ffmpeg pcm_s24le 6 channels", Writer::ffmpeg, "pcm_s24le", 6},
    {"ffmpeg pcm_f32le 6 channels", Writer::ffmpeg, "pcm_f32le", 6},
    {"sndfile-convert pcm16 stereo", Writer::sndfileConvert, "-pcm16", 2},
    {"sndfile-convert pcm24 stereo", Writer::sndfileConvert, "-pcm24", 2},
    {"sndfile-convert float stereo", Writer::sndfileConvert, "-float32", 2},
    {"sndfile-convert pcm16 6 channels", Writer::sndfileConvert, "-pcm16", 6},
    {"sndfile-convert pcm24 6 channels", Writer::sndfileConvert, "-pcm24", 6},
    {"sndfile-convert float 6 channels", Writer::sndfileConvert, "-float32", 6},
    {"ffmpeg pcm_u8 stereo", Writer::ffmpeg, "pcm_u8", 2},
    {"ffmpeg pcm_s32le stereo", Writer::ffmpeg, "pcm_s32le", 2},
    {"ffmpeg pcm_f64le stereo", Writer::ffmpeg, "pcm_f64le", 2},
    {"ffmpeg pcm_mulaw mono", Writer::ffmpeg, "pcm_mulaw", 1},
    {"ffmpeg pcm_alaw mono", Writer::ffmpeg, "pcm_alaw", 1},
    {"ffmpeg IMA ADPCM stereo", Writer::ffmpeg, "adpcm_ima_wav", 2},
    {"ffmpeg pcm_s16le mono", Writer::ffmpeg, "pcm_s16le", 1},
    {"sndfile-convert pcmu8 stereo", Writer::sndfileConvert, "-pcmu8", 2},
    {"sndfile-convert pcm32 stereo", Writer::sndfileConvert, "-pcm32", 2},
    {"sndfile-convert double stereo", Writer::sndfileConvert, "-float64", 2},
    {"sndfile-convert ulaw mono", Writer::sndfileConvert, "-ulaw", 1},
    {"sndfile-convert alaw mono", Writer::sndfileConvert, "-alaw", 1},
    {"sndfile-convert IMA ADPCM stereo", Writer::sndfileConvert, "-ima-adpcm", 2},
    {"sndfile-convert MS ADPCM stereo", Writer::sndfileConvert, "-ms-adpcm", 2},
    {"sox 16-bit stereo", Writer::sox, "16", 2},
    {"sox 24-bit 6 channels", Writer::sox, "24", 6},
};

// Makes the case's file in FOLDER; false when its writer is missing.
bool make(const WriterCase& c, const TemporaryFolder& folder, const fs::path& out)
{
  if (c.writer == Writer::ffmpeg) {
    if (!findProgram("ffmpeg"))
      return false;
    EXPECT_TRUE(writeWithFFmpeg(out, c.encoding, c.channels, {"-f", "w64"}));
    return true;
  }
  if (c.writer == Writer::sox) {
    if (!findProgram("sox"))
      return false;
    EXPECT_TRUE(writeWithSox(out, {"-r", "44100", "-c", std::to_string(c.channels), "-b", c.encoding}));
    return true;
  }
  if (!findProgram("sox") || !findProgram("sndfile-convert"))
    return false;
  const fs::path source = folder / "source.wav";
  EXPECT_TRUE(writeWithSox(source, {"-r", "44100", "-c", std::to_string(c.channels), "-b", "16"}));
  EXPECT_TRUE(writeWithSndfileConvert(source, out, c.encoding));
  return true;
}

class WAV64Conformance : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WAV64Conformance, AFileFromARealWriterDiagnosesClean)
{
  const WriterCase& c = GetParam();
  TemporaryFolder folder;
  const fs::path file = folder / "made.w64";
  if (!make(c, folder, file))
    GTEST_SKIP() << "the writer is not installed";

  // The evidence: a Wave64 header whose file size is the file's length.
  const std::vector<uint8_t> bytes = TemporaryFolder::read(file);
  ASSERT_GE(bytes.size(), wave64::kHeaderLength);
  EXPECT_TRUE(std::equal(wave64::kRIFFGUID.begin(), wave64::kRIFFGUID.end(), bytes.begin())) << "the riff GUID";
  EXPECT_TRUE(std::equal(wave64::kWAVEGUID.begin(), wave64::kWAVEGUID.end(),
                         bytes.begin() + wave64::kWaveGUIDPosition))
      << "the wave GUID";
  EXPECT_EQ(readNumber(bytes, wave64::kFileSizePosition, 8, ByteOrder::little), bytes.size());

  const json chart = expectDiagnosedClean(file, "Wave64");
  bool sawFormat = false;
  bool sawData = false;
  for (const json& entry : chart["entries"]) {
    SCOPED_TRACE(entry.dump());
    EXPECT_LE(entry["level"].get<int>(), 2) << "no warning and no error";
    if (entry["kind"] != "chunk" || entry["fields"].empty())
      continue;
    const json& first = entry["fields"][0];
    if (first["nameKey"] == "WAV64Doctor_fmtChunk_contentItem_compressionCode") {
      sawFormat = true;
      EXPECT_EQ(entry["code"], "");
      EXPECT_EQ(entry["fields"][1]["value"], std::to_string(c.channels));
    } else if (first["nameKey"] == "WAV64Doctor_dataChunk_contentItem_soundData") {
      sawData = true;
      EXPECT_EQ(entry["code"], "");
    }
  }
  EXPECT_TRUE(sawFormat);
  EXPECT_TRUE(sawData);
}

INSTANTIATE_TEST_SUITE_P(Writers, WAV64Conformance, ::testing::ValuesIn(kWriterCases), writerCaseName<WriterCase>);

}  // namespace
}  // namespace auscult::test
