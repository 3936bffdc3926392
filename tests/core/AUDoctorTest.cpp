/*
 * Checks how the AU doctor reads a file's header, what it writes in the chart, which treatments it
 * offers and which audio facts it tells. Most tests build a small file with AUFile, change the
 * fields under test and pass it through diagnose, which ties reader, chart and doctor together and
 * keeps all of them for inspection. An Expected or an AUFacts then says what must come out, and
 * expectDiagnosis or expectFacts compares the two. The two tests of sizes beyond 32 bits use a
 * sparse file on disk instead. The last tests look at the finished details pages and at the whole
 * way through the Clinic.
 */
#include "chart/NoteChartEntry.h"
#include "chart/AUHeaderChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "clinic/Clinic.h"
#include "doctors/AUDoctor.h"
#include "support/AUFile.h"
#include "support/Bytes.h"
#include "support/TemporaryFolder.h"
#include "support/TreatmentChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace auscult {
namespace {

using test::AUFile;
using test::Bytes;
using test::ExpectedTreatment;
using test::TemporaryFolder;
using test::expectTreatment;

using ByteList = std::vector<uint8_t>;

// The view's length decides how much is kept. A plain literal ends at its first NUL, so bytes
// after a NUL need an explicit length: string_view("abc\0defg", 8) gives 8 bytes, while the bare
// literal would give 3.
ByteList text(std::string_view characters)
{
  return ByteList(characters.begin(), characters.end());
}

// The one entry a diagnosis appends, and what diagnose answers.
struct Expected {
  // The helpers below fill these fields by position, so a new field belongs at the end, with a
  // default, or every initialiser must change.
  bool completes;
  std::string_view kind;  // "auHeader" or "error"
  const char* titleKey;
  uint32_t level;
  bool indented;
  // Also selects the kind of check: when set, the entry must be an ErrorChartEntry with this
  // description; when null, ROWS is compared instead.
  const char* descriptionKey = nullptr;   // error entries
  // Arguments are separated by '|', as in "16|" followed by a suffix. An empty string leaves the
  // text unchecked.
  std::string descriptionHolds;           // the description's arguments, in order
  std::vector<ExpectedTreatment> treatments = {};
  size_t rows = 0;                        // header entries
  // Notes and fatal findings are both looked up from the second chart entry on, so one expectation
  // can fill only one of the two lists.
  std::vector<std::string> notes = {};    // the title keys of the notes after a header entry
  std::vector<std::string> fatal = {};    // the title keys of the findings no treatment mends, after the first
};

// One row of a table of cases; WHAT goes into the failure trace, since the bytes alone would not
// tell which case broke.
struct DiagnosisCase {
  const char* what;
  ByteList file;
  Expected expected;
};

// The doctor is given plain pointers to the patient and the chart. Members are destroyed in
// reverse order, so with the doctor declared after both it goes first and its pointers hold for
// its whole life.
struct Diagnosis {
  std::unique_ptr<QORFileReader> patient;
  Chart chart;
  std::unique_ptr<AUDoctor> doctor = std::make_unique<AUDoctor>();
  bool completes = false;
};

// The result lives on the heap because the doctor is given the chart's address; returning the
// struct by value could move the chart away from under that pointer.
std::unique_ptr<Diagnosis> diagnose(std::unique_ptr<QORFileReader> patient)
{
  auto diagnosis = std::make_unique<Diagnosis>();
  // The reader must be stored before setPatient takes its plain pointer from the struct, and both
  // setters must run before diagnose, which reads the one and fills the other.
  diagnosis->patient = std::move(patient);
  diagnosis->doctor->setChart(&diagnosis->chart);
  diagnosis->doctor->setPatient(diagnosis->patient.get());
  diagnosis->completes = diagnosis->doctor->diagnose();
  return diagnosis;
}

// Takes the bytes of a file held in memory. An AUFile can be passed directly, since it converts to
// a ByteList.
std::unique_ptr<Diagnosis> diagnose(const ByteList& file)
{
  return diagnose(QORFileReader::fromBytes(file));
}

// WHICH completes the key of a localized sentence, "tooSmall" or "tooBig" in this file. Looking it
// up here keeps the tests free of the wording itself.
std::string suffix(const char* which)
{
  return QORLocalizedString(std::string("AUDoctor_error_badHeader_description_suffix_") + which);
}

const char* const kHeader = "AUHeaderChartEntry_verified";
const char* const kBadHeader = "AUDoctor_error_badHeader_title";
const char* const kBadHeaderDescription = "AUDoctor_error_badHeader_description_prefix";

ExpectedTreatment resetHeaderSize()
{
  // Overwrites the four bytes at offset 4, the header size field, with 24 (0x18) in big-endian
  // order. The 0 before the patch stands where a truncating treatment has its new file length.
  return {"AUDoctor_treatment_badHeader_name", "AUDoctor_treatment_badHeader_description", TreatmentPrognosisFair, 0,
          {{4, {0x00, 0x00, 0x00, 0x18}}}};
}

// A data offset outside the file's header range; resetting it to 24 is
// offered only where the declared data then ends exactly at the end of the file.
Expected badHeader(uint32_t headerSize, const char* which, bool resetOffered = false)
{
  // The description must name the declared size first and the reason after it. The chart entry is
  // an error, and the diagnosis does not complete.
  Expected expected = {false, "error", kBadHeader, ChartEntryLevelError, true, kBadHeaderDescription,
                       std::to_string(headerSize) + "|" + suffix(which)};
  // With the default 8 data bytes the file is 32 bytes long, so a header size of 16 gets the offer
  // because 24 + 8 = 32. With a data size of 4 the sum is 28, and no treatment is expected.
  if (resetOffered)
    expected.treatments = {resetHeaderSize()};
  return expected;
}

const char* const kNoNulNote = "AUDoctor_note_annotationNotTerminated_title";
const char* const kNotMultipleOf8Note = "AUDoctor_note_headerSizeNotMultipleOf8_title";
const char* const kLowRateNote = "AUDoctor_note_lowSampleRate_title";

// Notes leave the diagnosis complete and the header entry at the normal level; they only add
// entries after it.
Expected headerEntryWithNotes(size_t rows, std::vector<std::string> notes)
{
  return {true, "auHeader", kHeader, ChartEntryLevelNormal, true, nullptr, "", {}, rows, std::move(notes)};
}

// The number must appear in decimal and unsigned, so 0xFFFFFFFF is looked for as 4294967295. No
// treatment is expected, as the list stays empty.
Expected badEncoding(uint32_t encoding)
{
  return {false, "error", "AUDoctor_error_badEncoding_title", ChartEntryLevelError, true,
          "AUDoctor_error_badEncoding_description", std::to_string(encoding)};
}

const char* const kBadEncoding = "AUDoctor_error_badEncoding_title";
const char* const kBadChannels = "AUDoctor_error_badChannels_title";

// Works on its own copy of EXPECTED, so it can wrap the result of any helper above, such as
// badHeader, or an Expected written out in place.
Expected withFatal(Expected expected, std::vector<std::string> fatal)
{
  expected.fatal = std::move(fatal);
  return expected;
}

// A header without annotation has 6 rows, one for each fixed field including the magic number; an
// annotation adds a seventh.
Expected headerEntry(size_t rows, uint32_t level = ChartEntryLevelNormal)
{
  return {true, "auHeader", kHeader, level, true, nullptr, "", {}, rows};
}

// Checks that every argument in HOLDS (separated by '|') appears in TEXT, in order.
void expectArgumentsInOrder(const std::string& text, const std::string& holds)
{
  size_t at = 0;
  size_t start = 0;
  // The bound is inclusive so that the last argument, which no '|' follows, is handled like the
  // others. There END is the size of HOLDS, START becomes one more than that, and the loop ends.
  // For "16|x" the arguments are "16" at 0 to 2 and "x" at 3 to 4.
  while (start <= holds.size()) {
    const size_t end = std::min(holds.find('|', start), holds.size());
    const std::string argument = holds.substr(start, end - start);
    const size_t found = text.find(argument, at);
    // A failed ASSERT leaves only this function; the caller carries on with its remaining checks.
    ASSERT_NE(found, std::string::npos) << "'" << argument << "' in: " << text;
    // The next search starts after this match, which enforces the order and keeps one piece of
    // text from serving two arguments.
    at = found + argument.size();
    start = end + 1;
  }
}

// Compares the first chart entry in full and the later ones by kind and title. The later ones are
// either fatal findings or notes.
void expectDiagnosis(const Diagnosis& diagnosis, const Expected& expected)
{
  EXPECT_EQ(diagnosis.completes, expected.completes);
  // This must be an ASSERT: the loops below index the chart by the expected counts, and front()
  // needs at least one entry.
  ASSERT_EQ(diagnosis.chart.size(), 1u + expected.fatal.size() + expected.notes.size());
  for (size_t i = 0; i < expected.fatal.size(); ++i) {
    EXPECT_EQ(diagnosis.chart[1 + i]->kind(), "error");
    EXPECT_EQ(diagnosis.chart[1 + i]->level(), ChartEntryLevelError);
    EXPECT_EQ(diagnosis.chart[1 + i]->title().key, expected.fatal[i]);
  }
  for (size_t i = 0; i < expected.notes.size(); ++i) {
    EXPECT_EQ(diagnosis.chart[1 + i]->kind(), "note");
    EXPECT_EQ(diagnosis.chart[1 + i]->title().key, expected.notes[i]);
  }
  const ChartEntry& entry = *diagnosis.chart.front();
  EXPECT_EQ(entry.kind(), expected.kind);
  EXPECT_EQ(entry.title().key, expected.titleKey);
  EXPECT_EQ(entry.level(), expected.level);
  EXPECT_EQ(entry.isIndented(), expected.indented);
  EXPECT_TRUE(entry.hasDetails());

  // Null when the entry is of another class, as a header entry is. That is no failure by itself;
  // only an expected description makes it one.
  const auto* error = dynamic_cast<const ErrorChartEntry*>(&entry);
  if (expected.descriptionKey != nullptr) {
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->description().key, expected.descriptionKey);
    if (!expected.descriptionHolds.empty())
      expectArgumentsInOrder(error->description().text, expected.descriptionHolds);
  } else {
    EXPECT_EQ(entry.contents().size(), expected.rows);
  }

  // Every treatment is both the doctor's and the entry's, in the same order.
  const auto& treatments = diagnosis.doctor->treatments();
  // Equal sizes are asserted first, because the loop below uses one index for both lists.
  ASSERT_EQ(treatments.size(), expected.treatments.size());
  // Only error entries carry treatments of their own to compare. For a header entry the doctor's
  // list alone is checked.
  if (error != nullptr) {
    EXPECT_EQ(error->treatments(), treatments);
  }
  for (size_t i = 0; i < treatments.size(); ++i) {
    SCOPED_TRACE("treatment " + std::to_string(i + 1));
    expectTreatment(*treatments[i], expected.treatments[i]);
  }
}

// Four bytes decide: ".snd" and its reverse "dns." are both recognised, whether or not a header
// follows. A file one byte short, another format's magic number and an empty file are refused.
TEST(AUDoctor, RecognisesOnlyTheBigEndianMagicNumber)
{
  const struct {
    ByteList file;
    bool recognised;
  } cases[] = {
      {text(".snd"), true},
      {AUFile(), true},
      {text("dns."), true},  // an AU file written little-endian
      {text(".sn"), false},
      {text("RIFF"), false},
      {{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.file));
    auto patient = QORFileReader::fromBytes(c.file);
    // Moves the reader to the end first, so recognition passes only if it does not depend on where
    // an earlier reader stopped.
    patient->setPosition(c.file.size());
    EXPECT_EQ(AUDoctor::canDiagnosePatient(*patient), c.recognised);
  }
  EXPECT_EQ(AUDoctor().name(), "AU");
}

TEST(AUDoctor, ReportsTheFirstProblemOfTheHeader)
{
  // The explicit length keeps the text after the NUL: the annotation counts as terminated although
  // its NUL is in the middle and not at its end.
  const ByteList nulInAnnotation = text(std::string_view("abc\0defg", 8));
  const ByteList noNul = text("abcdefgh");
  // The cases vary a default file of 24 header bytes and 8 bytes of 16-bit stereo sound, so one
  // frame is 4 bytes. A data size of 9 is thus one too many and is mended to 8. A data size of 4
  // leaves 4 bytes over: the file can be cut to 4 + 24 = 28 bytes, or the field raised to 8.
  // Annotation lengths match the header size given, as in 24 + 15 = 39.
  const DiagnosisCase cases[] = {
      {"a clean header without annotation", AUFile(), headerEntry(6)},
      {"an 8-byte annotation holding a NUL", AUFile().headerSize(32).annotation(nulInAnnotation),
       headerEntry(7)},
      // Writers fill the annotation with text to its end, and end the header
      // where their text ends: notes, never defects.
      {"an 8-byte annotation without NUL", AUFile().headerSize(32).annotation(noNul),
       headerEntryWithNotes(7, {kNoNulNote})},
      {"a 28-byte header, 24 plus a 4-byte annotation",
       AUFile().headerSize(28).annotation(text(std::string_view("abc\0", 4))),
       headerEntryWithNotes(7, {kNotMultipleOf8Note})},
      {"a 39-byte header without NUL", AUFile().headerSize(39).annotation(text("../tmp/temp.snd")),
       headerEntryWithNotes(7, {kNotMultipleOf8Note, kNoNulNote})},
      {"a header size below 24", AUFile().headerSize(16), badHeader(16, "tooSmall", true)},
      // The 8 data bytes end exactly at the end of the file after 24 bytes.
      {"a header size below 24 whose data does not end the file after 24", AUFile().headerSize(16).dataSize(4),
       {false, "error", kBadHeader, ChartEntryLevelError, true, kBadHeaderDescription, "16"}},
      {"a header size of 0", AUFile().headerSize(0), badHeader(0, "tooSmall", true)},
      {"a header size beyond the file", AUFile().headerSize(4096), badHeader(4096, "tooBig", true)},
      {"a header size beyond the file and not a multiple of 8", AUFile().headerSize(4097),
       badHeader(4097, "tooBig", true)},
      {"the largest header size", AUFile().headerSize(0xFFFFFFFF), badHeader(0xFFFFFFFF, "tooBig", true)},
      {"a header size equal to the file length", AUFile().headerSize(32).dataSize(0).soundBytes(8),
       headerEntry(7)},
      {"a file too short for the header size field", text(".snd\0\0"), badHeader(0, "tooSmall")},
      {"an unspecified data size", AUFile().dataSize(0xFFFFFFFF).soundBytes(100), headerEntry(6)},
      {"an unspecified data size and no sound data", AUFile().dataSize(0xFFFFFFFF).soundBytes(0),
       headerEntry(6)},
      {"a data size one byte too big", AUFile().dataSize(9),
       {false, "error", "AUDoctor_error_dataSizeTooBig_title", ChartEntryLevelError, false,
        "AUDoctor_error_dataSizeTooBig_description", "9",
        {{"AUDoctor_treatment_dataSizeTooBig_name", "AUDoctor_treatment_dataSizeTooBig_description",
          TreatmentPrognosisGood, 0, {{8, {0x00, 0x00, 0x00, 0x08}}}}}}},
      {"a data size one frame too small", AUFile().dataSize(4),
       {false, "error", "AUDoctor_error_dataSizeTooSmall_title", ChartEntryLevelWarning, false,
        "AUDoctor_error_dataSizeTooSmall_description", "4",
        {{"AUDoctor_treatment_dataSizeTooSmall_truncate_name",
          "AUDoctor_treatment_dataSizeTooSmall_truncate_description", TreatmentPrognosisGood, 4 + 24, {}},
         {"AUDoctor_treatment_dataSizeTooSmall_extend_name", "AUDoctor_treatment_dataSizeTooSmall_extend_description",
          TreatmentPrognosisFair, 0, {{8, {0x00, 0x00, 0x00, 0x08}}}}}}},
      {"a data size of 0 with sound data after an annotation",
       AUFile().headerSize(32).dataSize(0).annotation(nulInAnnotation).soundBytes(0x0104),
       {false, "error", "AUDoctor_error_dataSizeTooSmall_title", ChartEntryLevelWarning, false,
        "AUDoctor_error_dataSizeTooSmall_description", "0",
        {{"AUDoctor_treatment_dataSizeTooSmall_truncate_name",
          "AUDoctor_treatment_dataSizeTooSmall_truncate_description", TreatmentPrognosisGood, 32, {}},
         {"AUDoctor_treatment_dataSizeTooSmall_extend_name", "AUDoctor_treatment_dataSizeTooSmall_extend_description",
          TreatmentPrognosisFair, 0, {{8, {0x00, 0x00, 0x01, 0x04}}}}}}},
      {"encoding 0", AUFile().encoding(0), badEncoding(0)},
      {"encoding 28, past the last supported one", AUFile().encoding(28), badEncoding(28)},
      {"encoding 35, bit 3 of the mask again", AUFile().encoding(35), badEncoding(35)},
      {"encoding 0xFFFFFFFF", AUFile().encoding(0xFFFFFFFF), badEncoding(0xFFFFFFFF)},
      {"no channels", AUFile().channels(0),
       {false, "error", "AUDoctor_error_badChannels_title", ChartEntryLevelError, true,
        "AUDoctor_error_badChannels_description", ""}},
      {"a sample rate of 8000", AUFile().sampleRate(8000), headerEntry(6)},
      // The order of the checks: each case breaks its own field and every
      // later one. What no treatment mends (the encoding, the channels) is
      // named after a finding on the sizes too: it is why the file cannot
      // be repaired.
      {"header size before data size",
       AUFile().headerSize(16).dataSize(1).encoding(99).channels(0).annotation(noNul),
       withFatal(badHeader(16, "tooSmall"), {kBadEncoding, kBadChannels})},
      {"data size before encoding",
       AUFile().headerSize(32).dataSize(1).encoding(99).channels(0).annotation(noNul),
       withFatal({false, "error", "AUDoctor_error_dataSizeTooSmall_title", ChartEntryLevelWarning, false,
                  "AUDoctor_error_dataSizeTooSmall_description", "1",
                  {{"AUDoctor_treatment_dataSizeTooSmall_truncate_name",
                    "AUDoctor_treatment_dataSizeTooSmall_truncate_description", TreatmentPrognosisGood, 33, {}},
                   {"AUDoctor_treatment_dataSizeTooSmall_extend_name",
                    "AUDoctor_treatment_dataSizeTooSmall_extend_description", TreatmentPrognosisFair, 0,
                    {{8, {0x00, 0x00, 0x00, 0x08}}}}}},
                 {kBadEncoding, kBadChannels})},
      {"a data size too big, and no channels",
       AUFile().dataSize(9).channels(0),
       withFatal({false, "error", "AUDoctor_error_dataSizeTooBig_title", ChartEntryLevelError, false,
                  "AUDoctor_error_dataSizeTooBig_description", "9",
                  {{"AUDoctor_treatment_dataSizeTooBig_name", "AUDoctor_treatment_dataSizeTooBig_description",
                    TreatmentPrognosisGood, 0, {{8, {0x00, 0x00, 0x00, 0x08}}}}}},
                 {kBadChannels})},
      // A field the file does not hold is not judged.
      {"a header size beyond a file that ends before the channels", Bytes().text(".snd").u32be(64).u32be(0).u32be(3).data(),
       badHeader(64, "tooBig")},
      {"encoding before channels", AUFile().headerSize(32).encoding(99).channels(0).annotation(noNul),
       badEncoding(99)},
      {"channels before the annotation", AUFile().headerSize(32).channels(0).annotation(noNul),
       {false, "error", "AUDoctor_error_badChannels_title", ChartEntryLevelError, true,
        "AUDoctor_error_badChannels_description", ""}},
      {"notes in the header's order", AUFile().headerSize(36).sampleRate(7999).annotation(text("abcdefghijkl")),
       headerEntryWithNotes(7, {kNotMultipleOf8Note, kNoNulNote, kLowRateNote})},
  };
  for (const DiagnosisCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed ASSERT inside expectDiagnosis ends that call only, so the remaining cases of the
    // table still run.
    expectDiagnosis(*diagnose(c.file), c.expected);
  }
}

TEST(AUDoctor, TheEncodingRowNamesTheEncoding)
{
  const struct {
    uint32_t encoding;
    const char* value;
  } cases[] = {{3, "3 (16-bit linear PCM)"}, {4, "4 (24-bit linear PCM)"}, {27, "27 (8-bit A-law)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    const auto diagnosis = diagnose(AUFile().encoding(c.encoding));
    const auto& rows = diagnosis->chart.front()->contents();
    // Finds the row by its name's key and not by its position, so the order of the rows is left to
    // HeaderEntryShowsTheFields.
    const auto row = std::find_if(rows.begin(), rows.end(), [](const ChartEntryContent& content) {
      return content.name().key == "AUDoctor_contentItem_encoding";
    });
    // Must come before the row is read, since the end iterator may not be dereferenced.
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->valueString(), c.value);
  }
}

TEST(AUDoctor, AcceptsEverySupportedEncoding)
{
  // 48 bytes: whole stereo frames of every sample size, from 1 to 8 bytes.
  for (const uint32_t encoding : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 23u, 25u, 27u}) {
    SCOPED_TRACE(encoding);
    // Stereo frames of 1 to 8 byte samples take 2 to 16 bytes, and 48 is a multiple of 2, 4, 6, 8
    // and 16. No case can therefore fail over a partial frame, and the plain six-row header entry
    // is expected for each encoding.
    expectDiagnosis(*diagnose(AUFile().encoding(encoding).dataSize(48).soundBytes(48)), headerEntry(6));
  }
}

TEST(AUDoctor, HeaderEntryShowsTheFields)
{
  // 22 characters and two NULs make 24 bytes, which with the fixed header give the declared size
  // of 48. The size is a multiple of 8 and the text is terminated, so neither of those notes joins
  // the one on the rate.
  const ByteList annotation = text(std::string_view("Hello, world: the take\0\0", 24));
  const auto diagnosis = diagnose(AUFile()
                                      .headerSize(48)
                                      .dataSize(0x10)
                                      .encoding(6)
                                      .sampleRate(7999)
                                      .channels(1)
                                      .annotation(annotation)
                                      .soundBytes(0x10));
  ASSERT_EQ(diagnosis->chart.size(), 2u);  // the header, then the low rate's note
  // Casting to a reference throws if the entry is of another class, which fails the test before
  // the wrong object is read.
  const auto& entry = dynamic_cast<const AUHeaderChartEntry&>(*diagnosis->chart.front());
  EXPECT_EQ(entry.length(), 48u);
  EXPECT_EQ(entry.describedLength(), 48u);
  EXPECT_EQ(entry.describedCode(), std::nullopt);

  // The bytes are the field as stored, in hex and grouped by two, and the value is what they mean:
  // 0000 1F3F is 7999. The annotation has bytes but an empty value.
  const struct {
    const char* nameKey;
    const char* bytes;
    const char* value;
    bool error;
  } rows[] = {
      {"AUDoctor_contentItem_magicNumber", "2E73 6E64", ".snd", false},
      {"AUDoctor_contentItem_headerSize", "0000 0030", "48", false},
      {"AUDoctor_contentItem_dataSize", "0000 0010", "16", false},
      {"AUDoctor_contentItem_encoding", "0000 0006", "6 (32-bit float)", false},
      {"AUDoctor_contentItem_sampleRate", "0000 1F3F", "7999", false},
      {"AUDoctor_contentItem_channels", "0000 0001", "1", false},
      // The first 18 annotation bytes, of which 16 are shown.
      {"AUDoctor_contentItem_annotation", "4865 6C6C 6F2C 2077 6F72 6C64 3A20 7468...", "", false},
  };
  ASSERT_EQ(entry.contents().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].nameKey);
    const ChartEntryContent& content = entry.contents()[i];
    EXPECT_EQ(content.name().key, rows[i].nameKey);
    EXPECT_EQ(content.bytesString(), rows[i].bytes);
    EXPECT_EQ(content.valueString(), rows[i].value);
    EXPECT_EQ(content.error(), rows[i].error);
  }
  // The low rate stays out of the entry's own errors; it appears only as the separate note.
  EXPECT_TRUE(entry.errors().empty());
}

// Writers store the rate they were given, and programs play it: a rate below
// 8000 Hz is a note after the header, never a defect.
TEST(AUDoctor, ALowSampleRateIsANote)
{
  // 7999 is the highest rate that earns the note and 0 the lowest that can be stored; not even 0
  // stops the diagnosis from completing.
  for (const uint32_t rate : {7999u, 4000u, 0u}) {
    SCOPED_TRACE(rate);
    const auto diagnosis = diagnose(AUFile().sampleRate(rate));
    EXPECT_TRUE(diagnosis->completes);
    ASSERT_EQ(diagnosis->chart.size(), 2u);
    EXPECT_EQ(diagnosis->chart[0]->level(), ChartEntryLevelNormal);
    EXPECT_TRUE(diagnosis->chart[0]->errors().empty());
    const auto& note = dynamic_cast<const NoteChartEntry&>(*diagnosis->chart[1]);
    EXPECT_EQ(note.kind(), "note");
    EXPECT_EQ(note.title().key, "AUDoctor_note_lowSampleRate_title");
    EXPECT_EQ(note.description().key, "AUDoctor_note_lowSampleRate_description");
    EXPECT_EQ(note.level(), ChartEntryLevelNormal);
  }
  // The limit itself is still accepted without a note, so the header entry stands alone.
  EXPECT_EQ(diagnose(AUFile().sampleRate(8000))->chart.size(), 1u);
}

TEST(AUDoctor, ShortAnnotationShowsAllItsBytes)
{
  // Eight bytes fit within the 16 that a row shows, so the hex must come without the "..." of a
  // longer annotation. Being NUL, they also count as terminated.
  const auto diagnosis = diagnose(AUFile().headerSize(32).annotation(text(std::string_view("\0\0\0\0\0\0\0\0", 8))));
  ASSERT_EQ(diagnosis->chart.size(), 1u);
  const auto& contents = diagnosis->chart.front()->contents();
  ASSERT_EQ(contents.size(), 7u);
  EXPECT_EQ(contents.back().bytesString(), "0000 0000 0000 0000");
  EXPECT_TRUE(diagnosis->chart.front()->errors().empty());
}

TEST(AUDoctor, FindsTheNulOfALongAnnotation)
{
  // Longer than one read block, with the only NUL in its last byte or nowhere.
  const uint32_t headerSize = 24 + 3 * 65536 + 8;
  // The length is 196616 bytes, and the header size of 196640 is a multiple of 8, so the missing
  // NUL is the only thing that can bring a note.
  ByteList annotation(headerSize - 24, 'a');
  // With the NUL in the very last byte, a search that stopped after the first block, or one byte
  // early, would wrongly report the annotation as unterminated.
  annotation.back() = 0;
  expectDiagnosis(*diagnose(AUFile().headerSize(headerSize).annotation(annotation)), headerEntry(7));

  annotation.back() = 'a';
  expectDiagnosis(*diagnose(AUFile().headerSize(headerSize).annotation(annotation)),
                  headerEntryWithNotes(7, {kNoNulNote}));
}

TEST(AUDoctor, DataSizeBeyondFourGigabytesIsNeverCutToItsLowBits)
{
  // A sparse file: 2^32 + 8 bytes of sound data after a 24-byte header
  // declaring 100. The size field cannot hold the real size, so the extend
  // treatment declares it unspecified instead of writing its low 32 bits (8).
  TemporaryFolder folder;
  // Only the 24 header bytes are written; the sound comes from growing the file below, which adds
  // zeros without storing 4 GB where the file system supports sparse files.
  const auto path = folder.write("large.au", AUFile().dataSize(100).soundBytes(0));
  std::error_code error;
  // The overload with an error code reports a failure instead of throwing, so a disk that refuses
  // the size skips the test and does not fail it.
  std::filesystem::resize_file(path, 24 + (uint64_t{1} << 32) + 8, error);
  if (error)
    GTEST_SKIP() << "no room for a sparse file: " << error.message();
  const auto diagnosis = diagnose(QORFileReader::open(path));
  // Truncating keeps the declared 100 bytes, so the new length is 24 + 100 = 124.
  expectDiagnosis(*diagnosis,
                  {false, "error", "AUDoctor_error_dataSizeTooSmall_title", ChartEntryLevelWarning, false,
                   "AUDoctor_error_dataSizeTooSmall_description", "100",
                   {{"AUDoctor_treatment_dataSizeTooSmall_truncate_name",
                     "AUDoctor_treatment_dataSizeTooSmall_truncate_description", TreatmentPrognosisGood, 124, {}},
                    {"AUDoctor_treatment_dataSizeTooSmall_extend_name",
                     "AUDoctor_treatment_dataSizeTooSmall_extend_description", TreatmentPrognosisFair, 0,
                     {{8, {0xFF, 0xFF, 0xFF, 0xFF}}}}}});
}

// The facts of a header with the given fields; the rest are left out.
struct AUFacts {
  // The table rows fill these by position. A field left out or given as {} means the doctor must
  // not tell it, which is not the same as telling 0.
  std::optional<uint32_t> encoding;
  std::optional<double> sampleRate;
  std::optional<uint32_t> channels;
  std::optional<uint32_t> bitsPerSample;
  std::optional<uint64_t> blockAlignment;
  std::optional<uint64_t> audioOffset;
  // Counts whole frames only where the frame size is known: 7 bytes of 4-byte frames give 4.
  // Without a frame size the bytes are told as they are.
  std::optional<uint64_t> audioLength;
  std::optional<uint64_t> frames;
};

void expectFacts(const AudioFacts& actual, const AUFacts& expected)
{
  // The container is expected in every case, even for a file that holds nothing but the magic
  // number.
  EXPECT_EQ(actual.container, FileContainer::AU);
  EXPECT_EQ(actual.encoding, expected.encoding);
  EXPECT_EQ(actual.sampleRate, expected.sampleRate);
  EXPECT_EQ(actual.channels, expected.channels);
  EXPECT_EQ(actual.bitsPerSample, expected.bitsPerSample);
  EXPECT_EQ(actual.blockAlignment, expected.blockAlignment);
  EXPECT_EQ(actual.audioOffset, expected.audioOffset);
  EXPECT_EQ(actual.audioLength, expected.audioLength);
  EXPECT_EQ(actual.frames, expected.frames);
}

// Cuts a copy of the file to its first LENGTH bytes, which gives files that end inside the header.
// A LENGTH beyond the end would add zeros instead.
ByteList cutTo(ByteList file, size_t length)
{
  file.resize(length);
  return file;
}

TEST(AUDoctor, TellsTheAudioFactsOfTheHeaderWhateverItFinds)
{
  const ByteList nul = text(std::string_view("abc\0defg", 8));
  // Each fact depends only on what it needs. A header size beyond the file loses the offset,
  // length and frames but keeps the format. Channels of 0 lose the frame size, and with it the
  // frame count. A file cut at 10 bytes still holds its header size of 8, and so tells that
  // offset, but no length.
  const struct {
    const char* what;
    ByteList file;
    AUFacts expected;
  } cases[] = {
      {"16-bit stereo, 8 bytes of sound", AUFile(), {3, 44100, 2, 16, 4, 24, 8, 2}},
      {"the sound after an annotation", AUFile().headerSize(32).annotation(nul).soundBytes(12).dataSize(12),
       {3, 44100, 2, 16, 4, 32, 12, 3}},
      {"an unspecified data size: to the end of the file", AUFile().dataSize(0xFFFFFFFF).soundBytes(12),
       {3, 44100, 2, 16, 4, 24, 12, 3}},
      {"a data size too big: clamped to the file", AUFile().dataSize(100), {3, 44100, 2, 16, 4, 24, 8, 2}},
      {"a data size too small: as it says", AUFile().dataSize(4), {3, 44100, 2, 16, 4, 24, 4, 1}},
      {"a partial frame is no audio", AUFile().dataSize(7), {3, 44100, 2, 16, 4, 24, 4, 1}},
      {"nor is one past an unspecified size", AUFile().dataSize(0xFFFFFFFF).soundBytes(10),
       {3, 44100, 2, 16, 4, 24, 8, 2}},
      {"8-bit mu-law mono", AUFile().encoding(1).channels(1), {1, 44100, 1, 8, 1, 24, 8, 8}},
      {"8-bit linear", AUFile().encoding(2), {2, 44100, 2, 8, 2, 24, 8, 4}},
      {"24-bit linear, though a finding", AUFile().encoding(4).dataSize(12).soundBytes(12),
       {4, 44100, 2, 24, 6, 24, 12, 2}},
      {"32-bit linear", AUFile().encoding(5), {5, 44100, 2, 32, 8, 24, 8, 1}},
      {"32-bit float", AUFile().encoding(6).channels(1), {6, 44100, 1, 32, 4, 24, 8, 2}},
      {"64-bit float", AUFile().encoding(7).channels(1), {7, 44100, 1, 64, 8, 24, 8, 1}},
      {"8-bit A-law", AUFile().encoding(27).channels(1), {27, 44100, 1, 8, 1, 24, 8, 8}},
      {"ADPCM: no sample size", AUFile().encoding(23), {23, 44100, 2, {}, {}, 24, 8, {}}},
      {"an unknown encoding", AUFile().encoding(200), {200, 44100, 2, {}, {}, 24, 8, {}}},
      {"no channels: no frame size", AUFile().channels(0), {3, 44100, 0, 16, {}, 24, 8, {}}},
      {"a low sample rate", AUFile().sampleRate(7999), {3, 7999, 2, 16, 4, 24, 8, 2}},
      {"a header size beyond the file: no audio", AUFile().headerSize(4096), {3, 44100, 2, 16, 4, {}, {}, {}}},
      {"an unterminated annotation", AUFile().headerSize(32).annotation(text("abcdefgh")),
       {3, 44100, 2, 16, 4, 32, 8, 2}},
      {"a file cut after the encoding", cutTo(AUFile().headerSize(16).dataSize(0), 16),
       {3, {}, {}, 16, {}, 16, 0, {}}},
      {"a file cut inside the data size", cutTo(AUFile().headerSize(8), 10), {{}, {}, {}, {}, {}, 8, {}, {}}},
      {"a file of the magic number alone", text(".snd"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary diagnosis lives to the end of this statement, so the facts are compared while
    // their doctor still exists.
    expectFacts(diagnose(c.file)->doctor->audioFacts(), c.expected);
  }
}

// The most audio a reading of the file supports, which the trials measure
// copies against: a data size of whole frames as it says, one that ends
// inside a frame up to that frame's end where the file holds it, and from
// 24 where the declared data ends the file after the fixed header.
TEST(AUDoctor, TellsTheMostAudioTheFileHolds)
{
  const ByteList annotation = text(std::string_view("abc\0", 4));
  // In the case of 28 against 24 the file is 24 + 4 + 8 = 36 bytes long; 24 + 12 reaches that end
  // exactly, so the audio is held from 24. A data size of 7 is completed to 8 because the file
  // holds the whole second frame. With 5 bytes of sound and a data size of 5 the second frame is
  // not there, and 4 remain.
  const struct {
    const char* what;
    ByteList file;
    std::optional<uint64_t> offset;
    std::optional<uint64_t> length;
  } cases[] = {
      {"a clean file", AUFile(), 24, 8},
      {"a data size one byte short", AUFile().soundBytes(12).dataSize(11), 24, 12},
      {"a data size of a frame, 5 bytes after the header", AUFile().soundBytes(5).dataSize(4), 24, 4},
      {"a data size of a frame, 9 bytes after the header", AUFile().soundBytes(9).dataSize(4), 24, 4},
      {"a data size of a frame and a byte, 5 bytes after the header", AUFile().soundBytes(5).dataSize(5), 24, 4},
      {"a data size one byte short, stray bytes after the frame", AUFile().soundBytes(14).dataSize(7), 24, 8},
      {"a data size too big", AUFile().dataSize(100), 24, 8},
      {"an unspecified data size", AUFile().dataSize(0xFFFFFFFF).soundBytes(12), 24, 12},
      {"a header of 28 bytes, as the data size agrees", AUFile().headerSize(28).annotation(annotation), 28, 8},
      {"a header size of 28 where 24 and the data size end the file",
       AUFile().headerSize(28).annotation(annotation).soundBytes(8).dataSize(12), 24, 12},
      {"a header size beyond the file, where 24 and the data size end it", AUFile().headerSize(4096), 24, 8},
      {"a header size beyond the file", AUFile().headerSize(4096).dataSize(4), std::nullopt, std::nullopt},
      {"a file cut inside the data size", cutTo(AUFile().headerSize(8), 10), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Copied into a local because the diagnosis is a temporary that is gone after this line.
    const AudioFacts facts = diagnose(c.file)->doctor->audioFacts();
    EXPECT_EQ(facts.heldAudioOffset, c.offset);
    EXPECT_EQ(facts.heldAudioLength, c.length);
  }
}

TEST(AUDoctor, TellsAnUnspecifiedDataSizeBeyondFourGigabytes)
{
  TemporaryFolder folder;
  const auto path = folder.write("large.au", AUFile().dataSize(0xFFFFFFFF).soundBytes(0));
  // 4294967304 bytes, or 1073741826 frames of 4 bytes. Kept in 32 bits the length would turn into
  // 8, which the comparison below would catch.
  const uint64_t soundBytes = (uint64_t{1} << 32) + 8;
  std::error_code error;
  std::filesystem::resize_file(path, 24 + soundBytes, error);
  if (error)
    GTEST_SKIP() << "no room for a sparse file: " << error.message();
  const auto diagnosis = diagnose(QORFileReader::open(path));
  EXPECT_TRUE(diagnosis->completes);
  expectFacts(diagnosis->doctor->audioFacts(), {3, 44100, 2, 16, 4, 24, soundBytes, soundBytes / 4});
}

// A fresh entry already has its title, level, indentation and details page before any row is
// added; the doctor's diagnosis supplies the rows.
TEST(AUHeaderChartEntry, NewEntryIsAnIndentedHeaderRow)
{
  const auto entry = AUHeaderChartEntry::entry();
  EXPECT_EQ(entry->title(), localized("AUHeaderChartEntry_verified"));
  EXPECT_EQ(entry->level(), ChartEntryLevelNormal);
  EXPECT_TRUE(entry->isIndented());
  EXPECT_EQ(entry->kind(), "auHeader");
  EXPECT_TRUE(entry->hasDetails());
  EXPECT_TRUE(entry->contents().empty());
}

// Counts matches that do not overlap, since each search starts behind the last match. PART must
// not be empty: the search would then stay at one place for ever.
size_t occurrences(const std::string& text, std::string_view part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

TEST(AUHeaderChartEntry, PageShowsLengthRowsAndNotes)
{
  // The annotation is made of characters special to HTML, padded with NULs to 16 bytes so that 24
  // + 16 gives the header size of 40.
  const auto diagnosis = diagnose(AUFile().headerSize(40).sampleRate(4000).annotation(
      text(std::string_view("<i>&\"\0\0\0\0\0\0\0\0\0\0\0", 16))));
  ASSERT_EQ(diagnosis->chart.size(), 2u);
  const std::optional<std::string> page = diagnosis->chart.front()->details();
  ASSERT_TRUE(page.has_value());
  // A name between percent signs that is still on the page would mean its part of the template was
  // not filled in.
  for (const char* placeholder : {"%length%", "%contents%", "%errors%", "%styleSheet%"})
    EXPECT_EQ(page->find(placeholder), std::string::npos) << placeholder;
  EXPECT_NE(page->find(">40<"), std::string::npos) << *page;
  EXPECT_NE(page->find("<td>" + QORLocalizedString("AUDoctor_contentItem_sampleRate") + "</td><td>0000 0FA0</td>"
                       "<td>4000</td>"),
            std::string::npos);
  EXPECT_EQ(occurrences(*page, "<tr><td>"), 7u);
  EXPECT_EQ(occurrences(*page, "<tr class=\"contentsError\"><td>"), 0u);
  // The rate of 4000 has its note in a chart entry of its own, so the header's page shows no error
  // for it.
  EXPECT_EQ(occurrences(*page, "<div class=\"error\">Error: "), 0u);
  // The annotation shows as hex only: its markup never reaches the page.
  EXPECT_EQ(page->find("<i>"), std::string::npos);
  // These are the annotation's first six bytes: the five characters of <i>&" and the first NUL.
  EXPECT_NE(page->find("3C69 3E26 2200"), std::string::npos);
}

TEST(AUHeaderChartEntry, CleanPageHasNoNotes)
{
  const auto diagnosis = diagnose(AUFile());
  const std::optional<std::string> page = diagnosis->chart.front()->details();
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(occurrences(*page, "<tr><td>"), 6u);
  // The closing quote ties the search to a class attribute, so the bare name elsewhere, as in a
  // style rule, would not count.
  EXPECT_EQ(page->find("contentsError\""), std::string::npos);
  EXPECT_EQ(page->find("<div class=\"error\">"), std::string::npos);
  EXPECT_NE(page->find(">24<"), std::string::npos) << *page;
}

TEST(AUDoctor, ErrorPagesCarryTheirTreatments)
{
  const auto diagnosis = diagnose(AUFile().dataSize(4));
  const std::optional<std::string> page = diagnosis->chart.front()->details();
  ASSERT_TRUE(page.has_value());
  EXPECT_NE(page->find(QORLocalizedString("AUDoctor_error_dataSizeTooSmall_title")), std::string::npos);
  // Looks for the descriptions in their localized form, as the page shows them. Their order on the
  // page must be that of the doctor's list, truncating before extending.
  const size_t truncate = page->find(QORLocalizedString("AUDoctor_treatment_dataSizeTooSmall_truncate_description"));
  const size_t extend = page->find(QORLocalizedString("AUDoctor_treatment_dataSizeTooSmall_extend_description"));
  // Both must be found before they are compared: a missing second text would be npos, the largest
  // value, and would pass as coming later.
  ASSERT_NE(truncate, std::string::npos);
  ASSERT_NE(extend, std::string::npos);
  EXPECT_LT(truncate, extend);
}

TEST(AUDoctor, TheClinicSendsAUFilesToIt)
{
  // The summary's level follows the outcome: done for a clean file or one with only a note,
  // warning where the data size can be mended, error where nothing helps. A note or a second
  // finding adds a fifth row to the usual four.
  const struct {
    const char* what;
    ByteList file;
    uint32_t summaryLevel;
    size_t treatments;
    size_t rows = 4;  // heading, identification, the doctor's row, summary
  } cases[] = {
      {"clean", AUFile(), ChartEntryLevelDone, 0},
      {"low sample rate: the header and a note", AUFile().sampleRate(7999), ChartEntryLevelDone, 0, 5},
      {"repairable", AUFile().dataSize(4), ChartEntryLevelWarning, 2},
      {"broken", AUFile().channels(0), ChartEntryLevelError, 0},
      // The size's treatment cannot give a copy with channels: withdrawn.
      {"a data size too big and no channels: broken, both named", AUFile().dataSize(9).channels(0),
       ChartEntryLevelError, 0, 5},
      // No header to reset: nothing can be read of the sound.
      {"magic number alone", text(".snd"), ChartEntryLevelError, 0},
  };
  TemporaryFolder folder;
  SilentWindow window;
  // One clinic takes all the patients in turn, under the same file name. The row count below
  // therefore also shows that nothing of the previous patient's chart is left.
  Clinic clinic(window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clinic.admitPatient(folder.write("patient.au", c.file));
    EXPECT_EQ(clinic.doctorName(), "AU");
    // Asserted because the identification is read by its index in the next line.
    ASSERT_EQ(clinic.chart().size(), c.rows);
    EXPECT_EQ(clinic.chart()[1]->title().key, "Clinic_identifiedAs");
    EXPECT_EQ(clinic.chart().back()->kind(), "summary");
    EXPECT_EQ(clinic.chart().back()->level(), c.summaryLevel);
    // This is the clinic's list, which can be shorter than the doctor's: for a data size of 9
    // without channels the doctor alone offers one treatment, and the clinic none.
    EXPECT_EQ(clinic.treatments().size(), c.treatments);
  }
}

}  // namespace
}  // namespace auscult
