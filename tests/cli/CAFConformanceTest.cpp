// CAF files from independent writers (FFmpeg and libsndfile's
// sndfile-convert), made at test time and diagnosed by auscult-cli. Each is
// a sound file and must come out clean: verdict done, no finding, no flagged
// field, no note.
//
// What the writers put in the file (checked on the chart below):
// - FFmpeg: desc, a 12-byte chan (a layout given by its tag alone, no
//   channel descriptions), info (its "encoder" entry, and "title" when asked),
//   then data; for ALAC a kuki before the info and a pakt after the data.
//   Written to a pipe it cannot go back, and leaves the data size at -1.
// - sndfile-convert: desc, a free chunk that pads the header, then data;
//   float files get a peak chunk first, ALAC a kuki and a pakt, and more than
//   two channels a 12-byte chan. An ALAC file whose data size is odd ends in
//   one zero byte after the data chunk, padding the file to an even length
//   (seen: data at 128 with size 0x0F61 = 3937, ending at 4077, in a file of
//   4078 bytes whose last byte is 00). The doctor takes fewer zero bytes than
//   a chunk header at the end as padding, not as a chunk.
// - SoX writes CAF through libsndfile: desc, free, data (see the last test for
//   more than two channels).
// - A data size of -1 in the last chunk, as a writer that cannot go back
//   leaves it, is sound: one case sets it in sndfile-convert's file.
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/ContainerBytes.h"
#include "support/TemporaryFolder.h"
#include "support/WriterCases.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <functional>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr uint64_t kToEndOfFile = caf::kSizeToEndOfFile;

struct WriterCase {
  const char* what;
  const char* program;
  std::function<bool(const fs::path& folder, const fs::path& out)> write;
  // The chunks in file order, with their sizes where they tell something
  // (0: any size).
  std::vector<std::pair<std::string, uint64_t>> chunks;
};

using test::PrintTo;

std::function<bool(const fs::path&, const fs::path&)> ffmpeg(const std::string& codec, int channels = 2,
                                                             std::vector<std::string> extra = {"-metadata", "title=x"})
{
  return [=](const fs::path&, const fs::path& out) { return writeWithFFmpeg(out, codec, channels, extra); };
}

// FFmpeg writing the CAF file to its standard output.
bool ffmpegToPipe(const fs::path& out)
{
  const auto result = runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                         "sine=frequency=440:duration=0.1:sample_rate=44100", "-ac", "2", "-c:a",
                                         "pcm_s16be", "-f", "caf", "pipe:1"});
  if (!result || result->status != 0)
    return false;
  std::ofstream(out, std::ios::binary) << result->out;
  return fs::file_size(out) == result->out.size();
}

// A SoX signal of CHANNELS converted by sndfile-convert with ENCODING.
std::function<bool(const fs::path&, const fs::path&)> sndfile(const std::string& encoding, int channels = 2)
{
  return [=](const fs::path& folder, const fs::path& out) {
    const fs::path wav = folder / "source.wav";
    return writeWithSox(wav, {"-r", "44100", "-c", std::to_string(channels), "-b", "16"}) &&
           writeWithSndfileConvert(wav, out, encoding);
  };
}

// A writer that cannot go back leaves the last chunk's size at -1: the data
// runs to the end of the file, and nothing needs repair.
std::function<bool(const fs::path&, const fs::path&)> dataSizeLeftAtMinusOne(
    std::function<bool(const fs::path&, const fs::path&)> write)
{
  return [=](const fs::path& folder, const fs::path& out) {
    if (!write(folder, out))
      return false;
    ByteList bytes = TemporaryFolder::read(out);
    setChunkSize(bytes, Container::CAF, *findChunk(bytes, Container::CAF, "data"), caf::kSizeToEndOfFile);
    std::ofstream(out, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return true;
  };
}

const WriterCase kWriterCases[] = {
    {"ffmpeg 16-bit", "ffmpeg", ffmpeg("pcm_s16be"), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg 24-bit", "ffmpeg", ffmpeg("pcm_s24be"), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg 32-bit float", "ffmpeg", ffmpeg("pcm_f32be"), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg 16-bit little-endian", "ffmpeg", ffmpeg("pcm_s16le"),
     {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg 16-bit mono", "ffmpeg", ffmpeg("pcm_s16be", 1), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg 6 channels", "ffmpeg", ffmpeg("pcm_s16be", 6), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg ALAC", "ffmpeg", ffmpeg("alac"),
     {{"desc", 32}, {"chan", 12}, {"kuki", 0}, {"info", 0}, {"data", 0}, {"pakt", 0}}},
    {"ffmpeg to a pipe", "ffmpeg", [](const fs::path&, const fs::path& out) { return ffmpegToPipe(out); },
     {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", kToEndOfFile}}},
    {"sndfile-convert 16-bit", "sndfile-convert", sndfile("-pcm16"), {{"desc", 32}, {"free", 0}, {"data", 0}}},
    {"sndfile-convert 16-bit, data size set to -1 after", "sndfile-convert", dataSizeLeftAtMinusOne(sndfile("-pcm16")),
     {{"desc", 32}, {"free", 0}, {"data", kToEndOfFile}}},
    {"sndfile-convert 24-bit", "sndfile-convert", sndfile("-pcm24"), {{"desc", 32}, {"free", 0}, {"data", 0}}},
    {"sndfile-convert 32-bit float", "sndfile-convert", sndfile("-float32"),
     {{"desc", 32}, {"peak", 0}, {"free", 0}, {"data", 0}}},
    {"sndfile-convert 6 channels", "sndfile-convert", sndfile("-pcm16", 6),
     {{"desc", 32}, {"chan", 12}, {"free", 0}, {"data", 0}}},
    {"sndfile-convert ALAC 16-bit", "sndfile-convert", sndfile("-alac16"),
     {{"desc", 32}, {"kuki", 0}, {"pakt", 0}, {"data", 0}}},
    {"sndfile-convert ALAC 24-bit", "sndfile-convert", sndfile("-alac24"),
     {{"desc", 32}, {"kuki", 0}, {"pakt", 0}, {"data", 0}}},
    {"ffmpeg 8-bit", "ffmpeg", ffmpeg("pcm_s8"), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg 32-bit", "ffmpeg", ffmpeg("pcm_s32be"), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg 64-bit float", "ffmpeg", ffmpeg("pcm_f64be"), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg mu-law", "ffmpeg", ffmpeg("pcm_mulaw", 1), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg A-law", "ffmpeg", ffmpeg("pcm_alaw", 1), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"ffmpeg IMA ADPCM", "ffmpeg", ffmpeg("adpcm_ima_qt"), {{"desc", 32}, {"chan", 12}, {"info", 0}, {"data", 0}}},
    {"sndfile-convert 8-bit", "sndfile-convert", sndfile("-pcms8"), {{"desc", 32}, {"free", 0}, {"data", 0}}},
    {"sndfile-convert 32-bit", "sndfile-convert", sndfile("-pcm32"), {{"desc", 32}, {"free", 0}, {"data", 0}}},
    {"sndfile-convert 64-bit float", "sndfile-convert", sndfile("-float64"),
     {{"desc", 32}, {"peak", 0}, {"free", 0}, {"data", 0}}},
    {"sndfile-convert mu-law", "sndfile-convert", sndfile("-ulaw"), {{"desc", 32}, {"free", 0}, {"data", 0}}},
    {"sndfile-convert A-law", "sndfile-convert", sndfile("-alaw"), {{"desc", 32}, {"free", 0}, {"data", 0}}},
    {"sndfile-convert mono", "sndfile-convert", sndfile("-pcm16", 1), {{"desc", 32}, {"free", 0}, {"data", 0}}},
    {"sndfile-convert ALAC 20-bit", "sndfile-convert", sndfile("-alac20"),
     {{"desc", 32}, {"kuki", 0}, {"pakt", 0}, {"data", 0}}},
    {"sndfile-convert ALAC 32-bit", "sndfile-convert", sndfile("-alac32"),
     {{"desc", 32}, {"kuki", 0}, {"pakt", 0}, {"data", 0}}},
    {"sox 16-bit", "sox", [](const fs::path&, const fs::path& out) { return writeWithSox(out, {"-r", "44100", "-c", "2", "-b", "16"}); },
     {{"desc", 32}, {"free", 0}, {"data", 0}}},
};

class CAFConformance : public ::testing::TestWithParam<WriterCase> {};

TEST_P(CAFConformance, AFileFromARealWriterIsClean)
{
  const WriterCase& c = GetParam();
  if (!findProgram(c.program) || !findProgram("sox"))
    GTEST_SKIP() << c.program << " is not installed";
  TemporaryFolder folder;
  const fs::path file = folder / "made.caf";
  ASSERT_TRUE(c.write(folder.path(), file));

  const json chart = expectDiagnosedClean(file, "CAF");
  std::vector<std::pair<std::string, uint64_t>> chunks;
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] == "chunk")
      chunks.emplace_back(entry["code"], entry["length"]);
  }
  ASSERT_EQ(chunks.size(), c.chunks.size()) << chart["entries"].dump(1);
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].first, c.chunks[i].first);
    if (c.chunks[i].second != 0) {
      EXPECT_EQ(chunks[i].second, c.chunks[i].second) << chunks[i].first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, CAFConformance, ::testing::ValuesIn(kWriterCases), writerCaseName<WriterCase>);

// SoX writes CAF through libsndfile but does not hand it a channel map, so a
// file of more than two channels has no chan chunk, which CAF requires for
// them. For 0.1 s of 6-channel 16-bit audio at 44100 Hz:
//   63 61 66 66 00 01 00 00                       "caff", version 1, flags 0
//   64 65 73 63 00 00 00 00 00 00 00 20 ...       "desc", 32 bytes
//   66 72 65 65 00 00 00 00 00 00 0F B0 ...       "free", 4016 bytes
//   64 61 74 61 ...                               "data"
// and the doctor reports the missing layout.
TEST(CAFConformanceDefects, SoXSixChannelsWithoutAChannelLayout)
{
  TemporaryFolder folder;
  const fs::path file = folder / "six.caf";
  if (!writeWithSox(file, {"-r", "44100", "-c", "6", "-b", "16"}))
    GTEST_SKIP() << "sox is not installed";
  const std::vector<uint8_t> bytes = TemporaryFolder::read(file);
  ASSERT_GE(bytes.size(), 68u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "desc");
  EXPECT_EQ(std::string(bytes.begin() + 52, bytes.begin() + 56), "free");
  EXPECT_EQ(bytes[8 + 12 + 27], 6) << "channels per frame, the desc field at 24 (low byte)";

  const json chart = diagnose(file);
  EXPECT_EQ(chart["doctor"], "CAF");
  EXPECT_EQ(findings(chart), std::vector<std::string>{"CAFDoctor_error_chanMissing_title"});
}

}  // namespace
}  // namespace auscult::test
