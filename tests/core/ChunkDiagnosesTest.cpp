#include "doctors/ChunkDoctor.h"

#include "support/Bytes.h"
#include "support/TreatmentChecks.h"

#include <gtest/gtest.h>

#include <optional>

namespace auscult {
namespace {

using test::Bytes;
using test::Patch;
using test::patchesOf;

// A chunk doctor with no readers of its own; its length field is
// little-endian (as in WAVE) or big-endian (as in AIFF).
class TestDoctor : public ChunkDoctor {
public:
  explicit TestDoctor(bool littleEndian) : littleEndian_(littleEndian) {}

protected:
  bool lengthFieldIsLittleEndian() const override { return littleEndian_; }

private:
  bool littleEndian_;
};

// A doctor and its patient, standing at POSITION.
struct Examination {
  Examination(const std::vector<uint8_t>& bytes, uint64_t position, bool littleEndian = false)
      : patient(QORFileReader::fromBytes(bytes)), doctor(littleEndian)
  {
    doctor.setChart(&chart);
    doctor.setPatient(patient.get());
    patient->setPosition(position);
  }

  uint64_t position() const
  {
    uint64_t at = 0;
    patient->getPosition(at);
    return at;
  }

  std::unique_ptr<QORFileReader> patient;
  Chart chart;
  TestDoctor doctor;
};

// A RIFF-like header and one chunk header, so the data starts at 20; DATA
// and whatever follows it make up the rest of the file.
std::vector<uint8_t> fileWithDataAt20(const Bytes& data)
{
  return Bytes()
      .text("RIFF").u32le(0).text("WAVE")  // 0: form header, 12 bytes (not read by the diagnoses)
      .text("test").u32le(0)               // 12: chunk ID and length field
      .bytes(data)                          // 20: data, pad byte and what follows
      .data();
}

// What the length diagnosis should find.
struct Finding {
  uint32_t level;
  std::string suffix;
  LocalizedText treatmentName;
  const char* treatmentKey;
  uint32_t prognosis;
  bool rewrite;
  uint64_t fileLength;
  std::vector<Patch> littleEndianPatches;
  std::vector<Patch> bigEndianPatches;
  uint64_t cutAt = 0;  // a cut offered first, where a chunk header runs past the end
};

// The length field set to VALUE, and the form's size (at 4) to FORM_SIZE,
// so that the copy needs no second step; FILE_LENGTH when the copy grows.
Finding lengthError(uint64_t patchAt, uint32_t value, uint32_t formSize, uint64_t fileLength = 0)
{
  return {ChartEntryLevelError, QORLocalizedString("Doctor_lengthError_descriptionSuffix"),
          localized("Doctor_lengthError_treatment_name"), "Doctor_lengthError_treatment_description",
          TreatmentPrognosisPoor, false, fileLength,
          {{4, Bytes().u32le(formSize).data()}, {patchAt, Bytes().u32le(value).data()}},
          {{4, Bytes().u32be(formSize).data()}, {patchAt, Bytes().u32be(value).data()}}};
}

Finding padError(uint64_t padAt)
{
  const std::vector<Patch> zero = {{padAt, {0x00}}};
  return {ChartEntryLevelWarning, QORLocalizedString("Doctor_padError_descriptionSuffix"),
          localizedFormat("Doctor_padError_treatment_name", "test"), "Doctor_padError_treatment_description",
          TreatmentPrognosisGood, false, 0, zero, zero};
}

Finding chunkError()
{
  return {ChartEntryLevelWarning, QORLocalizedString("Doctor_chunkError_descriptionSuffix"),
          localized("Doctor_chunkError_treatment_name"), "Doctor_chunkError_treatment_description",
          TreatmentPrognosisGood, true, 0, {}, {}};
}

Finding tooSmall(uint64_t minimum)
{
  return {ChartEntryLevelError, QORLocalizedFormat("Doctor_chunkTooSmallError_descriptionSuffix", minimum),
          localized("Doctor_chunkTooSmallError_treatment_name"), "Doctor_chunkTooSmallError_treatment_description",
          TreatmentPrognosisFair, true, 0, {}, {}};
}

Finding tooLarge(uint64_t maximum)
{
  return {ChartEntryLevelError, QORLocalizedFormat("Doctor_chunkTooLargeError_descriptionSuffix", maximum),
          localized("Doctor_chunkTooLargeError_treatment_name"), "Doctor_chunkTooLargeError_treatment_description",
          TreatmentPrognosisFair, true, 0, {}, {}};
}

struct LengthCase {
  const char* what;
  std::vector<uint8_t> file;
  uint64_t position;
  uint64_t length;
  ChunkSizeRange range;
  std::optional<Finding> finding;
  size_t treatmentsAfterTheRow = 0;  // of a finding that follows the chunk's row
};

TEST(ChunkLengthDiagnosis, FindsEachOutcomeWithItsTreatment)
{
  const ChunkSizeRange any = ChunkSizeRange::unlimited();
  const ChunkSizeRange from16 = ChunkSizeRange::atLeast(16);
  const ChunkSizeRange from8to16 = ChunkSizeRange::between(8, 16);
  const LengthCase cases[] = {
      // Even lengths that fit: only the range decides.
      {"empty chunk at the end of the file", fileWithDataAt20(Bytes()), 20, 0, any, std::nullopt},
      {"even, no limits", fileWithDataAt20(Bytes().zeros(4)), 20, 4, any, std::nullopt},
      {"ends exactly at the end of the file", fileWithDataAt20(Bytes().zeros(480)), 20, 480, any, std::nullopt},
      {"below a minimum", fileWithDataAt20(Bytes().zeros(14)), 20, 14, from16, tooSmall(16)},
      {"at a minimum", fileWithDataAt20(Bytes().zeros(16)), 20, 16, from16, std::nullopt},
      {"far above a minimum without maximum", fileWithDataAt20(Bytes().zeros(4000)), 20, 4000, from16, std::nullopt},
      {"both ends inclusive: 8", fileWithDataAt20(Bytes().zeros(8)), 20, 8, from8to16, std::nullopt},
      {"both ends inclusive: 16", fileWithDataAt20(Bytes().zeros(16)), 20, 16, from8to16, std::nullopt},
      {"above a maximum", fileWithDataAt20(Bytes().zeros(18)), 20, 18, from8to16, tooLarge(16)},
      {"below a minimum with a maximum", fileWithDataAt20(Bytes().zeros(6)), 20, 6, from8to16, tooSmall(8)},
      {"a maximum beyond 2^64 never wraps", fileWithDataAt20(Bytes().zeros(16)), 20, 16, {8, ~uint64_t{0}},
       std::nullopt},
      // Odd lengths: the pad byte and what follows it decide; the range is not asked.
      {"odd, zero pad, below the minimum", fileWithDataAt20(Bytes().zeros(3).u8(0).text("LIST")), 20, 3, from16,
       std::nullopt},
      {"odd, zero pad as the last byte of the file", fileWithDataAt20(Bytes().zeros(3).u8(0)), 20, 3, any,
       std::nullopt},
      {"odd, pad 0x41 then a chunk", fileWithDataAt20(Bytes().zeros(3).u8(0x41).text("LIST").u32le(0)), 20, 3, any,
       padError(23)},
      {"odd, pad 0x41 then exactly four bytes", fileWithDataAt20(Bytes().zeros(3).u8(0x41).text("LIST")), 20, 3, any,
       padError(23)},
      {"odd, pad 0x41 then three bytes", fileWithDataAt20(Bytes().zeros(3).u8(0x41).text("LIS")), 20, 3, any,
       chunkError()},
      {"odd, pad 0x41 then no valid code", fileWithDataAt20(Bytes().zeros(3).u8(0x41).u32le(0).zeros(8)), 20, 3, any,
       chunkError()},
      {"odd, non-zero pad as the last byte", fileWithDataAt20(Bytes().zeros(3).u8(0x41)), 20, 3, any, chunkError()},
      // The last chunk without its pad byte is read as usual; a note with
      // no treatment follows the chunk's row (see PadByteTest).
      {"odd, data ends at the end of the file", fileWithDataAt20(Bytes().zeros(3)), 20, 3, any, std::nullopt, 0},
      // Past the end: the length field is set to what the file holds.
      {"1000 bytes in a file of 500", fileWithDataAt20(Bytes().zeros(480)), 20, 1000, any, lengthError(16, 480, 492)},
      {"one byte past the end", fileWithDataAt20(Bytes().zeros(4)), 20, 5, from16, lengthError(16, 4, 16)},
      {"odd past the end is no pad question", fileWithDataAt20(Bytes().zeros(4)), 20, 7, any, lengthError(16, 4, 16)},
      // An odd rest ends the copy with its pad byte, counted by the form.
      {"an odd rest gets its pad byte", fileWithDataAt20(Bytes().zeros(5)), 20, 9, any, lengthError(16, 5, 18, 26)},
      {"length near 2^64 never wraps", fileWithDataAt20(Bytes().zeros(8)), 20, ~uint64_t{0} - 23, any,
       lengthError(16, 8, 20)},
      {"largest length", fileWithDataAt20(Bytes().zeros(8)), 20, ~uint64_t{0}, any, lengthError(16, 8, 20)},
      {"data starting at the end, one byte long", fileWithDataAt20(Bytes()), 20, 1, any, lengthError(16, 0, 12)},
      // A header cut by the end of the file: the copy grows to hold it and
      // the chunk becomes empty.
      {"data position beyond the end", fileWithDataAt20(Bytes()), 24, 0, any,
       [] {
         Finding f = lengthError(20, 0, 16, 24);
         f.cutAt = 16;
         return f;
       }()},
  };
  for (const LengthCase& c : cases) {
    for (const bool littleEndian : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (littleEndian ? ", little-endian" : ", big-endian"));
      Examination exam(c.file, c.position, littleEndian);
      const auto entry = exam.doctor.lengthErrorForChunk("test", c.length, c.range);
      EXPECT_EQ(exam.position(), c.position) << "the reader decodes from the data";
      if (!c.finding) {
        EXPECT_EQ(entry, nullptr);
        EXPECT_EQ(exam.doctor.numberOfTreatments(), c.treatmentsAfterTheRow);
        continue;
      }
      ASSERT_NE(entry, nullptr);
      const Finding& f = *c.finding;
      EXPECT_EQ(entry->level(), f.level);
      EXPECT_TRUE(entry->isIndented());
      EXPECT_EQ(entry->title(), localizedFormat("Doctor_error_title", "test"));
      EXPECT_EQ(entry->description(), localizedFormat("Doctor_error_descriptionPrefix", c.length, f.suffix));
      const size_t count = f.cutAt != 0 ? 2 : 1;
      ASSERT_EQ(entry->treatments().size(), count);
      ASSERT_EQ(exam.doctor.numberOfTreatments(), count);
      if (f.cutAt != 0) {
        const Treatment& cut = *entry->treatments()[0];
        EXPECT_EQ(cut.name().key, "Doctor_lengthError_cutTreatment_name");
        EXPECT_EQ(cut.fileLength(), f.cutAt);
        const Bytes size = littleEndian ? Bytes().u32le(f.cutAt - 8) : Bytes().u32be(f.cutAt - 8);
        EXPECT_EQ(patchesOf(cut), (std::vector<Patch>{{4, size.data()}}));
      }
      const Treatment& treatment = *entry->treatments()[count - 1];
      EXPECT_EQ(&treatment, exam.doctor.treatmentAtIndex(count - 1).get());
      EXPECT_EQ(treatment.name(), f.treatmentName);
      EXPECT_EQ(treatment.description(), localized(f.treatmentKey));
      EXPECT_EQ(treatment.prognosis(), f.prognosis);
      EXPECT_EQ(treatment.rewrite(), f.rewrite);
      EXPECT_EQ(treatment.fileLength(), f.fileLength);
      EXPECT_EQ(patchesOf(treatment), littleEndian ? f.littleEndianPatches : f.bigEndianPatches);
    }
  }
}

TEST(ChunkLengthDiagnosis, TheDescriptionTakesTheLengthAndTheLimit)
{
  // The description takes the length, then the suffix; a suffix with a
  // limit takes the limit.
  Examination exam(fileWithDataAt20(Bytes().zeros(18)), 20);
  const auto entry = exam.doctor.lengthErrorForChunk("test", 18, ChunkSizeRange::between(8, 16));
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->description().text.find("18"), std::string::npos);
  EXPECT_NE(entry->description().text.find("16"), std::string::npos);
  EXPECT_EQ(entry->description().text.find("{}"), std::string::npos);
}

TEST(DuplicateChunkDiagnosis, RenamesTheSecondChunkToFourBlanks)
{
  for (const bool littleEndian : {true, false}) {
    SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
    Examination exam(Bytes().zeros(1200), 1000, littleEndian);
    const auto entry = exam.doctor.entryForDuplicateChunk(fourCharCode("iXML"));
    EXPECT_EQ(exam.position(), 1000u);
    EXPECT_EQ(entry->level(), ChartEntryLevelWarning);
    EXPECT_FALSE(entry->isIndented());
    EXPECT_EQ(entry->title(), localizedFormat("Doctor_duplicateChunk_title", "iXML"));
    EXPECT_EQ(entry->description(), localizedFormat("Doctor_duplicateChunk_description", "iXML"));
    ASSERT_EQ(entry->treatments().size(), 1u);
    ASSERT_EQ(exam.doctor.numberOfTreatments(), 1u);
    const Treatment& treatment = *entry->treatments()[0];
    EXPECT_EQ(&treatment, exam.doctor.treatmentAtIndex(0).get());
    EXPECT_EQ(treatment.name(), localizedFormat("Doctor_duplicateChunk_treatment_name", "iXML"));
    EXPECT_EQ(treatment.description(), localizedFormat("Doctor_duplicateChunk_treatment_description", "iXML"));
    EXPECT_EQ(treatment.prognosis(), TreatmentPrognosisGood);
    EXPECT_FALSE(treatment.rewrite());
    EXPECT_EQ(treatment.fileLength(), 0u);
    EXPECT_EQ(patchesOf(treatment), (std::vector<Patch>{{992, {0x20, 0x20, 0x20, 0x20}}}));
  }
}

TEST(DuplicateChunkDiagnosis, EscapesTheCodeInItsTexts)
{
  Examination exam(Bytes().zeros(40), 20);
  const auto entry = exam.doctor.entryForDuplicateChunk(fourCharCode("a<&b"));
  EXPECT_EQ(entry->title(), localizedFormat("Doctor_duplicateChunk_title", "a&lt;&amp;b"));
  EXPECT_EQ(entry->description(), localizedFormat("Doctor_duplicateChunk_description", "a&lt;&amp;b"));
  EXPECT_EQ(entry->treatments()[0]->name(), localizedFormat("Doctor_duplicateChunk_treatment_name", "a&lt;&amp;b"));
  EXPECT_EQ(entry->treatments()[0]->plainName(), QORLocalizedFormat("Doctor_duplicateChunk_treatment_name", "a<&b"));
  EXPECT_EQ(entry->treatments()[0]->description(),
            localizedFormat("Doctor_duplicateChunk_treatment_description", "a&lt;&amp;b"));
}

// A format whose chunks have an 8-byte big-endian size just ahead of the data
// and no pad byte, and whose duplicates are renamed "free" (as in CAF).
class SixtyFourBitDoctor : public ChunkDoctor {
public:
  std::shared_ptr<ErrorChartEntry> entryForDuplicateChunk(uint32_t code) override
  {
    const uint64_t id = patientPosition() - 12;
    return duplicateChunkEntry(code, "CAFDoctor_duplicateChunk_treatment_name", LocalizedText("Rename to free"),
                               std::make_shared<DataTreatment>(id, Bytes().text("free").data()));
  }

protected:
  const ChunkLayout& chunkLayout() const override { return kCAFLayout; }
  std::shared_ptr<DataTreatment> lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const override
  {
    return std::make_shared<DataTreatment>(dataPosition - 8, Bytes().u64be(dataLength).data());
  }
};

TEST(ChunkDiagnosisHooks, LetAFormatPatchItsOwnHeader)
{
  const std::vector<uint8_t> file = Bytes()
                                        .text("caff").u16be(1).u16be(0)  // 0: file header
                                        .text("iXML").u64be(3)           // 8: chunk ID and 8-byte size
                                        .text("abc")                     // 20: data, no pad byte
                                        .text("data").u64be(0)           // 23: next chunk
                                        .data();
  SixtyFourBitDoctor doctor;
  Chart chart;
  auto patient = QORFileReader::fromBytes(file);
  doctor.setChart(&chart);
  doctor.setPatient(patient.get());

  patient->setPosition(20);
  EXPECT_EQ(doctor.lengthErrorForChunk("iXML", 3, ChunkSizeRange::unlimited()), nullptr)
      << "no pad byte is looked for";
  EXPECT_NE(doctor.lengthErrorForChunk("iXML", 3, ChunkSizeRange::atLeast(4)), nullptr)
      << "an odd length meets the range";

  const auto pastEnd = doctor.lengthErrorForChunk("iXML", 100, ChunkSizeRange::unlimited());
  ASSERT_NE(pastEnd, nullptr);
  EXPECT_EQ(patchesOf(*pastEnd->treatments()[0]), (std::vector<Patch>{{12, Bytes().u64be(15).data()}}));

  const auto duplicate = doctor.entryForDuplicateChunk(fourCharCode("iXML"));
  EXPECT_EQ(duplicate->title(), localizedFormat("Doctor_duplicateChunk_title", "iXML"));
  EXPECT_EQ(duplicate->level(), ChartEntryLevelWarning);
  EXPECT_EQ(duplicate->treatments()[0]->name(), localizedFormat("CAFDoctor_duplicateChunk_treatment_name", "iXML"));
  EXPECT_EQ(patchesOf(*duplicate->treatments()[0]), (std::vector<Patch>{{8, Bytes().text("free").data()}}));
}

}  // namespace
}  // namespace auscult
