// The RF64 doctor (and BW64's) on files built in code: the findings of the
// ds64 and the 32-bit sizes it overrides, the verdict, the audio as the ds64
// sizes it, and the patches that set the ds64's fields true.
#include "clinic/Examination.h"
#include "doctors/DoctorTable.h"
#include "platform/QORFileReader.h"
#include "support/RF64File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace auscult::test {
namespace {

constexpr uint32_t kFrames = 6;  // stereo, 16-bit: 24 bytes of sound
// The ds64's fields in the file: after "RF64", its size, "WAVE", "ds64" and the chunk's size.
constexpr uint64_t kRIFFSizeAt = 20;
constexpr uint64_t kDataSizeAt = 28;
constexpr uint64_t kSampleCountAt = 36;
// A take of kFrames frames: the header, a 32-byte ds64, a 24-byte fmt and 32 bytes of data.
constexpr uint64_t kTakeLength = 100;

ByteList le64(uint64_t value)
{
  return Bytes().u64le(value).data();
}

// A patch some treatment offers: BYTES written at POSITION.
struct Patch {
  uint64_t position;
  ByteList bytes;
};

bool offers(const Examination& examination, const Patch& patch)
{
  for (const auto& treatment : examination.treatments)
    for (const auto& data : treatment->dataTreatments())
      if (data->position() == patch.position && data->data() == patch.bytes)
        return true;
  return false;
}

std::vector<std::string> findingKeys(const Examination& examination)
{
  std::vector<std::string> keys;
  for (const auto& entry : examination.chart)
    if (entry->kind() == "error")
      keys.push_back(entry->title().key);
  return keys;
}

TEST(RF64Doctor, FindsEachDefectOfTheDS64AndPatchesItsFields)
{
  struct Case {
    const char* name;
    ByteList file;
    const char* doctor;
    std::vector<std::string> findings;
    Verdict verdict;
    std::optional<uint64_t> frames = {};  // as the diagnosis reads them
    std::optional<Patch> patch = {};      // one a treatment offers
    bool rebuild = false;                 // a treatment writes the file anew
  };
  const Case cases[] = {
      {"sound RF64", rf64Take().data(steppedSound(kFrames)), "RF64", {}, Verdict::done, kFrames},
      {"sound BW64", rf64Take("BW64").data(steppedSound(kFrames)), "BW64", {}, Verdict::done, kFrames},
      {"BW64 whose dummy sample count is 0", rf64Take("BW64").data(steppedSound(kFrames)).sampleCount(0), "BW64", {}, Verdict::done,
       kFrames},
      {"32-bit sizes holding their true values", rf64Take().data(steppedSound(kFrames), 24).headerSize(kTakeLength - 8), "RF64", {},
       Verdict::done, kFrames},
      {"a table chunk over its 32-bit size", rf64Take().bigChunk("big1", ByteList(10, 1)).data(steppedSound(kFrames)), "RF64", {},
       Verdict::done, kFrames},
      {"no ds64", RF64File().ds64Bytes({}).chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", steppedSound(kFrames)), "RF64",
       {"RF64Doctor_error_noDS64_title"}, Verdict::repairable, std::nullopt, std::nullopt, true},
      {"ds64 too short for its table", rf64Take().tableLength(2).data(steppedSound(kFrames), 24), "RF64",
       {"RF64Doctor_error_shortDS64Table_title"}, Verdict::repairable, std::nullopt, std::nullopt, true},
      {"ds64 riff size off", rf64Take().data(steppedSound(kFrames)).riffSize(5000), "RF64", {"RF64Doctor_error_riffSize_title"},
       Verdict::repairable, kFrames, Patch{kRIFFSizeAt, le64(kTakeLength - 8)}},
      {"ds64 data size past the end", rf64Take().data(steppedSound(kFrames)).dataSize(5000), "RF64",
       {"RF64Doctor_error_dataSizePastEnd_title"}, Verdict::repairable, std::nullopt, Patch{kDataSizeAt, le64(24)}},
      {"ds64 data size short of the audio", rf64Take().data(steppedSound(kFrames)).dataSize(8), "RF64",
       {"RF64Doctor_error_dataSizeShort_title"}, Verdict::repairable, std::nullopt, Patch{kDataSizeAt, le64(24)}},
      {"sample count 0", rf64Take().data(steppedSound(kFrames)).sampleCount(0), "RF64", {"RF64Doctor_error_sampleCount_title"},
       Verdict::repairable, kFrames, Patch{kSampleCountAt, le64(kFrames)}},
      {"a table entry for a chunk not there", rf64Take().tableEntry("big1", 1).data(steppedSound(kFrames)), "RF64",
       {"RF64Doctor_error_tableChunkMissing_title"}, Verdict::flawed, kFrames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QORFileReader> file = QORFileReader::fromBytes(c.file);
    const Examination examination = Examination::of(*file, doctorClasses());
    EXPECT_EQ(examination.doctorName, c.doctor);
    EXPECT_EQ(findingKeys(examination), c.findings);
    EXPECT_EQ(examination.verdict(), c.verdict);
    if (c.frames) {
      EXPECT_EQ(examination.facts.frames, c.frames);
    }
    if (c.patch) {
      EXPECT_TRUE(offers(examination, *c.patch)) << "a patch at " << c.patch->position;
    }
    const bool rebuild = std::any_of(examination.treatments.begin(), examination.treatments.end(),
                                     [](const auto& treatment) { return treatment->rewrite(); });
    EXPECT_EQ(rebuild, c.rebuild);
  }
}

}  // namespace
}  // namespace auscult::test
