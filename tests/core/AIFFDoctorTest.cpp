// The AIFF doctor's header check, walk, structural findings with their
// treatments, required chunks and the marker cross-check.
#include "AIFFTestFiles.h"

#include "platform/FourCharCode.h"
#include "support/TemporaryFolder.h"
#include "support/TreatmentChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace auscult {
namespace {

using namespace test;

// Compares in order, because the order in which treatments are offered is part of what the doctor
// promises. The size assertion leaves this helper before an index could run past the shorter list,
// but the calling test goes on.
void expectTreatments(const std::vector<std::shared_ptr<Treatment>>& treatments,
                      const std::vector<ExpectedTreatment>& expected)
{
  ASSERT_EQ(treatments.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].descriptionKey);
    expectTreatment(*treatments[i], expected[i]);
  }
}

// The sizes in FORM files are big-endian, so the patches that rewrite a size field are spelled out
// with this.
ByteList bigEndian(uint32_t value)
{
  return Bytes().u32be(value).data();
}

// The chart in brief: the code of each chunk entry, the title key of every
// other entry.
std::vector<std::string> outline(const Chart& chart)
{
  std::vector<std::string> rows;
  // The order of the chart is kept, so comparing an outline checks where a finding stands as well
  // as that it exists. The code is the one the chunk was read as, which for a COPY chunk is "(c)
  // ".
  for (const auto& entry : chart) {
    if (const auto* chunk = dynamic_cast<const ChunkChartEntry*>(entry.get()))
      rows.push_back(stringWithFourCharCode(chunk->code()));
    else
      rows.push_back(entry->title().key);
  }
  return rows;
}

// COMM at 12 (26 bytes), SSND at 38 (20 bytes): the plain file ends at 58.
constexpr uint64_t kSSNDPosition = 38;
// SSND's 20 bytes are its 8-byte header and 12 bytes of data, of which 4 are sound. A matching
// FORM size is 58 - 8 = 50, since the ID and the size field do not count themselves. The patches
// expected below are worked out from these two constants.
constexpr uint64_t kPlainLength = 58;

TEST(AIFFDoctor, RecognisesFORMFilesOnly)
{
  // Recognition looks at the FORM ID alone: a form type of WAVE passes here and becomes a finding
  // in the diagnosis. Three bytes of the ID are not enough.
  const struct {
    ByteList file;
    bool recognised;
  } cases[] = {
      {aiffWith(), true},
      {Bytes().text("FORM").u32be(4).text("WAVE"), true},  // the form type is looked at later
      {Bytes().text("RIFF").u32le(4).text("WAVE"), false},
      {Bytes().text("FOR"), false},
  };
  for (const auto& c : cases) {
    auto patient = QORFileReader::fromBytes(c.file);
    EXPECT_EQ(AIFFDoctor::canDiagnosePatient(*patient), c.recognised);
  }
  EXPECT_EQ(AIFFDoctor().name(), "AIFF");
}

// A FORM size that disagrees with the file leads the chart with its
// treatments, and the chunks of the whole file follow as for any file. A
// form type that is neither AIFF nor AIFC, or a file that ends inside the
// FORM header, leaves nothing to walk.
TEST(AIFFDoctor, HeaderFindingsLeadTheChart)
{
  const std::string tooBig = "AIFFDoctor_error_iffSizeTooBig_title";
  const std::string tooSmall = "AIFFDoctor_error_iffSizeTooSmall_title";
  const std::string badType = "AIFFDoctor_error_badFORMType_title";
  // The last two values are the length of the treated file, 0 when it stays as it is, and the
  // patches, each an offset with the bytes to write there. Here the size field at 4 receives 50,
  // the size of the plain file.
  const ExpectedTreatment setSize = {"AIFFDoctor_treatment_iffSizeTooBig_name",
                                     "AIFFDoctor_treatment_iffSizeTooBig_description", 1, 0, {{4, bigEndian(50)}}};
  const ExpectedTreatment setType = {"AIFFDoctor_treatment_badFORMType_name",
                                     "AIFFDoctor_treatment_badFORMType_description", 1, 0, {{8, Bytes().text("AIFF")}}};
  // Extending keeps all bytes and writes the size that covers them. Truncating needs no patch,
  // because the file is cut to the length that its size field already declares.
  const auto extend = [](uint32_t size) {
    return ExpectedTreatment{"AIFFDoctor_treatment_iffSizeTooSmall_extend_name",
                             "AIFFDoctor_treatment_iffSizeTooSmall_extend_description", 2, 0, {{4, bigEndian(size)}}};
  };
  const auto truncate = [](uint64_t length) {
    return ExpectedTreatment{"AIFFDoctor_treatment_iffSizeTooSmall_truncate_name",
                             "AIFFDoctor_treatment_iffSizeTooSmall_truncate_description", 1, length, {}};
  };
  // The file is now 63 bytes long. Cutting to the declared end gives 50 + 8 = 58, and covering
  // everything needs a size of 63 - 8 = 55.
  ByteList strayBytes = aiffWith();
  strayBytes.insert(strayBytes.end(), {'J', 'U', 'N', 'K', '!'});  // the FORM size stays 50
  struct Case {
    const char* what;
    ByteList file;
    LocalizedText description;
    std::vector<ExpectedTreatment> treatments;
    std::vector<std::string> outline;
    bool completes;
  };
  // A wrong size does not stop the walk, while a bad form type does. When both are wrong, both are
  // charted with the size first, and the first entry carries only the size treatment. Text from
  // the file is escaped before it enters a description, so the type "<b>&" shows as entities. At
  // 10 bytes the size of 2 matches the file, which leaves the missing form type, shown as four
  // zero bytes, as the only finding.
  const std::vector<Case> cases = {
      {"FORM size one too large", formFile("AIFF", {commChunk(), ssndChunk()}, +1),
       localizedFormat("AIFFDoctor_error_iffSizeTooBig_description", 51u), {setSize}, {tooBig, "COMM", "SSND"}, true},
      // The sound ends the file: a cut at the declared end would lose its last
      // byte, so the size that keeps it comes first.
      {"FORM size one too small", formFile("AIFF", {commChunk(), ssndChunk()}, -1),
       localizedFormat("AIFFDoctor_error_iffSizeTooSmall_description", 49u), {extend(50), truncate(57)},
       {tooSmall, "COMM", "SSND"}, true},
      // Stray bytes after the chunks: the cut loses none of them and comes first.
      {"five stray bytes past the FORM size", strayBytes,
       localizedFormat("AIFFDoctor_error_iffSizeTooSmall_description", 50u), {truncate(58), extend(55)},
       {tooSmall, "COMM", "SSND", "AIFFDoctor_error_lastChunkTooShort_title"}, false},
      {"form type WAVE", formFile("WAVE", {commChunk(), ssndChunk()}),
       localizedFormat("AIFFDoctor_error_badFORMType_description", "WAVE"),
       {setType}, {badType}, false},
      {"form type WAVE and a FORM size too large", formFile("WAVE", {commChunk(), ssndChunk()}, +1),
       localizedFormat("AIFFDoctor_error_iffSizeTooBig_description", 51u), {setSize}, {tooBig, badType}, false},
      {"form type with markup", formFile("<b>&", {}),
       localizedFormat("AIFFDoctor_error_badFORMType_description", "&lt;b&gt;&amp;"),
       {setType}, {badType}, false},
      // Too short for a FORM size: nothing to cut back to, no size to write.
      {"6 bytes", Bytes().text("FORM").u16be(0), localizedFormat("AIFFDoctor_error_iffSizeTooSmall_description", 0u),
       {}, {tooSmall}, false},
      // Too short for a form type: none is written past the end.
      {"10 bytes", Bytes().text("FORM").u32be(2).text("AI"),
       localizedFormat("AIFFDoctor_error_badFORMType_description", "\\x00\\x00\\x00\\x00"), {}, {badType}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto diagnosis = diagnoseAIFF(c.file);
    EXPECT_EQ(diagnosis->completes, c.completes);
    EXPECT_EQ(outline(diagnosis->chart), c.outline);
    auto entry = std::dynamic_pointer_cast<ErrorChartEntry>(diagnosis->chart.at(0));
    ASSERT_NE(entry, nullptr);
    // A FORM size that is too small is only a warning; one that is too big and a bad form type are
    // errors.
    EXPECT_EQ(entry->level(), entry->title().key == tooSmall ? ChartEntryLevelWarning : ChartEntryLevelError);
    EXPECT_FALSE(entry->isIndented());
    EXPECT_EQ(entry->description(), c.description);
    expectTreatments(entry->treatments(), c.treatments);
    // The finding's treatments lead the list.
    const auto& all = diagnosis->doctor.treatments();
    // The range check below reads as many elements of the doctor's list as the entry has, so the
    // list must be at least that long. The elements are shared pointers, which makes this a test
    // for the very same treatments and not for equal ones.
    ASSERT_GE(all.size(), c.treatments.size());
    EXPECT_TRUE(std::equal(entry->treatments().begin(), entry->treatments().end(), all.begin()));
  }
}

// A 32-bit size can cover at most 2^32 - 1 + 8 bytes, and this file is 57 bytes longer than that.
TEST(AIFFDoctor, AFileBeyondWhatAFORMSizeCoversCannotBeExtended)
{
  // A sparse file of 2^32 + 64 bytes: its FORM size can never match, and the
  // low 32 bits of L - 8 would declare a file of 56 bytes. Its chunks are
  // walked all the same.
  TemporaryFolder folder;
  // The 58 bytes of a plain file come first and the resize adds the rest as zeros, so the chunks
  // and the declared size stay as they were. Some file systems refuse such a length, and then the
  // test is skipped.
  const std::filesystem::path file = folder.write("huge.aiff", aiffWith());
  std::error_code error;
  std::filesystem::resize_file(file, (uint64_t{1} << 32) + 64, error);
  if (error)
    GTEST_SKIP() << "no room for a sparse file: " << error.message();
  auto patient = QORFileReader::open(file);
  ASSERT_NE(patient, nullptr);
  Chart chart;
  AIFFDoctor doctor;
  // The doctor gets plain pointers to the chart and the patient, so both have to be set before the
  // diagnosis and stay alive while it runs.
  doctor.setChart(&chart);
  doctor.setPatient(patient.get());
  doctor.diagnose();
  const std::vector<std::string> rows = outline(chart);
  // Row 0 is the size finding and rows 1 and 2 are the two chunks. The long run of zeros after
  // them may add further rows, which are left open; the length is asserted first because the
  // iterators below reach up to row 3.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 3), (std::vector<std::string>{"COMM", "SSND"}));
  auto entry = std::dynamic_pointer_cast<ErrorChartEntry>(chart[0]);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->title().key, "AIFFDoctor_error_iffSizeTooSmall_title");
  // Only the cut to 58 bytes is offered, which is the declared size of 50 plus 8. An extension
  // would have to write 2^32 + 56 into 32 bits.
  expectTreatments(entry->treatments(), {{"AIFFDoctor_treatment_iffSizeTooSmall_truncate_name",
                                          "AIFFDoctor_treatment_iffSizeTooSmall_truncate_description", 1, 58, {}}});
  EXPECT_EQ(doctor.treatments().front(), entry->treatments().front());
}

TEST(AIFFDoctor, WalksTheChunksAndChecksTheRequiredOnes)
{
  // Readers play AIFF-C without FVER: a note after the walk, no defect.
  const std::string noFVER = "AIFFDoctor_note_noFVER_title";
  const std::string missingCOMM = "AIFFDoctor_error_missingCOMM_title";
  const std::string missingSSND = "AIFFDoctor_error_missingSSND_title";
  struct Case {
    const char* what;
    ByteList file;
    bool completes;
    std::vector<std::string> outline;
  };
  // A missing COMM is reported alone: neither a missing SSND nor the FVER note is added to it. The
  // walk goes on after a second COMM or a bad pad byte, and the diagnosis still completes. It
  // stops at a COMM without channels and at data that runs past the end, and then what follows is
  // neither charted nor reported as missing. In the pad byte case NAME has a size of 1, so the "b"
  // stands where a zero belongs, and ANNO is still found after it.
  const std::vector<Case> cases = {
      {"AIFF without FVER", aiffWith(), true, {"COMM", "SSND"}},
      {"AIFF-C without FVER", formFile("AIFC", {commChunk(), ssndChunk()}), true, {"COMM", "SSND", noFVER}},
      {"AIFF-C with FVER", formFile("AIFC", {fverChunk(), commChunk(), ssndChunk()}), true, {"FVER", "COMM", "SSND"}},
      {"AIFF-C without FVER and COMM", formFile("AIFC", {ssndChunk()}), false, {"SSND", missingCOMM}},
      {"no COMM", formFile("AIFF", {ssndChunk()}), false, {"SSND", missingCOMM}},
      {"no SSND", formFile("AIFF", {commChunk()}), false, {"COMM", missingSSND}},
      {"nothing after the FORM header", formFile("AIFF", {}), false, {missingCOMM}},
      {"odd sizes and their pad bytes",
       aiffWith({chunk("NAME", Bytes().text("abc")), chunk("ANNO", Bytes().text("x"))}), true,
       {"COMM", "SSND", "NAME", "ANNO"}},
      {"copyright under its own ID", aiffWith({chunk("(c) ", Bytes().text("me"))}), true, {"COMM", "SSND", "(c) "}},
      {"copyright under the ID COPY", aiffWith({chunk("COPY", Bytes().text("me"))}), true, {"COMM", "SSND", "(c) "}},
      {"four blanks", aiffWith({chunk("    ", Bytes().zeros(2))}), true, {"COMM", "SSND", "    "}},
      {"a chunk without a reader", aiffWith({chunk("PEAK", Bytes().zeros(6))}), true, {"COMM", "SSND", "PEAK"}},
      {"a second COMM goes on", aiffWith({commChunk(), chunk("NAME", {})}), true,
       {"COMM", "SSND", "Doctor_duplicateChunk_title", "NAME"}},
      {"a COMM without channels stops the walk",
       formFile("AIFF", {chunk("COMM", commData(0)), ssndChunk(), chunk("NAME", {})}), false, {"COMM"}},
      {"a chunk past the end stops the walk",
       aiffWith({chunkWithSize("NAME", 100, Bytes().text("ab")), chunk("ANNO", {})}), false,
       {"COMM", "SSND", "Doctor_error_title"}},
      {"an empty chunk at the end", aiffWith({chunk("JUNK", {})}), true, {"COMM", "SSND", "JUNK"}},
      {"a chunk header at the end, its data missing", aiffWith({chunkWithSize("NAME", 4, {})}), false,
       {"COMM", "SSND", "Doctor_error_title"}},
      {"a bad pad byte goes on", aiffWith({chunkWithSize("NAME", 1, Bytes().text("ab")), chunk("ANNO", {})}), true,
       {"COMM", "SSND", "Doctor_error_title", "ANNO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto diagnosis = diagnoseAIFF(c.file);
    EXPECT_EQ(diagnosis->completes, c.completes);
    // The full outline is compared, so a finding that should not be there fails the case as well.
    EXPECT_EQ(outline(diagnosis->chart), c.outline);
  }
}

TEST(AIFFDoctor, ReadsCopyrightAndUnusedChunksWithTheirReaders)
{
  const struct {
    const char* id;
    const char* readAs;
    const char* chunkTitleKey;
  } cases[] = {
      {"(c) ", "(c) ", "AIFFDoctor_COPYChunk_title"},
      {"COPY", "(c) ", "AIFFDoctor_COPYChunk_title"},
      {"    ", "    ", "Doctor_unusedChunk_title"},
      {"JUNK", "JUNK", "Doctor_junkChunk_title"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto diagnosis = diagnoseAIFF(aiffWith({chunk(c.id, Bytes().text("ab"))}));
    // The chunk was appended after COMM and SSND, so its entry is the last one. The cast gives
    // null if a finding ended the chart instead.
    auto entry = std::dynamic_pointer_cast<ChunkChartEntry>(diagnosis->chart.back());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(stringWithFourCharCode(entry->code()), c.readAs);
    EXPECT_EQ(entry->chunkTitle().key, c.chunkTitleKey);
  }
}

TEST(AIFFDoctor, ABadChunkIDEndsTheWalk)
{
  struct Case {
    const char* what;
    ByteList file;
    std::vector<std::string> outline;
    LocalizedText description;
    std::vector<ExpectedTreatment> treatments;
  };
  // Both treatments edit sizes. Truncating cuts the file where the bad chunk starts and lowers the
  // FORM size to match; extending enlarges the chunk before it so that the bad bytes become part
  // of its data.
  const char* const truncateName = "AIFFDoctor_treatment_badChunkName_truncate_name";
  const char* const truncateDescription = "AIFFDoctor_treatment_badChunkName_truncate_description";
  const char* const extendName = "AIFFDoctor_treatment_badChunkName_extend_name";
  const char* const extendDescription = "AIFFDoctor_treatment_badChunkName_extend_description";
  const std::string title = "AIFFDoctor_error_badChunkName_title";
  // Both runs are longer than a chunk header of 8 bytes, so they are judged by their ID. Up to 8
  // such bytes give a different finding, tested further down.
  const ByteList stray12 = Bytes().zeros(12);
  const ByteList stray13 = Bytes().u8(0x01).zeros(12);
  // In the sound data case COMM's size field lies at 12 + 4 = 16. To take in the bad chunk it
  // grows from 18 to 18 + 8 + 12 = 38, its own data plus the header and data that follow, and 20 +
  // 38 = 58 is the end of the file. With thirteen stray bytes SSND grows to 25, an odd size; its
  // data ends at 46 + 25 = 71, a pad byte makes the file 72 bytes long, and the FORM size becomes
  // 64. Restoring an ID or renaming to JUNK changes four bytes and no size.
  const std::vector<Case> cases = {
      // Before the first chunk stands the FORM header, already as long as the
      // file: nothing to extend. The chunk holds what COMM holds and its ID
      // is one byte off: the ID is written back first. The size still leads
      // to SSND, so renaming the chunk is offered too (the trials tell which helps).
      {"the first chunk", formFile("AIFF", {chunk("CO\x01M", commData()), ssndChunk()}), {title},
       localizedFormat("AIFFDoctor_error_badChunkName_description", "CO\\x01M"),
       {{"Doctor_restoreChunkID_treatment_name", "Doctor_restoreChunkID_treatment_description", 2, 0,
         {{12, Bytes().text("COMM").data()}}},
        {"Doctor_badChunkName_rename_name", "Doctor_badChunkName_rename_description", 2, 0,
         {{12, Bytes().text("JUNK").data()}}},
        {truncateName, truncateDescription, 2, 12, {{4, bigEndian(4)}}}}},
      // After COMM, an offset and block size and then exactly COMM's 2
      // frames: SSND's ID, two bytes off, is written back.
      {"the sound data chunk", formFile("AIFF", {commChunk(), chunk("S\x01\x02" "D", ssndData())}), {"COMM", title},
       localizedFormat("AIFFDoctor_error_badChunkName_description", "S\\x01\\x02D"),
       {{"Doctor_restoreChunkID_treatment_name", "Doctor_restoreChunkID_treatment_description", 2, 0,
         {{kSSNDPosition, Bytes().text("SSND").data()}}},
        {"Doctor_badChunkName_rename_name", "Doctor_badChunkName_rename_description", 2, 0,
         {{kSSNDPosition, Bytes().text("JUNK").data()}}},
        {truncateName, truncateDescription, 2, kSSNDPosition, {{4, bigEndian(kSSNDPosition - 8)}}},
        {extendName, extendDescription, 2, 0, {{12 + 4, bigEndian(18 + 8 + 12)}}}}},
      {"twelve stray bytes after SSND", formFile("AIFF", {commChunk(), ssndChunk(), stray12}), {"COMM", "SSND", title},
       localizedFormat("AIFFDoctor_error_badChunkName_description", "\\x00\\x00\\x00\\x00"),
       {{truncateName, truncateDescription, 2, kPlainLength, {{4, bigEndian(kPlainLength - 8)}}},
        {extendName, extendDescription, 2, 0, {{kSSNDPosition + 4, bigEndian(12 + 12)}}}}},
      // SSND would take 25 bytes: the copy gains a zero pad byte, and the
      // FORM size grows with it.
      {"thirteen stray bytes after SSND", formFile("AIFF", {commChunk(), ssndChunk(), stray13}),
       {"COMM", "SSND", title}, localizedFormat("AIFFDoctor_error_badChunkName_description", "\\x01\\x00\\x00\\x00"),
       {{truncateName, truncateDescription, 2, kPlainLength, {{4, bigEndian(kPlainLength - 8)}}},
        {extendName, extendDescription, 2, kPlainLength + 14,
         {{4, bigEndian(kPlainLength + 14 - 8)}, {kSSNDPosition + 4, bigEndian(12 + 13)}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto diagnosis = diagnoseAIFF(c.file);
    EXPECT_FALSE(diagnosis->completes);
    // Nothing follows the finding: the walk ends there, so a sound SSND after a bad first chunk is
    // not listed, and no required chunk is reported as missing.
    EXPECT_EQ(outline(diagnosis->chart), c.outline);
    auto entry = std::dynamic_pointer_cast<ErrorChartEntry>(diagnosis->chart.back());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->level(), ChartEntryLevelError);
    EXPECT_EQ(entry->description(), c.description);
    expectTreatments(entry->treatments(), c.treatments);
  }
}

TEST(AIFFDoctor, OneToEightBytesAfterTheLastChunkAreTooShortForAChunk)
{
  // Eight bytes would be room for an empty chunk, and a JUNK header at the end of the file is
  // indeed read as one. The zeros used here are no chunk ID, so even the full eight count as
  // stray.
  for (uint32_t stray = 1; stray <= 8; ++stray) {
    SCOPED_TRACE(stray);
    // Eight bytes that do not start with a chunk ID are stray bytes too.
    const ByteList strayBytes = Bytes().zeros(stray).data();
    auto diagnosis = diagnoseAIFF(formFile("AIFF", {commChunk(), ssndChunk(), strayBytes}));
    EXPECT_FALSE(diagnosis->completes);
    EXPECT_EQ(outline(diagnosis->chart),
              (std::vector<std::string>{"COMM", "SSND", "AIFFDoctor_error_lastChunkTooShort_title"}));
    auto entry = std::dynamic_pointer_cast<ErrorChartEntry>(diagnosis->chart.back());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->level(), ChartEntryLevelWarning);
    EXPECT_EQ(entry->description(), localized("AIFFDoctor_error_lastChunkTooShort_description"));

    // The FORM size written by the fixture covers the stray bytes too, so no size finding appears,
    // and cutting them off has to lower it to 50.
    const uint64_t fileLength = kPlainLength + stray;
    // With 4 stray bytes SSND's size becomes 16 and its data ends at 46 + 16 = 62, the end of the
    // file, so one patch is enough. With 3 it becomes 15, an odd size, and the data ends at 61.
    const uint32_t ssndSize = 12 + stray;  // SSND's data then reaches the end of the file
    ExpectedTreatment extend = {"AIFFDoctor_treatment_lastChunkTooShort_extend_name",
                                "AIFFDoctor_treatment_lastChunkTooShort_extend_description", 1, 0,
                                {{kSSNDPosition + 4, bigEndian(ssndSize)}}};
    // Chunks start at even offsets, so odd data needs a pad byte that the file does not have yet.
    // For 3 stray bytes the file grows from 61 to 62 and its FORM size from 53 to 54.
    if (ssndSize % 2 == 1) {  // a zero pad byte is added after the data
      extend.fileLength = fileLength + 1;
      // The patch goes to the front because the expected patches are listed by ascending offset,
      // and 4 comes before SSND's size field at 42.
      extend.patches.insert(extend.patches.begin(), {4, bigEndian(static_cast<uint32_t>(fileLength + 1 - 8))});
    }
    expectTreatments(entry->treatments(),
                     {{"AIFFDoctor_treatment_lastChunkTooShort_truncate_name",
                       "AIFFDoctor_treatment_lastChunkTooShort_truncate_description", 1, kPlainLength,
                       {{4, bigEndian(kPlainLength - 8)}}},
                      extend});
  }
}

TEST(AIFFDoctor, ReportsEveryRequestedMarkerTheMARKChunkLacks)
{
  // A loop names its start and end by marker ID, and 0 stands for no marker. The release loop is
  // left at its defaults here, so only 3 and 2 are requested.
  Instrument sustainFrom3;
  sustainFrom3.sustainLoopStart = 3;
  sustainFrom3.sustainLoopEnd = 2;
  Instrument loopsOver5;
  loopsOver5.releaseLoopStart = 5;
  loopsOver5.releaseLoopEnd = 5;
  // Four requests, one of them a repeat and one a negative ID: markers are signed 16-bit numbers,
  // and -4 has to match the marker -4.
  Instrument allLoops;
  allLoops.sustainLoopStart = 1;
  allLoops.sustainLoopEnd = 2;
  allLoops.releaseLoopStart = -4;
  allLoops.releaseLoopEnd = 1;
  const ByteList markers12 = chunk("MARK", markData({{1, 0, pascalString("a")}, {2, 2, pascalString("b")}}));  // within the 2 frames
  struct Case {
    const char* what;
    std::vector<ByteList> chunks;
    std::vector<int16_t> existing;
    std::vector<int16_t> requested;
    std::vector<int> missing;
  };
  // Requests are kept in the order read, sustain loop before release loop and start before end,
  // with repeats. Marker 5 is therefore requested twice and reported twice. In the fourth case
  // INST comes before MARK and nothing is missing, which holds only if the check waits until the
  // walk is over. A comment on marker 0 requests nothing, just as a loop does.
  const std::vector<Case> cases = {
      {"a loop from a missing marker", {markers12, chunk("INST", sustainFrom3.data())}, {1, 2}, {3, 2}, {3}},
      {"marker 0 requests nothing", {chunk("INST", Instrument().data())}, {}, {}, {}},
      {"requested twice, missing twice", {markers12, chunk("INST", loopsOver5.data())}, {1, 2}, {5, 5}, {5, 5}},
      {"markers defined after the loops", {chunk("INST", allLoops.data()), chunk("MARK", markData({
                                               {-4, 0, pascalString("x")}, {1, 1, pascalString("y")},
                                               {2, 2, pascalString("z")}}))},
       {-4, 1, 2}, {1, 2, -4, 1}, {}},
      {"comments request their markers",
       {markers12, chunk("COMT", comtData({{0, 2, "on 2"}, {0, 0, "none"}, {0, 7, "on 7"}}))}, {1, 2}, {2, 7}, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto diagnosis = diagnoseAIFF(aiffWith(c.chunks));
    EXPECT_TRUE(diagnosis->completes) << "missing markers do not fail the diagnosis";
    EXPECT_EQ(diagnosis->doctor.existingMarkers(), c.existing);
    EXPECT_EQ(diagnosis->doctor.requestedMarkers(), c.requested);
    // COMM and SSND come first in each file, then the chunks of the case, one row each. The marker
    // findings follow, so the first of them has this index.
    const size_t chunks = 2 + c.chunks.size();
    // The exact length shows that no other finding crept in and keeps the index in the loop within
    // the chart.
    ASSERT_EQ(diagnosis->chart.size(), chunks + c.missing.size());
    for (size_t i = 0; i < c.missing.size(); ++i) {
      auto entry = std::dynamic_pointer_cast<ErrorChartEntry>(diagnosis->chart[chunks + i]);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->title(), localized("AIFFDoctor_error_missingMarker_title"));
      EXPECT_EQ(entry->level(), ChartEntryLevelWarning);
      EXPECT_EQ(entry->description(), localizedFormat("AIFFDoctor_error_missingMarker_description", c.missing[i]));
      // The finding only informs: a marker's position cannot be derived from a loop that names it,
      // so no treatment is offered.
      EXPECT_TRUE(entry->treatments().empty());
    }
  }
}

TEST(AIFFDoctor, ChecksNoMarkerWhenTheWalkStops)
{
  // Marker 3 is requested and no MARK chunk defines it, which would be a finding in a file that
  // completes. Here SSND is missing, and that finding has to be the last row. Without a full
  // diagnosis the list of markers may be incomplete, so nothing is said about them.
  Instrument sustainFrom3;
  sustainFrom3.sustainLoopStart = 3;
  auto diagnosis = diagnoseAIFF(formFile("AIFF", {chunk("INST", sustainFrom3.data()), commChunk()}));
  EXPECT_FALSE(diagnosis->completes);
  EXPECT_EQ(outline(diagnosis->chart),
            (std::vector<std::string>{"INST", "COMM", "AIFFDoctor_error_missingSSND_title"}));
}

}  // namespace
}  // namespace auscult
