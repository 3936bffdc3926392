// The names of the treatments on a chart: each says what it does, so none
// keeps the default name, and two that share a name do the same thing.
#include "clinic/Examination.h"
#include "support/AIFFFile.h"
#include "support/AUFile.h"
#include "support/CAFFile.h"
#include "support/ExpectedTreatment.h"
#include "support/RIFFFile.h"
#include "support/TreatmentChecks.h"
#include "support/Wave64File.h"

#include <gtest/gtest.h>

namespace auscult::test {
namespace {

// Audio whose first bytes are no chunk ID, as with most real audio.
ByteList audio(size_t length)
{
  ByteList bytes(length);
  for (size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<uint8_t>(i % 251);
  return bytes;
}

// An odd chunk whose pad byte is not zero, which the walk passes over.
ByteList oddChunkWithBadPad(std::string_view id)
{
  return riffChunk(id, Bytes().text("abc"), uint8_t{'x'});
}

struct ChartCase {
  const char* what;
  ByteList file;
  std::vector<std::string> nameKeys;  // of the treatments the chart proposes, in order
};

TEST(TreatmentNames, NoTreatmentOfAChartKeepsTheDefaultNameOrSharesAnotherOnesName)
{
  const ByteList fmt = fmtPCM(1, 8000, 16);
  const ChartCase cases[] = {
      // The RIFF size, then the audio after the empty data chunk read as a
      // chunk: a size that keeps every byte and a cut, for each.
      {"WAVE, RIFF and data sizes 0",
       RIFFFile().riffSize(0).chunk("fmt ", fmt).raw(riffChunkWithSize("data", 0, audio(100))),
       {"WAVEDoctor_treatment_iffSizeTooSmall_extend_name", "WAVEDoctor_treatment_iffSizeTooSmall_truncate_name",
        "WAVEDoctor_treatment_badChunkName_truncate_name", "WAVEDoctor_treatment_badChunkName_extend_name"}},
      {"WAVE, fmt and RIFF sizes 0",
       RIFFFile().riffSize(0).raw(riffChunkWithSize("fmt ", 0, fmt)).chunk("data", audio(100)),
       {"WAVEDoctor_treatment_iffSizeTooSmall_extend_name", "WAVEDoctor_treatment_iffSizeTooSmall_truncate_name",
        "Doctor_chunkTooSmallError_treatment_name", "Doctor_chunkTooSmallError_reachTreatment_name"}},
      // Two of each, on chunks of their own: their names tell them apart.
      {"WAVE, two bad pad bytes and two duplicates",
       RIFFFile()
           .chunk("fmt ", fmt)
           .raw(oddChunkWithBadPad("abcd"))
           .raw(oddChunkWithBadPad("efgh"))
           .chunk("fmt ", fmt)
           .chunk("iXML", Bytes().text("<x/>"))
           .chunk("iXML", Bytes().text("<y/>"))
           .chunk("data", audio(100)),
       {"Doctor_padError_treatment_name", "Doctor_padError_treatment_name", "Doctor_duplicateChunk_treatment_name",
        "Doctor_duplicateChunk_treatment_name"}},
      {"AIFF, a bad chunk ID after SSND",
       AIFFFile()
           .chunk("COMM", commFields(1, 50, 16))
           .chunk("SSND", ssndFields(audio(100)))
           .raw(Bytes().u32be(0).u32be(4).zeros(4)),
       {"Doctor_badChunkName_rename_name", "AIFFDoctor_treatment_badChunkName_truncate_name",
        "AIFFDoctor_treatment_badChunkName_extend_name"}},
      {"AIFF, FORM size too small and stray bytes",
       AIFFFile()
           .formSize(50)
           .chunk("COMM", commFields(1, 2, 16))
           .chunk("SSND", ssndFields(audio(4)))
           .raw(Bytes().text("JUNK!")),
       {"AIFFDoctor_treatment_iffSizeTooSmall_truncate_name", "AIFFDoctor_treatment_iffSizeTooSmall_extend_name",
        "AIFFDoctor_treatment_lastChunkTooShort_truncate_name", "AIFFDoctor_treatment_lastChunkTooShort_extend_name"}},
      // The data size counts the annotation's 4 bytes too.
      {"AU, data size too big by the annotation", AUFile().headerSize(28).annotation(ByteList(4, 0)).dataSize(12),
       {"AUDoctor_treatment_dataSizeTooBig_name", "AUDoctor_treatment_badHeader_name"}},
      {"Wave64, file and data sizes past the end",
       Wave64File().fileSize(4096).chunk("fmt ", fmt).raw(wave64Chunk(wave64GUID("data"), audio(100), 24 + 400)),
       {"WAV64Doctor_treatment_badFileSize_name", "Doctor_lengthError_treatment_name"}},
      {"CAF, two duplicates",
       CAFFile()
           .chunk("desc", Desc())
           .chunk("desc", Desc())
           .chunk("iXML", Bytes().text("<x/>"))
           .chunk("iXML", Bytes().text("<y/>"))
           .chunk("data", soundData()),
       {"CAFDoctor_duplicateChunk_treatment_name", "CAFDoctor_duplicateChunk_treatment_name"}},
  };
  for (const ChartCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto patient = QORFileReader::fromBytes(c.file);
    // Before the trials, which only withdraw: every treatment the doctor proposes.
    const Examination examination = Examination::of(*patient, doctorClasses());
    const auto& treatments = examination.treatments;
    std::vector<std::string> nameKeys;
    for (const auto& treatment : treatments)
      nameKeys.push_back(treatment->name().key);
    EXPECT_EQ(nameKeys, c.nameKeys);
    for (size_t i = 0; i < treatments.size(); ++i) {
      const Treatment& one = *treatments[i];
      SCOPED_TRACE(one.plainName());
      EXPECT_NE(one.name().key, kDefaultTreatmentName);
      EXPECT_NE(one.plainName(), QORLocalizedString(kDefaultTreatmentName));
      for (size_t j = i + 1; j < treatments.size(); ++j) {
        const Treatment& other = *treatments[j];
        if (one.plainName() != other.plainName())
          continue;
        EXPECT_EQ(patchesOf(one), patchesOf(other)) << "two treatments named alike patch differently";
        EXPECT_EQ(one.fileLength(), other.fileLength()) << "two treatments named alike cut differently";
        EXPECT_EQ(one.rewrite(), other.rewrite());
      }
    }
  }
}

}  // namespace
}  // namespace auscult::test
