#include "WAV64TestFile.h"
#include "support/TreatmentChecks.h"

#include "chart/Verdict.h"
#include "platform/QORLocalizedString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace auscult {
namespace {

using namespace test;

constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();

ByteList littleEndian64(uint64_t value)
{
  return Bytes().u64le(value).data();
}

// The data chunk a file made to test the chunk with ID needs to hold sound;
// none when that chunk is a data chunk itself.
ByteList soundBesides(const ByteList& id)
{
  return id == guid("data") ? ByteList{} : soundChunk();
}

TEST(WAV64Doctor, RecognisesLowerCaseRiffOnly)
{
  const struct {
    ByteList bytes;
    bool recognised;
  } cases[] = {
      {soundFile(), true},
      {Bytes().text("riff").data(), true},  // the other 12 GUID bytes are diagnose's to check
      {Bytes().text("RIFF").u32le(4).text("WAVE").data(), false},
      {Bytes().text("rif").data(), false},
      {{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bytes.begin(), c.bytes.end()));
    auto patient = QORFileReader::fromBytes(c.bytes);
    EXPECT_EQ(WAV64Doctor::canDiagnosePatient(*patient), c.recognised);
  }
  EXPECT_EQ(WAV64Doctor().name(), "Wave64");
}

// -- Header

// A bad GUID leaves nothing to walk; a file size past the end leads the
// chart, and the chunks of the whole file follow it.
TEST(WAV64DoctorHeader, EachBadFieldIsOneFindingWhosePatchRepairsIt)
{
  const ByteList sound = soundFile();
  const uint64_t length = sound.size();
  const auto with = [&sound](size_t offset, const ByteList& bytes) {
    ByteList changed = sound;
    std::copy(bytes.begin(), bytes.end(), changed.begin() + static_cast<std::ptrdiff_t>(offset));
    return changed;
  };
  ByteList cutShort = with(16, littleEndian64(30));
  cutShort.resize(30);  // ends inside the wave GUID
  ByteList sizedPastCut = cutShort;
  std::copy_n(littleEndian64(100).begin(), 8, sizedPastCut.begin() + 16);
  const ExpectedTreatment writeRIFFGUID = {"WAV64Doctor_treatment_badRIFFGUID_name",
                                           "WAV64Doctor_treatment_badRIFFGUID_description", TreatmentPrognosisFair, 0,
                                           {{4, bytesOf(wave64::kRIFFTail)}}};
  const auto setFileSize = [](uint64_t size) {
    return ExpectedTreatment{"WAV64Doctor_treatment_badFileSize_name", "WAV64Doctor_treatment_badFileSize_description",
                             TreatmentPrognosisGood, 0, {{16, littleEndian64(size)}}};
  };
  const ExpectedTreatment writeWaveGUID = {"WAV64Doctor_treatment_badRIFFHeader_name",
                                           "WAV64Doctor_treatment_badRIFFHeader_description", TreatmentPrognosisFair, 0,
                                           {{24, guid("wave")}}};
  const struct {
    const char* what;
    ByteList bytes;
    const char* titleKey;
    ExpectedTreatment treatment;
    size_t chunkRows;  // fmt and data after a file size finding
  } cases[] = {
      {"riff GUID", with(15, {0x01}), "WAV64Doctor_error_badRIFFGUID_title", writeRIFFGUID, 0},
      {"file size one too big", with(16, littleEndian64(length + 1)), "WAV64Doctor_error_badFileSize_title",
       setFileSize(length), 2},
      {"file size near 2^64", with(16, littleEndian64(kLargest)), "WAV64Doctor_error_badFileSize_title",
       setFileSize(length), 2},
      {"wave GUID", with(24, guid("WAVE")), "WAV64Doctor_error_badRIFFHeader_title", writeWaveGUID, 0},
      {"file of 30 bytes", cutShort, "WAV64Doctor_error_badRIFFHeader_title", writeWaveGUID, 0},
      // Ends inside the header: the size finding says all there is.
      {"file of 30 bytes sized 100", sizedPastCut, "WAV64Doctor_error_badFileSize_title", setFileSize(30), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Diagnosis diagnosis(c.bytes);
    EXPECT_EQ(diagnosis.result, c.chunkRows > 0) << "the walk ends at the last chunk";
    ASSERT_EQ(diagnosis.chart.size(), 1 + c.chunkRows) << "one header finding, then the chunk rows";
    for (size_t row = 1; row <= c.chunkRows; ++row)
      EXPECT_NE(diagnosis.chunkAt(row), nullptr);
    const auto error = diagnosis.errorAt(0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->title().key, c.titleKey);
    EXPECT_EQ(error->level(), ChartEntryLevelError);
    ASSERT_EQ(diagnosis.doctor.numberOfTreatments(), 1u);
    const auto& treatment = *diagnosis.doctor.treatmentAtIndex(0);
    EXPECT_EQ(error->treatments().at(0).get(), &treatment);
    expectTreatment(treatment, c.treatment);
    if (c.bytes.size() == sound.size()) {
      Diagnosis repaired(treated(c.bytes, treatment));
      EXPECT_TRUE(repaired.result);
      EXPECT_TRUE(isClean(repaired.chart));
    }
  }
}

TEST(WAV64DoctorHeader, AFileSizeBelowTheFileLengthPasses)
{
  const ByteList sound = soundFile();
  ByteList small = sound;
  const ByteList size = littleEndian64(sound.size() - 100);
  std::copy(size.begin(), size.end(), small.begin() + 16);
  Diagnosis diagnosis(small);
  EXPECT_TRUE(diagnosis.result);
  EXPECT_EQ(diagnosis.chart.size(), 2u);
  EXPECT_TRUE(isClean(diagnosis.chart));
}

// -- Walk

TEST(WAV64DoctorWalk, ChunksStartOnMultiplesOf8)
{
  // A chunk of size 100 at 40 ends at 140; the next one starts at 144.
  Bytes chunks;
  chunks.bytes(guid("abcd")).u64le(100).zeros(76).zeros(4);  // 40: unknown chunk, 76 data bytes, 4 alignment bytes
  chunk(chunks, guid("fmt "), pcmFormat());                  // 144
  chunks.bytes(soundChunk());                                // 184
  Diagnosis diagnosis(wave64File(chunks));
  EXPECT_TRUE(diagnosis.result);
  ASSERT_EQ(diagnosis.chart.size(), 3u);
  EXPECT_EQ(diagnosis.chunkAt(0)->length(), 76u);
  EXPECT_EQ(diagnosis.chunkAt(1)->chunkTitle().key, "WAV64Doctor_fmtChunk_title");
  EXPECT_EQ(diagnosis.chunkAt(2)->chunkTitle().key, "WAV64Doctor_dataChunk_title");
}

TEST(WAV64DoctorWalk, ReadsAChunkOnlyWhenMoreThanItsHeaderRemains)
{
  const struct {
    uint64_t trailingBytes;  // after a "fmt " and a "data" chunk that end at 112
    size_t entries;          // 8 bytes: the two chunks and the stray bytes' finding
  } cases[] = {{0, 2}, {8, 3}, {24, 2}, {32, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trailingBytes);
    Bytes chunks;
    chunk(chunks, guid("fmt "), pcmFormat()).bytes(soundChunk());
    if (c.trailingBytes >= 24)
      chunk(chunks, guid("junk"), ByteList(c.trailingBytes - 24, 0));
    else
      chunks.zeros(c.trailingBytes);
    Diagnosis diagnosis(wave64File(chunks));
    EXPECT_TRUE(diagnosis.result);
    EXPECT_EQ(diagnosis.chart.size(), c.entries);
  }
}

TEST(WAV64DoctorWalk, SizesThatWouldWrapOrRepeatEndTheWalk)
{
  // Each size is given to a second "data" chunk at 80, which the doctor
  // reports as a duplicate without looking at its size; the walk must then
  // end rather than wrap around or read the chunk at 80 again.
  const uint64_t sizes[] = {
      0,               // N = P: the same chunk again
      kLargest,        // P + Z wraps
      kLargest - 83,   // P + Z = 2^64 − 4 fits, but rounding it up to 8 wraps
      kLargest - 200,  // far beyond the end of the file
      1000,            // beyond the end of the file
  };
  for (const uint64_t size : sizes) {
    SCOPED_TRACE(size);
    Bytes chunks;
    chunk(chunks, guid("data"), ByteList(16, 0x44));
    chunks.bytes(guid("data")).u64le(size).zeros(16);  // 80
    chunk(chunks, guid("junk"), ByteList(8, 0));
    Diagnosis diagnosis(wave64File(chunks));
    EXPECT_TRUE(diagnosis.result);
    EXPECT_EQ(diagnosis.chart.size(), 2u);
    EXPECT_NE(diagnosis.errorAt(1), nullptr);
  }
}

TEST(WAV64DoctorWalk, ASizeBelowTheHeaderIsAChunkPastTheEnd)
{
  for (const uint64_t size : {uint64_t{0}, uint64_t{8}, uint64_t{23}}) {
    SCOPED_TRACE(size);
    Bytes chunks;
    chunk(chunks, guid("fmt "), pcmFormat());
    chunk(chunks, guid("data"), ByteList(16, 0), size);  // 80
    const ByteList bytes = wave64File(chunks);
    Diagnosis diagnosis(bytes);
    EXPECT_FALSE(diagnosis.result);
    ASSERT_EQ(diagnosis.chart.size(), 2u);
    const auto error = diagnosis.errorAt(1);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->level(), ChartEntryLevelError);
    EXPECT_EQ(error->title().text, localizedFormat("Doctor_error_title", "data").text);
    // The repair lets the chunk reach the end of the file.
    ASSERT_EQ(diagnosis.doctor.numberOfTreatments(), 1u);
    const auto& patch = *diagnosis.doctor.treatmentAtIndex(0)->objectInDataTreatmentsAtIndex(0);
    EXPECT_EQ(patch.position(), 80u + 16u);
    EXPECT_EQ(patch.data(), littleEndian64(bytes.size() - 80));
  }
}

TEST(WAV64DoctorWalk, AFileWithoutADataChunkHasNoSound)
{
  constexpr const char* kNoSound = "WAV64Doctor_error_missingdata_title";
  constexpr const char* kLengthError = "Doctor_error_title";
  ByteList almostData = guid("data");
  almostData[15] ^= 0x01;
  const struct {
    const char* what;
    ByteList chunks;
    std::vector<std::string> rows;  // chunk title keys, or error title keys
    Verdict verdict;
  } cases[] = {
      {"only a junk chunk", wave64Chunk("junk", ByteList(8, 0)), {"Doctor_junkChunk_title", kNoSound},
       Verdict::broken},
      {"only a format chunk", wave64Chunk("fmt ", pcmFormat()), {"WAV64Doctor_fmtChunk_title", kNoSound},
       Verdict::broken},
      {"a GUID like data's but for its last byte", wave64Chunk(almostData, ByteList(8, 0)),
       {"ChunkChartEntry_unknown_title", kNoSound}, Verdict::broken},
      {"format and data", Bytes().bytes(wave64Chunk("fmt ", pcmFormat())).bytes(soundChunk()).data(),
       {"WAV64Doctor_fmtChunk_title", "WAV64Doctor_dataChunk_title"}, Verdict::done},
      {"two data chunks", Bytes().bytes(soundChunk()).bytes(soundChunk()).data(),
       {"WAV64Doctor_dataChunk_title", "Doctor_duplicateChunk_title"}, Verdict::repairable},
      // A chunk whose row is an error ends the walk, which then cannot say what follows.
      {"a data chunk past the end of the file", Bytes().bytes(guid("data")).u64le(24 + 100).zeros(8).data(),
       {kLengthError}, Verdict::repairable},
      {"a format chunk without channels ahead of the data",
       Bytes().bytes(wave64Chunk("fmt ", pcmFormat(0))).bytes(soundChunk()).data(), {"WAV64Doctor_fmtChunk_title"},
       Verdict::broken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Diagnosis diagnosis(wave64File(c.chunks));
    std::vector<std::string> rows;
    for (size_t i = 0; i < diagnosis.chart.size(); ++i) {
      const auto row = diagnosis.chunkAt(i);
      rows.push_back(row ? row->chunkTitle().key : diagnosis.chart[i]->title().key);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(verdictOnChart(diagnosis.chart, diagnosis.result, diagnosis.doctor.numberOfTreatments() > 0),
              c.verdict);
    if (rows.back() == kNoSound) {
      const auto finding = diagnosis.errorAt(rows.size() - 1);
      EXPECT_EQ(finding->level(), ChartEntryLevelError);
      EXPECT_EQ(finding->description().key, "WAV64Doctor_error_missingdata_description");
      EXPECT_TRUE(finding->treatments().empty());
    }
  }
}

TEST(WAV64DoctorWalk, AnErrorRowEndsTheWalk)
{
  Bytes chunks;
  chunk(chunks, guid("fmt "), pcmFormat(0));  // no channels: level Error
  chunk(chunks, guid("data"), ByteList(8, 0));
  Diagnosis diagnosis(wave64File(chunks));
  EXPECT_FALSE(diagnosis.result);
  ASSERT_EQ(diagnosis.chart.size(), 1u);
  EXPECT_EQ(diagnosis.chart[0]->level(), ChartEntryLevelError);
  EXPECT_TRUE(diagnosis.chart[0]->contents().at(1).error());
}

// -- Dispatch

TEST(WAV64DoctorDispatch, TheWholeGUIDChoosesTheReader)
{
  ByteList almostFormat = guid("fmt ");
  almostFormat[15] ^= 0x01;
  const struct {
    const char* what;
    ByteList id;
    uint32_t code;          // of the row
    const char* titleKey;   // of the row's chunk title
    const char* firstRowKey;
    ByteList data = pcmFormat();  // 16 bytes
  } cases[] = {
      {"fmt", guid("fmt "), 0, "WAV64Doctor_fmtChunk_title", "WAV64Doctor_fmtChunk_contentItem_compressionCode"},
      {"data", guid("data"), 0, "WAV64Doctor_dataChunk_title", "WAV64Doctor_dataChunk_contentItem_soundData"},
      {"fact", guid("fact"), 0, "WAV64Doctor_factChunk_title", "WAV64Doctor_factChunk_contentItem_data"},
      {"marker", markerGUID(), 0, "WAV64Doctor_markerChunk_title",
       "WAV64Doctor_markerChunk_contentItem_numberOfMarkers", Bytes().u32le(0).zeros(12).data()},
      {"iXML", guid("iXML"), fourCharCode("iXML"), "Doctor_iXMLChunk_title", "Doctor_dataItem_title",
       Bytes().text("<BWFXML/>       ").data()},  // its 16 bytes are read as XML
      {"junk", guid("junk"), fourCharCode("JUNK"), "Doctor_junkChunk_title", "Doctor_dataItem_title"},
      {"QOAn", qorvexGUID("QOAn"), fourCharCode("QOAn"), "Doctor_QOAnChunk_title", "Doctor_dataItem_title"},
      {"QOmd", qorvexGUID("QOmd"), fourCharCode("QOmd"), "Doctor_QOmdChunk_title", "Doctor_dataItem_title"},
      {"fmt with its last byte changed", almostFormat, 0, "ChunkChartEntry_unknown_title", "Doctor_dataItem_unknown"},
      {"QOAn with the standard tail", guid("QOAn"), 0, "ChunkChartEntry_unknown_title", "Doctor_dataItem_unknown"},
      {"junk with the private tail", qorvexGUID("junk"), 0, "ChunkChartEntry_unknown_title",
       "Doctor_dataItem_unknown"},
      {"RIFF JUNK ID", guid("JUNK"), 0, "ChunkChartEntry_unknown_title", "Doctor_dataItem_unknown"},
      {"anal has no Wave64 GUID", guid("anal"), 0, "ChunkChartEntry_unknown_title", "Doctor_dataItem_unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes chunks;
    chunk(chunks, c.id, c.data).bytes(soundBesides(c.id));
    Diagnosis diagnosis(wave64File(chunks));
    EXPECT_TRUE(diagnosis.result);
    EXPECT_TRUE(isClean(diagnosis.chart));
    const auto row = diagnosis.chunkAt(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->code(), c.code);
    EXPECT_EQ(row->chunkTitle().key, c.titleKey);
    EXPECT_EQ(row->length(), 16u);
    ASSERT_FALSE(row->contents().empty());
    EXPECT_EQ(row->contents()[0].name().key, c.firstRowKey);
  }
}

TEST(WAV64DoctorDispatch, ReadsTheWAVEChunksUnderItsOwnKeys)
{
  Bytes bext;
  bext.text("A take").zeros(250)  // 0: description, 256 bytes
      .zeros(32 + 32 + 10 + 8)    // 256: originator, reference, date, time
      .u64le(48000)               // 338: time reference
      .zeros(602 - 346)           // 346: version, UMID, reserved
      .text("A=PCM");             // 602: coding history
  Bytes chunks;
  chunk(chunks, guid("fmt "), Bytes().bytes(pcmFormat()).u16le(2).u16le(0xABCD).data());  // 18 + 2 extra bytes
  chunk(chunks, guid("bext"), bext.data());
  chunk(chunks, guid("fact"), Bytes().u32le(10).data());
  chunk(chunks, guid("data"), ByteList(100, 0x22));
  Diagnosis diagnosis(wave64File(chunks));
  EXPECT_TRUE(diagnosis.result);
  ASSERT_EQ(diagnosis.chart.size(), 4u);
  EXPECT_TRUE(isClean(diagnosis.chart));

  const struct {
    const char* titleKey;
    uint64_t length;
    size_t rows;
  } expected[] = {
      {"WAV64Doctor_fmtChunk_title", 20, 8},
      // The eight fields under Wave64's keys, and five decoded rows every
      // doctor shares: version, history line and part, two times.
      {"WAV64Doctor_bextChunk_title", 607, 13},
      {"WAV64Doctor_factChunk_title", 4, 1},
      {"WAV64Doctor_dataChunk_title", 100, 1},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].titleKey);
    const auto row = diagnosis.chunkAt(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->code(), 0u);
    EXPECT_EQ(row->chunkTitle().key, expected[i].titleKey);
    EXPECT_EQ(row->title().text, localizedFormat("ChunkChartEntry_known_title", row->chunkTitle().text).text);
    EXPECT_EQ(row->length(), expected[i].length);
    EXPECT_EQ(row->contents().size(), expected[i].rows);
    for (const auto& content : row->contents())
      EXPECT_TRUE(content.name().key.starts_with("WAV64Doctor_") || content.name().key.starts_with("Doctor_bext_"))
          << content.name().key;
  }
  // The data preview shows the chunk's first 18 bytes.
  EXPECT_EQ(diagnosis.chunkAt(3)->contents()[0].bytesString(), "2222 2222 2222 2222 2222 2222 2222 2222...");
}

// -- Alignment bytes, not pad bytes

TEST(WAV64DoctorAlignment, AnOddLengthIsNotTestedForAPadByte)
{
  // Each chunk of 3 data bytes is followed by 5 alignment bytes that are not
  // zero; a RIFF pad test would call that a pad or chunk error.
  const ByteList ids[] = {guid("data"), guid("fact"), guid("iXML"), guid("junk"), qorvexGUID("QOAn"),
                          qorvexGUID("QOmd"), guid("zzzz")};
  for (const ByteList& id : ids) {
    SCOPED_TRACE(std::string(id.begin(), id.begin() + 4));
    Bytes chunks;
    chunks.bytes(id).u64le(27).text("   ").text("LIST!");  // 40: 3 data bytes (blank, as an unfilled iXML), 5 alignment bytes
    chunk(chunks, guid("junk"), ByteList(8, 0));           // 72
    chunks.bytes(soundBesides(id));                         // 104
    Diagnosis diagnosis(wave64File(chunks));
    EXPECT_TRUE(diagnosis.result);
    ASSERT_EQ(diagnosis.chart.size(), id == guid("data") ? 2u : 3u);
    EXPECT_NE(diagnosis.chunkAt(0), nullptr);
    EXPECT_EQ(diagnosis.chunkAt(1)->code(), fourCharCode("JUNK"));
    EXPECT_EQ(diagnosis.chunkAt(0)->length(), 3u);
    EXPECT_TRUE(isClean(diagnosis.chart));
    EXPECT_EQ(diagnosis.doctor.numberOfTreatments(), 0u);
  }
}

TEST(WAV64DoctorAlignment, AnOddFormatChunkIsMeasuredAgainstItsMinimum)
{
  // Without a pad test an odd length is checked against the range like any other.
  const struct {
    uint64_t length;
    bool tooSmall;
  } cases[] = {{15, true}, {17, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    ByteList format = pcmFormat();
    format.resize(c.length, 0);
    Bytes chunks;
    chunk(chunks, guid("fmt "), format).bytes(soundChunk());
    Diagnosis diagnosis(wave64File(chunks));
    EXPECT_EQ(diagnosis.result, !c.tooSmall);
    ASSERT_EQ(diagnosis.chart.size(), c.tooSmall ? 1u : 2u) << "the error ends the walk";
    EXPECT_EQ(diagnosis.errorAt(0) != nullptr, c.tooSmall);
  }
}

// -- A chunk that runs past the end of the file

TEST(WAV64DoctorLength, TheRepairWritesTheWholeSizeFieldSoTheChunkEndsAtTheEnd)
{
  ByteList format = pcmFormat();
  format.resize(700, 0);
  const struct {
    const char* what;
    ByteList id;
    ByteList data = ByteList(700, 0);
    // The copy's format chunk follows its audio: a finding of its own.
    bool formatAfterAudio = false;
  } cases[] = {
      {"data", guid("data")}, {"fmt", guid("fmt "), format, true}, {"fact", guid("fact")},
      {"bext", guid("bext")}, {"iXML", guid("iXML")},        {"junk", guid("junk")},
      {"marker", markerGUID()}, {"unknown", guid("zzzz")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes chunks;
    chunks.bytes(soundBesides(c.id));                       // 40: the sound, when the chunk is not it
    chunk(chunks, guid("fact"), Bytes().u32le(4).data());  // a chunk before it
    const uint64_t at = 40 + chunks.data().size();
    // The chunk under test claims 4 GiB + 700 bytes of data but holds 700.
    chunks.bytes(c.id).u64le(24 + (uint64_t{1} << 32) + 700).bytes(c.data);
    const ByteList bytes = wave64File(chunks);
    Diagnosis diagnosis(bytes);
    EXPECT_FALSE(diagnosis.result);
    const auto error = std::dynamic_pointer_cast<ErrorChartEntry>(diagnosis.chart.back());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->level(), ChartEntryLevelError);
    ASSERT_EQ(diagnosis.doctor.numberOfTreatments(), 1u);
    const Treatment& treatment = *diagnosis.doctor.treatmentAtIndex(0);
    EXPECT_EQ(treatment.description().key, "Doctor_lengthError_treatment_description");
    EXPECT_EQ(treatment.fileLength(), 0u);
    ASSERT_EQ(treatment.countOfDataTreatments(), 1u);
    // All 8 bytes of the size field, L − P, so its upper half is cleared too.
    EXPECT_EQ(treatment.objectInDataTreatmentsAtIndex(0)->position(), at + 16u);
    EXPECT_EQ(treatment.objectInDataTreatmentsAtIndex(0)->data(), littleEndian64(bytes.size() - at));

    Diagnosis repaired(treated(bytes, treatment));
    EXPECT_TRUE(repaired.result);
    ASSERT_EQ(repaired.chart.size(), diagnosis.chart.size() + (c.formatAfterAudio ? 1 : 0));
    EXPECT_EQ(repaired.chunkAt(diagnosis.chart.size() - 1)->length(), 700u);
    if (c.formatAfterAudio) {
      EXPECT_EQ(repaired.chart.back()->title().key, "Doctor_formatAfterAudio_title");
      repaired.chart.pop_back();
    }
    EXPECT_TRUE(isClean(repaired.chart));
  }
}

TEST(WAV64DoctorLength, AHeaderCutShortByTheEndOfTheFileIsExtendedToAnEmptyChunk)
{
  // The first chunk is read even when the file ends inside its header.
  const ByteList bytes = Bytes().bytes(wave64File({})).bytes(guid("data")).u32le(24).data();  // 40: GUID and half a size
  Diagnosis diagnosis(bytes);
  EXPECT_FALSE(diagnosis.result);
  // The cut before the header is offered first (its trial judges it).
  ASSERT_EQ(diagnosis.doctor.numberOfTreatments(), 2u);
  EXPECT_EQ(diagnosis.doctor.treatmentAtIndex(0)->fileLength(), 40u);
  const Treatment& treatment = *diagnosis.doctor.treatmentAtIndex(1);
  EXPECT_EQ(treatment.fileLength(), 64u);
  ASSERT_EQ(treatment.countOfDataTreatments(), 1u);
  EXPECT_EQ(treatment.objectInDataTreatmentsAtIndex(0)->position(), 56u);
  EXPECT_EQ(treatment.objectInDataTreatmentsAtIndex(0)->data(), littleEndian64(24));
}

// -- Repeated chunks

TEST(WAV64DoctorDuplicate, ASecondChunkOfAOnceOnlyKindBecomesAJunkChunk)
{
  const ByteList markers = Bytes().u32le(0).data();
  const struct {
    const char* what;
    ByteList id;
    ByteList data;
    std::string name;  // as the finding's title shows it
  } cases[] = {
      {"fmt", guid("fmt "), pcmFormat(), "fmt "},
      {"data", guid("data"), ByteList(8, 0x33), "data"},
      {"bext", guid("bext"), ByteList(602, 0), "bext"},
      {"marker", markerGUID(), markers, "marker"},
      {"iXML", guid("iXML"), Bytes().text("<a></a> ").data(), "iXML"},
      {"QOAn", qorvexGUID("QOAn"), ByteList(8, 0), "QOAn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes chunks;
    chunk(chunks, c.id, c.data);  // 40
    chunk(chunks, c.id, c.data);
    chunks.bytes(soundBesides(c.id));
    const ByteList bytes = wave64File(chunks);
    const uint64_t secondAt = 40 + 24 + (c.data.size() + 7) / 8 * 8;
    Diagnosis diagnosis(bytes);
    EXPECT_TRUE(diagnosis.result) << "the walk goes on";
    const auto error = diagnosis.errorAt(1);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->level(), ChartEntryLevelWarning);
    EXPECT_FALSE(error->isIndented());
    EXPECT_EQ(error->title().text, localizedFormat("Doctor_duplicateChunk_title", c.name).text);
    ASSERT_EQ(diagnosis.doctor.numberOfTreatments(), 1u);
    const Treatment& treatment = *diagnosis.doctor.treatmentAtIndex(0);
    // The 16-byte junk GUID over the second chunk's GUID; its size stays.
    expectTreatment(treatment, {"WAV64Doctor_duplicateChunk_treatment_name",
                                "WAV64Doctor_duplicateChunk_treatment_description", TreatmentPrognosisGood, 0,
                                {{secondAt, guid("junk")}}});

    Diagnosis repaired(treated(bytes, treatment));
    EXPECT_TRUE(repaired.result);
    EXPECT_TRUE(isClean(repaired.chart));
    ASSERT_EQ(repaired.chart.size(), diagnosis.chart.size());
    ASSERT_NE(repaired.chunkAt(1), nullptr);
    EXPECT_EQ(repaired.chunkAt(1)->code(), fourCharCode("JUNK"));
    EXPECT_EQ(repaired.chunkAt(1)->length(), c.data.size());
  }
}

TEST(WAV64DoctorDuplicate, RepeatableKindsAreDecodedEachTime)
{
  Bytes more;
  chunk(more, guid("fact"), Bytes().u32le(1).data());
  chunk(more, guid("fact"), Bytes().u32le(2).data());
  chunk(more, guid("junk"), ByteList(8, 0));
  chunk(more, guid("junk"), ByteList(8, 0));
  chunk(more, guid("zzzz"), ByteList(8, 0));  // unknown GUIDs, all with code 0
  chunk(more, guid("yyyy"), ByteList(8, 0));
  Diagnosis diagnosis(soundFile(more));
  EXPECT_TRUE(diagnosis.result);
  EXPECT_EQ(diagnosis.chart.size(), 8u);
  EXPECT_TRUE(isClean(diagnosis.chart));
  EXPECT_EQ(diagnosis.doctor.numberOfTreatments(), 0u);
}

// -- Texts

std::string contentsOf(const std::filesystem::path& file)
{
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WAV64DoctorTexts, EveryWAVEKeyOfTheSharedChunksHasAWave64Twin)
{
  const std::filesystem::path table =
      std::filesystem::path(AUSCULT_SOURCE_DIR) / "resources" / "strings" / "en" / "WAVEDoctor.strings";
  if (!std::filesystem::exists(table))
    GTEST_SKIP() << "no WAVE string table yet";
  std::istringstream lines(contentsOf(table));
  std::string line;
  int twins = 0;
  while (std::getline(lines, line)) {
    const size_t separator = line.find(" = ");
    if (separator == std::string::npos || line.starts_with('#'))
      continue;
    const std::string key = line.substr(0, separator);
    for (const char* chunk : {"WAVEDoctor_fmtChunk", "WAVEDoctor_dataChunk", "WAVEDoctor_factChunk",
                              "WAVEDoctor_bextChunk"}) {
      if (key.starts_with(chunk)) {
        EXPECT_TRUE(hasLocalizedString("WAV64Doctor_" + key.substr(std::string("WAVEDoctor_").size()))) << key;
        ++twins;
      }
    }
  }
  EXPECT_GE(twins, 30);
}

}  // namespace
}  // namespace auscult
