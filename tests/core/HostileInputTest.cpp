// Damaged and crafted files: sizes that claim gigabytes or exabytes, record
// counts in the billions, and sparse files of several gigabytes. Each is
// diagnosed to the end and its chart stays a screenful, not a count-sized list.
#include "support/HostileFiles.h"

#include "chart/SummaryChartEntry.h"
#include "metadata/ChunkRecordCap.h"
#include "doctors/DoctorTable.h"
#include "platform/QORFileReader.h"
#include "support/Bytes.h"
#include "support/RF64File.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string_view>

namespace auscult {
namespace {

using namespace test;

// Far more rows than any of these files honestly has, far fewer than their counts claim.
constexpr size_t kSmallChart = 200;

struct Admission {
  std::string doctor;
  Chart chart;
  size_t rows = 0;  // entries plus their field rows
};

// Admits FILE as the clinic does: the first doctor that recognises it diagnoses it.
Admission admit(const std::filesystem::path& file)
{
  Admission admission;
  auto patient = QORFileReader::open(file);
  if (!patient)
    return admission;
  for (const DoctorClass& doctorClass : doctorClasses()) {
    if (doctorClass.canDiagnosePatient == nullptr || !doctorClass.canDiagnosePatient(*patient))
      continue;
    auto doctor = doctorClass.create();
    admission.doctor = doctorClass.name;
    doctor->setChart(&admission.chart);
    doctor->setPatient(patient.get());
    doctor->diagnose();
    break;
  }
  for (const auto& entry : admission.chart) {
    admission.rows += 1 + entry->contents().size() + entry->errors().size();
    if (entry->hasDetails())
      entry->details();
  }
  return admission;
}

// A huge list chunk and what its capped entry must show.
struct HugeListCase {
  const char* name;
  const char* doctor;
  ByteList bytes;
  uint64_t length;         // sparse length; 0 leaves the file as written
  size_t rowsPerRecord;    // the most field rows one record takes
  uint64_t leftOut;        // the number the left-out row gives
  const char* leftOutKey;  // the key of its note
  const char* countKey;    // the key of the count note the entry also carries, or nullptr
};

// The entries with a left-out row, and the total of such rows.
std::vector<const ChartEntry*> cappedEntries(const Chart& chart, size_t& leftOutRows)
{
  std::vector<const ChartEntry*> entries;
  leftOutRows = 0;
  for (const auto& entry : chart) {
    const size_t rows =
        std::count_if(entry->contents().begin(), entry->contents().end(), [](const ChartEntryContent& row) {
          return row.name().key == "Doctor_records_contentItem_leftOut";
        });
    leftOutRows += rows;
    if (rows != 0)
      entries.push_back(entry.get());
  }
  return entries;
}

bool hasNote(const ChartEntry& entry, std::string_view key)
{
  return std::any_of(entry.errors().begin(), entry.errors().end(),
                     [key](const ChartEntryError& note) { return note.description().key == key; });
}

TEST(HostileInput, HugeListsShowTheCapAndOneLeftOutRow)
{
  constexpr uint64_t kCap = kMostRecordsShown;
  constexpr const char* kLeftOut = "Doctor_records_error_leftOut";
  constexpr const char* kNotRead = "Doctor_records_error_notRead";
  // Sparse files end in a list chunk of zeros that runs to their end.
  const uint32_t waveCueSize = 0xFFFFFFDA;  // RIFF size 0xFFFFFFFE: the largest even file
  const uint64_t waveLength = 12 + waveFmt().size() + 8 + waveCueSize;
  const uint32_t aiffMarkSize = 0xFFFFFFC4;  // FORM size 0xFFFFFFFE
  const uint64_t fiveGigabytes = 5 * kGigabyte;
  const ByteList wave64Head = wave64Chunk("fmt ", fmtPCM(2, 44100, 16));
  const uint64_t wave64MarkerSize = fiveGigabytes - 40 - wave64Head.size();  // header included
  const uint64_t cafListSize = fiveGigabytes - 8 - 44 - 12;  // after the file header, desc and the list's header
  const auto cafHead = [](std::string_view id, uint64_t size, const ByteList& fields) {
    return Bytes().bytes(cafHeadAndDesc()).bytes(cafChunk(id, fields, size)).data();
  };
  const HugeListCase cases[] = {
      {"WAVE cue, 5000 points", "WAVEDoctor", waveFile(cuePoints(5000, 5000)), 0, 6, 4000, kLeftOut, nullptr},
      {"WAVE cue, 5000 points, count 10^9", "WAVEDoctor", waveFile(cuePoints(1000000000, 5000)), 0, 6, 4000, kLeftOut,
       "WAVEDoctor_cueChunk_contentItem_numberOfCuePoints_error_tooMany"},
      {"WAVE cue, sparse 4 GB, count 0xFFFFFFFF", "WAVEDoctor",
       wave(0xFFFFFFFE, riffChunkWithSize("cue ", waveCueSize, Bytes().u32le(0xFFFFFFFF))), waveLength, 6,
       (waveCueSize - 4) / 24 - kCap, kLeftOut, "WAVEDoctor_cueChunk_contentItem_numberOfCuePoints_error_tooMany"},
      {"WAVE smpl, 5000 loops", "WAVEDoctor", waveFile(smplLoops(5000)), 0, 6, 4000, kLeftOut, nullptr},
      {"AIFF MARK, 65535 markers", "AIFFDoctor", aiff(Bytes().bytes(markMarkers(65535)).bytes(instLoop()).data()),
       0, 3, 65535 - kCap, kLeftOut, nullptr},
      {"AIFF COMT, 65535 comments", "AIFFDoctor",
       aiff(comtComments(65535, false)), 0, 4, 65535 - kCap, kLeftOut,
       nullptr},
      {"AIFF MARK, sparse 4 GB", "AIFFDoctor",
       aiff(aiffChunkWithSize("MARK", aiffMarkSize, Bytes().u16be(65535)), 0xFFFFFFFE), 0xFFFFFFFEull + 8, 3,
       65535 - kCap, kLeftOut, nullptr},
      {"Wave64 markers, 5000", "WAV64Doctor", wave64Markers(5000, 5000), 0, 7, 4000, kNotRead, nullptr},
      {"Wave64 markers, 5000, count 10^9", "WAV64Doctor", wave64Markers(1000000000, 5000), 0, 7, 1000000000 - kCap,
       kNotRead, "WAV64Doctor_markerChunk_contentItem_numberOfMarkers_error_tooMany"},
      {"Wave64 markers, sparse 5 GB, count 0xFFFFFFFF", "WAV64Doctor",
       Wave64File()
           .raw(wave64Head)
           .raw(wave64Chunk(wave64MarkerGUID(), Bytes().u32le(0xFFFFFFFF), wave64MarkerSize, kNoPadding))
           .fileSize(fiveGigabytes),
       fiveGigabytes, 7, 0xFFFFFFFF - kCap, kNotRead,
       "WAV64Doctor_markerChunk_contentItem_numberOfMarkers_error_tooMany"},
      {"BW64 ds64, 5000 table entries", "BW64Doctor",
       [] {
         RF64File file("BW64");
         for (int i = 0; i < 5000; ++i)
           file.tableEntry("big1", 1);
         return file.fmt(2, 44100, 16).data(ByteList(4, 0)).bytes();
       }(),
       0, 1, 4000, kLeftOut, nullptr},
      {"CAF mark, 5000 markers", "CAFDoctor", cafWith(cafMarks(5000)), 0, 9, 4000, kLeftOut, nullptr},
      {"CAF mark, sparse 5 GB, count 0xFFFFFFFF", "CAFDoctor",
       cafHead("mark", cafListSize, Bytes().u32be(0).u32be(0xFFFFFFFF).data()), fiveGigabytes, 9,
       (cafListSize - 8) / 28 - kCap, kLeftOut, "CAFDoctor_markChunk_error_markersMissing"},
      // A region and its marker count as two records: 500 regions are shown.
      {"CAF regn, 2000 regions", "CAFDoctor", cafWith(cafRegions(2000)), 0, 9, 1500, kNotRead, nullptr},
      {"CAF regn, sparse 5 GB, count 0xFFFFFFFF", "CAFDoctor",
       cafHead("regn", cafListSize, Bytes().u32be(0).u32be(0xFFFFFFFF).data()), fiveGigabytes, 9, 0xFFFFFFFF - kCap,
       kNotRead, "CAFDoctor_regnChunk_error_regionsMissing"},
      {"CAF info, 5000 entries", "CAFDoctor", cafWith(cafInfo(5000)), 0, 2, 4000, kNotRead, nullptr},
      {"CAF info, sparse 5 GB, count 0xFFFFFFFF", "CAFDoctor",
       cafHead("info", cafListSize, Bytes().u32be(0xFFFFFFFF).data()), fiveGigabytes, 2, 0xFFFFFFFF - kCap, kNotRead,
       "CAFDoctor_infoChunk_error_entriesMissing"},
      {"CAF strg, 5000 strings", "CAFDoctor", cafWith(cafStrings(5000)), 0, 3, 4000, kNotRead, nullptr},
      {"CAF strg, sparse 5 GB, count 0xFFFFFFFF", "CAFDoctor",
       cafHead("strg", cafListSize, Bytes().u32be(0xFFFFFFFF).data()), fiveGigabytes, 3,
       (cafListSize - 4) / 12 - kCap, kLeftOut, "CAFDoctor_strgChunk_error_stringsMissing"},
  };
  TemporaryFolder folder;
  for (const HugeListCase& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    const auto file = writeSparse(folder, "hostile", hostile.bytes, hostile.length);
    const Admission admission = admit(file);
    std::filesystem::remove(file);
    EXPECT_EQ(admission.doctor, hostile.doctor);
    size_t leftOutRows = 0;
    const std::vector<const ChartEntry*> capped = cappedEntries(admission.chart, leftOutRows);
    ASSERT_EQ(capped.size(), 1u);
    EXPECT_EQ(leftOutRows, 1u);
    const ChartEntry& entry = *capped.front();
    EXPECT_LE(entry.contents().size(), kCap * hostile.rowsPerRecord + 16);  // and the chunk's fixed fields
    // The cap is the chart's, not the file's defect: only a count that claims
    // more than the chunk holds raises the entry.
    EXPECT_EQ(entry.level(), hostile.countKey != nullptr ? ChartEntryLevelWarning : ChartEntryLevelNormal);
    const ChartEntryContent& row =
        *std::find_if(entry.contents().begin(), entry.contents().end(), [](const ChartEntryContent& content) {
          return content.name().key == "Doctor_records_contentItem_leftOut";
        });
    EXPECT_FALSE(row.error());
    EXPECT_EQ(row.valueString(), std::to_string(hostile.leftOut));
    EXPECT_TRUE(hasNote(entry, hostile.leftOutKey));
    if (hostile.countKey != nullptr)
      EXPECT_TRUE(hasNote(entry, hostile.countKey));
    else
      EXPECT_EQ(entry.errors().size(), 1u);  // the left-out note alone
  }
}

// What the cap leaves alone: every marker counts for the instrument and the
// comments, and the sampler data after all the loops is still found.
TEST(HostileInput, CappedListsStillServeTheirChunk)
{
  TemporaryFolder folder;
  {
    SCOPED_TRACE("AIFF markers past the cap");
    const Admission admission =
        admit(folder.write("markers.aiff", aiff(Bytes()
                                                    .bytes(markMarkers(65535))
                                                    .bytes(comtComments(65535))
                                                    .bytes(instLoop())
                                                    .data())));
    for (const auto& entry : admission.chart)
      EXPECT_NE(entry->title().key, "AIFFDoctor_error_missingMarker_title");
  }
  {
    SCOPED_TRACE("WAVE sampler data after 5000 loops");
    const Admission admission = admit(folder.write("loops.wav", waveFile(smplLoops(5000))));
    bool found = false;
    for (const auto& entry : admission.chart)
      for (const ChartEntryContent& row : entry->contents())
        if (row.name().key == "WAVEDoctor_smplChunk_contentItem_data") {
          found = true;
          EXPECT_EQ(row.bytesString(), "4142 4344");  // "ABCD"
        }
    EXPECT_TRUE(found);
  }
}

// Forty strings of 64 KB: the rows of one chunk keep 1 MB of text at most,
// and the strings past it show as "..." alone.
TEST(HostileInput, TheStringsOfOneChunkKeepABoundedText)
{
  Bytes info;
  info.u32be(20);  // entry count
  for (int i = 0; i < 40; ++i)
    info.text(std::string(65536, 'a')).u8(0);  // a key or a value, and its zero
  TemporaryFolder folder;
  const Admission admission = admit(folder.write("strings.caf", cafWith(cafChunk("info", info.data()))));
  size_t text = 0;
  size_t elided = 0;
  for (const auto& entry : admission.chart)
    for (const ChartEntryContent& row : entry->contents()) {
      text += row.valueString().size();
      elided += row.valueString() == "..." ? 1 : 0;
    }
  EXPECT_LE(text, 16 * 65536 + 40 * 3);
  EXPECT_EQ(elided, 40u - 16u);
}

// Ten thousand empty chunks in each chunk format: the walk reads the first
// kMostChunksRead and ends with one finding, instead of a row per chunk.
TEST(HostileInput, AFloodOfChunksEndsTheWalkAtTheCap)
{
  constexpr int kChunks = 10000;
  Bytes wave, aiffChunks, cafChunks, wave64Chunks;
  wave64Chunks.bytes(wave64Chunk("fmt ", fmtPCM(2, 44100, 16)));
  for (int i = 0; i < kChunks; ++i) {
    wave.bytes(riffChunk("JUNK", {}));           // ID, size 0
    aiffChunks.bytes(aiffChunk("ANNO", {}));     // ID, size 0
    cafChunks.bytes(cafChunk("free", {}));       // ID, 64-bit size 0
    wave64Chunks.bytes(wave64Chunk("junk", {}));  // GUID, size 24
  }
  const struct {
    const char* doctor;
    ByteList bytes;
    size_t findings = 0;  // rows besides the chunks' and the cap's
  } cases[] = {
      {"WAVEDoctor", waveFile(wave.data())},
      {"AIFFDoctor", aiff(aiffChunks.data())},
      {"CAFDoctor", cafWith(cafChunks.data())},
      // After audio whose size, -1, claims the rest of the file: found as chunks, and walked to the cap.
      {"CAFDoctor", CAFFile().chunk("desc", Desc()).chunk("data", ~uint64_t{0}, soundData(4)).raw(cafChunks.data()),
       1},
      {"WAV64Doctor", Wave64File().raw(wave64Chunks.data())},
  };
  TemporaryFolder folder;
  for (const auto& flood : cases) {
    SCOPED_TRACE(flood.doctor);
    const Admission admission = admit(folder.write("flood", flood.bytes));
    EXPECT_EQ(admission.doctor, flood.doctor);
    ASSERT_FALSE(admission.chart.empty());
    EXPECT_LE(admission.chart.size(), kMostChunksRead + 1 + flood.findings);
    EXPECT_EQ(admission.chart.back()->title().key, "Doctor_tooManyChunks_title");
    EXPECT_EQ(admission.chart.back()->level(), ChartEntryLevelError);
  }
}

struct HostileCase {
  const char* name;
  const char* doctor;
  ByteList bytes;
  uint64_t length = 0;  // sparse length; 0 leaves the file as written
};

TEST(HostileInput, EveryFileIsDiagnosedWithASmallChart)
{
  const uint64_t sixGigabytes = 6 * kGigabyte;
  const ByteList wave64Head = wave64Chunk("fmt ", fmtPCM(2, 44100, 16));
  const HostileCase cases[] = {
      {"WAVE sparse, data size 0xFFFFFFFF", "WAVEDoctor",
       wave(0xFFFFFFFF, riffChunkWithSize("data", 0xFFFFFFFF, {})), sixGigabytes},
      {"WAVE sparse, honest sizes past 4 GB", "WAVEDoctor",
       wave(0xFFFFFFFF, riffChunkWithSize("data", 0xFFFFFFF0, {})), 5 * kGigabyte},
      {"WAVE RIFF and data size 0xFFFFFFFF", "WAVEDoctor",
       wave(0xFFFFFFFF, riffChunkWithSize("data", 0xFFFFFFFF, ByteList(4, 0)))},
      {"WAVE cue count 0xFFFFFFFF", "WAVEDoctor", wave(0xFFFFFFFF, cueChunk(0xFFFFFFFF))},
      {"WAVE smpl loop count 0xFFFFFFFF", "WAVEDoctor", wave(0xFFFFFFFF, smplChunk(0xFFFFFFFF))},
      {"Wave64 sparse, data size 2^64 - 1", "WAV64Doctor",
       Wave64File().raw(wave64Head).raw(wave64DataOf(~0ull)).fileSize(~0ull), sixGigabytes},
      {"Wave64 sparse, data to the end", "WAV64Doctor",
       Wave64File().raw(wave64Head).raw(wave64DataOf(sixGigabytes - 64 - wave64Head.size())).fileSize(sixGigabytes),
       sixGigabytes},
      {"Wave64 riff size 2^64 - 1", "WAV64Doctor", Wave64File().raw(wave64Head).fileSize(~0ull)},
      {"Wave64 marker count 0xFFFFFFFF", "WAV64Doctor",
       Wave64File().raw(wave64Head).raw(markerChunk(0xFFFFFFFF))},
      {"AU sparse, data size 0xFFFFFFFF", "AUDoctor", auWithDataSize(0xFFFFFFFF), sixGigabytes},
      {"AU sparse, data size to the end", "AUDoctor", auWithDataSize(0xFFFFFFF0), 4 * kGigabyte + 4096},
      {"AU data size 0xFFFFFFFF, no data", "AUDoctor", auWithDataSize(0xFFFFFFFF)},
      // Sizes inside sizes: a chunk that claims more than its container, and
      // 0xFFFFFFFF or 2^64 - 1 in each size field of each format.
      {"WAVE LIST claims more than RIFF", "WAVEDoctor",
       wave(4 + 24 + 8 + 4, riffChunkWithSize("LIST", 1000, Bytes().text("INFO").zeros(100)))},
      {"WAVE LIST size 0xFFFFFFFF", "WAVEDoctor",
       wave(0xFFFFFFFF, riffChunkWithSize("LIST", 0xFFFFFFFF, Bytes().text("INFO")))},
      {"WAVE LIST size 0xFFFFFFFF, sparse", "WAVEDoctor",
       wave(0xFFFFFFFF, riffChunkWithSize("LIST", 0xFFFFFFFF, Bytes().text("INFO"))), sixGigabytes},
      {"WAVE fmt size 0xFFFFFFFF", "WAVEDoctor",
       RIFFFile().raw(riffChunkWithSize("fmt ", 0xFFFFFFFF, ByteList(16, 0))).riffSize(0xFFFFFFFF)},
      {"WAVE bext size 0xFFFFFFFF, sparse", "WAVEDoctor",
       wave(0xFFFFFFFF, riffChunkWithSize("bext", 0xFFFFFFFF, {})), 5 * kGigabyte},
      {"AIFF FORM size 0xFFFFFFFF", "AIFFDoctor", aiff({}, 0xFFFFFFFF)},
      {"AIFF SSND size 0xFFFFFFFF", "AIFFDoctor", aiff(aiffChunkWithSize("SSND", 0xFFFFFFFF, ByteList(8, 0)))},
      {"AIFF COMT claims more than FORM", "AIFFDoctor",
       aiff(aiffChunkWithSize("COMT", 1000, Bytes().u16be(1).zeros(100)), 4 + 26 + 20 + 8 + 2)},
      {"AIFF MARK size 0xFFFFFFFF", "AIFFDoctor", aiff(aiffChunkWithSize("MARK", 0xFFFFFFFF, Bytes().u16be(65535)))},
      {"AIFF sparse, SSND to the 4 GB end", "AIFFDoctor",
       AIFFFile().raw(aiffComm()).raw(aiffChunkWithSize("SSND", 0xFFFFFFFE - 4 - 26 - 8, ssndFields({}))).formSize(0xFFFFFFFE),
       0xFFFFFFFEull + 8},
      {"AIFF sparse, FORM size 0xFFFFFFFF", "AIFFDoctor", aiff({}, 0xFFFFFFFF), sixGigabytes},
      {"CAF sparse, data size 2^64 - 1", "CAFDoctor",
       Bytes().bytes(cafHeadAndDesc()).bytes(cafChunk("data", {}, ~0ull)).data(), sixGigabytes},
      {"CAF data size 2^64 - 2", "CAFDoctor",
       Bytes().bytes(cafHeadAndDesc()).bytes(cafChunk("data", ByteList(8), ~0ull - 1)).data()},
      {"CAF desc size 2^64 - 1", "CAFDoctor",
       CAFFile().chunk("desc", ~0ull, ByteList(32))},
      {"CAF info size 2^64 - 1", "CAFDoctor", cafWith(cafChunk("info", Bytes().u32be(0xFFFFFFFF).data(), ~0ull))},
      {"CAF strg size 2^64 - 1, sparse", "CAFDoctor", cafWith(cafChunk("strg", Bytes().u32be(0xFFFFFFFF).data(), ~0ull)),
       sixGigabytes},
      {"CAF free chunk to the sparse end", "CAFDoctor",
       Bytes().bytes(cafHeadAndDesc()).bytes(cafChunk("free", {}, sixGigabytes - 52 - 12)).data(), sixGigabytes},
      {"Wave64 fmt size 2^64 - 1", "WAV64Doctor",
       Wave64File().raw(wave64Chunk(wave64GUID("fmt "), {}, ~0ull, kNoPadding))},
      {"Wave64 marker size 2^64 - 1", "WAV64Doctor",
       Wave64File().raw(wave64Head).raw(wave64Chunk(wave64MarkerGUID(), Bytes().u32le(0xFFFFFFFF), ~0ull, kNoPadding))},
      {"Wave64 chunk size 2^64 - 8, sparse", "WAV64Doctor",
       Wave64File().raw(wave64Head).raw(wave64Chunk(wave64GUID("junk"), {}, ~0ull - 7, kNoPadding)).fileSize(sixGigabytes),
       sixGigabytes},
      {"Wave64 chunk size 0", "WAV64Doctor",
       Wave64File().raw(wave64Head).raw(wave64Chunk(wave64GUID("junk"), ByteList(64, 0), 0, kNoPadding))},
      {"RF64 sparse, ds64 data size 2^64 - 1", "RF64Doctor",
       RF64File().fmt(2, 44100, 16).data({}).dataSize(~0ull).riffSize(~0ull), sixGigabytes},
      {"RF64 ds64 table length 0xFFFFFFFF", "RF64Doctor", RF64File().tableLength(0xFFFFFFFF).fmt(2, 44100, 16)},
      {"RF64 table chunk size 2^64 - 1", "RF64Doctor",
       RF64File().fmt(2, 44100, 16).bigChunk("big1", {}).tableEntry("big1", ~0ull).data(ByteList(4, 0))},
      {"RF64 table chunk size 2^64 - 1, sparse", "RF64Doctor",
       RF64File().fmt(2, 44100, 16).data(ByteList(4, 0)).tableEntry("big1", ~0ull).raw(
           riffChunkWithSize("big1", 0xFFFFFFFF, {})),
       sixGigabytes},
      {"RF64 ds64 size 0xFFFFFFFF", "RF64Doctor", RF64File().ds64Bytes(riffChunkWithSize("ds64", 0xFFFFFFFF, {}))},
      {"AU header size 0xFFFFFFFF", "AUDoctor", auWithDataSize(0).headerSize(0xFFFFFFFF)},
      {"AU header size 0xFFFFFFF0, sparse", "AUDoctor", auWithDataSize(0xFFFFFFFF).headerSize(0xFFFFFFF0), sixGigabytes},
  };
  TemporaryFolder folder;
  for (const HostileCase& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    const auto file = writeSparse(folder, "hostile", hostile.bytes, hostile.length);
    const Admission admission = admit(file);
    EXPECT_EQ(admission.doctor, hostile.doctor);
    EXPECT_FALSE(admission.chart.empty());
    EXPECT_LT(admission.rows, kSmallChart);
    std::filesystem::remove(file);
  }
}

}  // namespace
}  // namespace auscult
