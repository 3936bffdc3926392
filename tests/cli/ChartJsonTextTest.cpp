#include "cli/ChartJson.h"
#include "cli/ConsoleWindow.h"
#include "clinic/Clinic.h"

#include "support/AudioTools.h"
#include "support/Bytes.h"
#include "support/ChartJsonOracle.h"
#include "support/CliRun.h"
#include "support/MarkupChunkFile.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A RIFF WAVE file of 16-bit mono PCM with CHUNK between fmt and data.
std::vector<uint8_t> waveWith(const std::vector<uint8_t>& chunk)
{
  return RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).raw(chunk).chunk("data", ByteList(4, 0));
}

struct ChartCase {
  const char* name;
  const char* filename;
  // Writes the file; false when the program that writes it is missing.
  std::function<bool(const fs::path&)> write;
};

bool writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return true;
}

const ChartCase kCases[] = {
    {"sox_WAVE", "tone.wav", [](const fs::path& f) { return writeWithSox(f, {"-r", "44100", "-c", "2", "-b", "16"}); }},
    {"sox_AIFF", "tone.aiff", [](const fs::path& f) { return writeWithSox(f, {"-r", "44100", "-c", "2", "-b", "24"}); }},
    {"sox_AU", "tone.au", [](const fs::path& f) { return writeWithSox(f, {"-r", "8000", "-c", "1", "-b", "16"}); }},
    {"ffmpeg_CAF", "tone.caf", [](const fs::path& f) { return writeWithFFmpeg(f, "pcm_s16be"); }},
    {"ffmpeg_Wave64", "tone.w64", [](const fs::path& f) { return writeWithFFmpeg(f, "pcm_s16le"); }},
    {"ffmpeg_WAVE_with_LIST_INFO", "tagged.wav",
     [](const fs::path& f) { return writeWithFFmpeg(f, "pcm_s16le", 2, {"-metadata", "comment=\"quoted\" \\ tab\tand é"}); }},
    // The description quotes the bad ID's bytes, escaped, between curly quotes.
    {"bad_chunk_ID", "bad id.wav",
     [](const fs::path& f) {
       return writeBytes(f, waveWith(chunkBytes(kRIFFLayout, {0xFF, 0xFE, 0x01, 0x80}, ByteList(2, 0))));
     }},
    // Text fields with quotes, a backslash, control characters and bytes that are not UTF-8.
    {"odd_text_in_a_chunk", "odd text.wav",
     [](const fs::path& f) {
       // 13 bytes that ICMT's size calls 14: LIST, which counts 14, ends one
       // byte into the data chunk, whose ID then reads as "ata\x04".
       const ByteList comment = Bytes().text("\"a\\b\"\t\n").bytes({0x01, 0xC3, 0xA9, 0xFF, 0xC3, 0x00});
       const ByteList list = Bytes().text("INFO").bytes(riffChunkWithSize("ICMT", 14, comment));
       return writeBytes(f, waveWith(riffChunkWithSize("LIST", 4 + 8 + 14, list)));
     }},
    {"chunk_IDs_that_read_like_markup", "markup.wav", [](const fs::path& f) { return writeBytes(f, waveWithMarkupChunks()); }},
    {"unidentified", "notes.txt", [](const fs::path& f) { return writeBytes(f, Bytes().text("Shopping list: tape\n")); }},
    {"too_short", "tiny.wav", [](const fs::path& f) { return writeBytes(f, {1, 2, 3}); }},
    {"name_with_quotes_and_accents", "tåke \"one\" \\ two.wav", [](const fs::path& f) { return writeBytes(f, waveWith({})); }},
};

class ChartJsonText : public ::testing::TestWithParam<ChartCase> {};

// The text written directly is, byte for byte, what the library's tree dumps.
TEST_P(ChartJsonText, IsTheTextOfTheLibrarysTree)
{
  TemporaryFolder folder;
  const fs::path file = folder / GetParam().filename;
  if (!GetParam().write(file))
    GTEST_SKIP() << "the program that writes this file is not installed";
  ConsoleWindow window;
  Clinic clinic(window);
  clinic.admitPatient(file);
  ASSERT_FALSE(window.takeAlert());
  const uint64_t size = fs::file_size(file);
  // Before 1970 too: a restored file may carry any time.
  for (const std::optional<int64_t> modified :
       {std::optional<int64_t>(1'766'000'000'123'456'789), std::optional<int64_t>(-1'500'000'000), std::optional<int64_t>()})
    EXPECT_EQ(chartJsonText(clinic, size, modified), chartJson(clinic, size, modified).dump());
}

INSTANTIATE_TEST_SUITE_P(Files, ChartJsonText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChartCase>& info) { return std::string(info.param.name); });

// A file name that is not UTF-8 is printed with U+FFFD for each bad byte,
// and the other files of the call are still diagnosed.
TEST(ChartJsonTextNames, ANameThatIsNotUTF8IsPrintedWithReplacementCharacters)
{
  TemporaryFolder folder;
  const fs::path bad = folder.write(std::string("take\xFF\xC3.wav"), waveWith({}));
  const fs::path good = folder.write("take.wav", waveWith({}));

  ConsoleWindow window;
  Clinic clinic(window);
  clinic.admitPatient(bad);
  EXPECT_EQ(chartJsonText(clinic, 1, std::nullopt), chartJson(clinic, 1, std::nullopt).dump(-1, ' ', false, json::error_handler_t::replace));

  const ProcessResult result = runCli({"--json", bad.string(), good.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(json::parse(line)["file"], (folder.path() / "take\xEF\xBF\xBD\xEF\xBF\xBD.wav").string());
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(json::parse(line)["file"], good.string());
}

// File names bring any bytes into the JSON: control characters are escaped
// and each malformed UTF-8 sequence becomes one U+FFFD, as the library writes
// them.
TEST(ChartJsonTextNames, ControlCharactersAndMalformedUTF8AreWrittenAsTheLibraryWritesThem)
{
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"short escapes", "tab\there\nnew\rline\bback\fform"},
      {"other control characters", "bell\x07 unit\x1F del\x7F"},
      {"a lone continuation byte", "lone \x80 byte"},
      {"a sequence cut short", "cut \xE2\x82 short"},
      {"a sequence cut by the end", "cut at the end \xF0\x9F\x8E"},
      {"an overlong form", "overlong \xC0\xAF"},
      {"a surrogate", "surrogate \xED\xA0\x80"},
      {"above U+10FFFF", "too high \xF4\x90\x80\x80"},
      {"a second byte out of range", "bad second \xE0\x80\xAF"},
      {"well-formed", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
  };
  TemporaryFolder folder;
  ConsoleWindow window;
  Clinic clinic(window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clinic.admitPatient(folder.write(c.name, waveWith({})));
    ASSERT_FALSE(window.takeAlert());
    EXPECT_EQ(chartJsonText(clinic, 1, std::nullopt), chartJson(clinic, 1, std::nullopt).dump(-1, ' ', false, json::error_handler_t::replace));
  }
}

// An empty argument names no file: it is reported like a missing file.
TEST(ChartJsonTextNames, AnEmptyPathExits66)
{
  const ProcessResult result = runCli({"--json", ""});
  EXPECT_EQ(result.status, 66);
  EXPECT_TRUE(result.out.empty());
  EXPECT_NE(result.err.find("is not a file"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace auscult::test
