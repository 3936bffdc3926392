// AU sound data that is no whole number of frames: a declared size that ends
// inside a frame is a finding whose copy declares the whole frames, and the
// bytes of a partial frame at the end of the file are a note.
#include "support/AUFile.h"
#include "support/CliRun.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace auscult::test {
namespace {

using nlohmann::json;

const char* const kHeader = "AUHeaderChartEntry_verified";
const char* const kPartialFrame = "AUDoctor_error_partialFrame_title";
const char* const kPartialFrameNote = "AUDoctor_note_partialFrame_title";

// COUNT bytes of sound, each telling its place: 1, 2, 3, ...
std::vector<uint8_t> sound(size_t count)
{
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

// 16-bit stereo, a frame of 4 bytes, holding BYTES of sound and declaring DATA_SIZE.
AUFile stereo16(uint32_t dataSize, size_t bytes)
{
  return AUFile().dataSize(dataSize).sound(sound(bytes));
}

// The partial-frame finding's treatment, which sets the data size to SIZE, prognosis good.
ExpectedTreatment partialFrameFix(uint32_t size)
{
  return {"AUDoctor_treatment_partialFrame_name", "AUDoctor_treatment_partialFrame_description", 1, 0,
          {{8, Bytes().u32be(size).data()}}};
}

// The too-big finding's treatment, which sets the data size to SIZE, prognosis good.
ExpectedTreatment tooBigFix(uint32_t size)
{
  return {"AUDoctor_treatment_dataSizeTooBig_name", "AUDoctor_treatment_dataSizeTooBig_description", 1, 0,
          {{8, Bytes().u32be(size).data()}}};
}

// The too-small finding's treatment that sets the data size to SIZE.
ExpectedTreatment extendTo(uint32_t size)
{
  return {"AUDoctor_treatment_dataSizeTooSmall_extend_name", "AUDoctor_treatment_dataSizeTooSmall_extend_description",
          2, 0, {{8, Bytes().u32be(size).data()}}};
}

// A treatment and the frames libsndfile reads in its copy, which diagnoses done.
struct Repair {
  ExpectedTreatment treatment;
  int64_t frames;
};

struct Case {
  const char* what;
  std::vector<uint8_t> file;
  std::vector<std::string> rows;  // the title keys between the identification and the summary
  const char* verdict;
  std::vector<Repair> repairs = {};
};

// The title keys of the doctor's rows.
std::vector<std::string> rowsOf(const json& chart)
{
  std::vector<std::string> rows;
  for (const json& entry : chart["entries"])
    rows.push_back(entry["titleKey"]);
  return std::vector<std::string>(rows.begin() + 2, rows.end() - 1);  // without heading, identification, summary
}

bool dataSizeFlagged(const json& chart)
{
  for (const json& field : chart["entries"][2]["fields"]) {
    if (field["nameKey"] == "AUDoctor_contentItem_dataSize")
      return field["error"];
  }
  return false;
}

TEST(AUPartialFrame, ADataSizeInsideAFrameIsSetToTheWholeFramesAndTheRestIsANote)
{
  // The header row, the finding at it, and the note on the bytes left over.
  const std::vector<std::string> found = {kHeader, kPartialFrame, kPartialFrameNote};
  const std::vector<Case> cases = {
      {"16-bit stereo, 1 byte into a frame", stereo16(9, 9), found, "repairable", {{partialFrameFix(8), 2}}},
      {"16-bit stereo, 3 bytes into a frame", stereo16(11, 11), found, "repairable", {{partialFrameFix(8), 2}}},
      {"24-bit mono, a frame of 3", AUFile().encoding(4).channels(1).dataSize(10).sound(sound(10)), found,
       "repairable", {{partialFrameFix(9), 3}}},
      {"mu-law stereo, a frame of 2", AUFile().encoding(1).dataSize(7).sound(sound(7)), found, "repairable",
       {{partialFrameFix(6), 3}}},
      {"64-bit float stereo, less than its one frame", AUFile().encoding(7).dataSize(8).sound(sound(8)), found,
       "repairable", {{partialFrameFix(0), 0}}},
      {"a partial frame declared and part of one more after it", stereo16(5, 6), found, "repairable",
       {{partialFrameFix(4), 1}}},
      {"the header's notes before the note at the end",
       AUFile().headerSize(28).annotation({'a', 'b', 'c', 0}).dataSize(9).sound(sound(9)),
       {kHeader, kPartialFrame, "AUDoctor_note_headerSizeNotMultipleOf8_title", kPartialFrameNote}, "repairable",
       {{partialFrameFix(8), 2}}},
      // What the copies above look like: only a note.
      {"whole frames, then part of a frame", stereo16(8, 11), {kHeader, kPartialFrameNote}, "done"},
      {"an unspecified size over part of a frame", stereo16(0xFFFFFFFF, 10), {kHeader, kPartialFrameNote}, "done"},
      {"whole frames to the end", stereo16(8, 8), {kHeader}, "done"},
      // ADPCM samples are no whole bytes: any size will do.
      {"G.721 ADPCM", AUFile().encoding(23).dataSize(9).sound(sound(9)), {kHeader}, "done"},
      // A whole frame or more past the declared size: too small, as ever.
      {"a partial frame declared, and a whole frame more after it", stereo16(5, 12),
       {"AUDoctor_error_dataSizeTooSmall_title"}, "repairable",
       {{{"AUDoctor_treatment_dataSizeTooSmall_truncate_name",
          "AUDoctor_treatment_dataSizeTooSmall_truncatePartialFrame_description", 1, 24 + 5,
          {{8, Bytes().u32be(4).data()}}},
         1},
        {extendTo(12), 3}}},
      {"a whole frame and part of one more past the declared size", stereo16(4, 10),
       {"AUDoctor_error_dataSizeTooSmall_title"}, "repairable",
       {{{"AUDoctor_treatment_dataSizeTooSmall_truncate_name",
          "AUDoctor_treatment_dataSizeTooSmall_truncate_description", 1, 24 + 4, {}},
         1},
        {extendTo(8), 2}}},
      // Past the end, the bytes present are what counts: their whole frames.
      {"a data size past the end over part of a frame", stereo16(100, 10), {"AUDoctor_error_dataSizeTooBig_title"},
       "repairable", {{tooBigFix(8), 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const auto source = folder.write("take.au", c.file);
    const json chart = diagnose(source);
    EXPECT_EQ(rowsOf(chart), c.rows);
    EXPECT_EQ(chart["verdict"], c.verdict);
    const bool partialFrame = std::find(c.rows.begin(), c.rows.end(), kPartialFrame) != c.rows.end();
    if (partialFrame) {
      EXPECT_EQ(chart["entries"][3]["level"], 3);
      EXPECT_TRUE(dataSizeFlagged(chart));
    }
    std::vector<ExpectedTreatment> treatments;
    for (const Repair& r : c.repairs)
      treatments.push_back(r.treatment);
    expectTreatments(chart, treatments);

    for (size_t i = 0; i < c.repairs.size(); ++i) {
      SCOPED_TRACE(c.repairs[i].treatment.descriptionKey);
      const auto copy = folder / ("copy " + std::to_string(i + 1) + ".au");
      const ProcessResult result = repair(source, static_cast<int>(i + 1), copy);
      ASSERT_EQ(result.status, 0) << result.out << result.err;
      const json repaired = expectDiagnosedClean(copy, "AU");
      EXPECT_FALSE(dataSizeFlagged(repaired));
      const auto audio = readWithLibsndfile(copy);
      ASSERT_TRUE(audio.has_value());
      EXPECT_EQ(audio->frames, c.repairs[i].frames);
    }
  }
}

}  // namespace
}  // namespace auscult::test
