// A CAF data chunk of size -1, which says its audio runs to the end of the
// file, followed by chunks all the same: the rebuild writes the audio's real
// size, and the copy is read as its chunks and every frame of its audio.
#include "support/CAFFile.h"
#include "support/CliRun.h"
#include "support/ContainerBytes.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace auscult::test {
namespace {

using nlohmann::json;

constexpr uint64_t kToEndOfFile = ~uint64_t{0};

// COUNT bytes of sound, each telling its place.
ByteList samples(size_t count)
{
  ByteList bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// The IDs of the chunk rows and the title keys of the other rows the doctor appended.
std::vector<std::string> rowsOf(const json& chart)
{
  std::vector<std::string> rows;
  for (const json& entry : chart["entries"])
    rows.push_back(entry["kind"] == "chunk" ? entry["code"].get<std::string>() : entry["titleKey"].get<std::string>());
  return std::vector<std::string>(rows.begin() + 2, rows.end() - 1);  // without heading, identification, summary
}

TEST(CAFChunksAfterAudio, TheRebuildWritesTheAudiosSizeAndKeepsTheChunksAfterIt)
{
  const ByteList info = cafChunk("info", Bytes().u32be(1).text("title").u8(0).text("Take").u8(0));
  const ByteList mark = cafChunk("mark", Bytes().u32be(0).u32be(0));  // time type, no markers
  const ByteList free = cafChunk("free", ByteList(8, 0));
  const struct {
    const char* what;
    Desc desc;
    ByteList audio;
    ByteList after;
    std::vector<std::string> chunksAfter;
    int64_t frames;
  } cases[] = {
      {"16-bit stereo, info after", Desc(), samples(40), info, {"info"}, 10},
      {"16-bit stereo, free, mark and info after", Desc(), samples(400), Bytes().bytes(free).bytes(mark).bytes(info),
       {"free", "mark", "info"}, 100},
      {"24-bit mono, info after", Desc{.bytesPerPacket = 3, .channels = 1, .bits = 24}, samples(21), info, {"info"},
       7},
      {"no frames, info after", Desc(), {}, info, {"info"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const auto source = folder.write(
        "take.caf", CAFFile().chunk("desc", c.desc).chunk("data", kToEndOfFile, cafData(c.audio)).raw(c.after));
    const json chart = diagnose(source);
    std::vector<std::string> rows = {"desc", "data", "CAFDoctor_error_chunksAfterAudio_title"};
    if (c.frames == 0)
      rows.push_back("Doctor_note_noAudioFrames_title");  // the edit count alone
    rows.insert(rows.end(), c.chunksAfter.begin(), c.chunksAfter.end());
    EXPECT_EQ(rowsOf(chart), rows);
    EXPECT_EQ(chart["verdict"], "repairable");
    expectTreatments(chart, {{"CAFDoctor_treatment_chunksAfterAudio_name",
                              "CAFDoctor_treatment_chunksAfterAudio_description", 1, 0, {}, true}});

    const auto copy = folder / "copy.caf";
    const ProcessResult result = repair(source, 1, copy);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const json repaired = expectDiagnosedClean(copy, "CAF");
    rows.erase(rows.begin() + 2);
    EXPECT_EQ(rowsOf(repaired), rows);
    const ByteList copied = TemporaryFolder::read(copy);
    const auto data = findChunk(copied, Container::CAF, "data");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(chunkSize(copied, Container::CAF, *data), 4 + c.audio.size()) << "the edit count and the audio";
    const auto audio = readWithLibsndfile(copy);
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->frames, c.frames);
  }
}

}  // namespace
}  // namespace auscult::test
