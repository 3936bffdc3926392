// The CAF doctor's walk: the desc-first check, 64-bit sizes and the size -1,
// the checks after the walk, and its duplicate and length findings.
#include "CAFTestFile.h"

#include "chart/Verdict.h"
#include "platform/FourCharCode.h"

#include <gtest/gtest.h>

#include <string>

namespace auscult {
namespace {

using test::Bytes;
using test::ByteList;
using test::CAFDiagnosis;
using test::CAFFile;
using test::Desc;
using test::diagnoseCAF;
using test::expectTreatment;
using test::Patch;
using test::patchesOf;
using test::soundData;
using test::soundFile;

// The unsigned form of -1, which CAF allows as the size of a data chunk that runs to the end of
// the file. Tests also give it to other chunks, where it has to count as a size past the end.
constexpr uint64_t kToEndOfFile = ~uint64_t{0};
// Only the key is compared in the walk's table. The title itself also carries the chunk's ID,
// which the tests of single findings check.
constexpr const char* kDuplicate = "Doctor_duplicateChunk_title";
constexpr const char* kLengthError = "Doctor_error_title";

// Each row of the chart by what it is: a chunk row by its ID, any other by its title key.
std::vector<std::string> rowsOf(const CAFDiagnosis& diagnosis)
{
  // The rows keep the order of the chart, so an expected list also shows where the walk stopped:
  // chunks after that point have no row.
  std::vector<std::string> rows;
  for (const auto& entry : diagnosis.chart) {
    // The cast tells the two kinds of row apart. Title keys are compared instead of title texts,
    // so the expectations don't depend on the wording of the strings.
    if (const auto* chunk = dynamic_cast<const ChunkChartEntry*>(entry.get()))
      rows.push_back(stringWithFourCharCode(chunk->code()));
    else
      rows.push_back(entry->title().key);
  }
  return rows;
}

// Recognition rests on the first four bytes alone and on their case. A bare "caff" without version
// or flags is accepted, and the walk then reports what is lacking. Three bytes must give false,
// not a read beyond the end.
TEST(CAFDoctor, RecognisesFilesThatStartWithCaff)
{
  const struct {
    ByteList bytes;
    bool recognised;
  } cases[] = {
      {soundFile(), true},
      {Bytes().text("caff"), true},
      {Bytes().text("CAFF").u32be(0x00010000), false},
      {Bytes().text("caf"), false},
      {Bytes().text("RIFF").u32be(4).text("WAVE"), false},
  };
  for (const auto& c : cases) {
    // Built from a range because the bytes may contain zeros: "CAFF" is followed by 00 01 00 00,
    // and a C string would end there.
    SCOPED_TRACE(std::string(c.bytes.begin(), c.bytes.end()));
    auto patient = QORFileReader::fromBytes(c.bytes);
    EXPECT_EQ(CAFDoctor::canDiagnosePatient(*patient), c.recognised);
  }
}

TEST(CAFDoctor, WalksTheChunksAndChecksWhatTheDescriptionNeeds)
{
  // Two bytes for each of the 6 channels make 12 bytes per packet, so the description is
  // consistent and only the channel count calls for a chan chunk.
  const Desc sixChannels = {.bytesPerPacket = 12, .channels = 6};
  // Zero bytes per packet means that packet sizes vary, so the packets can only be told apart with
  // a pakt chunk.
  const Desc variablePackets = {.formatID = "alac", .bytesPerPacket = 0, .framesPerPacket = 4096};
  // The reverse case: packets of a fixed 8 bytes whose frame count varies. It shows that either
  // zero alone makes a pakt chunk necessary.
  const Desc variableFrames = {.formatID = "xxxx", .bytesPerPacket = 8, .framesPerPacket = 0};
  // A channel layout by its tag alone: tag, bitmap, no descriptions.
  const ByteList layoutTag = Bytes().u32be(0x00790006).u32be(0).u32be(0);
  // One packet with 4096 valid frames, no priming and no remainder frames, then a table with one
  // entry. The entry 0x20 has its high bit clear, so it is a complete one-byte number, 32. In all
  // 25 bytes.
  const ByteList packetTable = Bytes().u64be(1).u64be(4096).u32be(0).u32be(0).u8(0x20);
  const ByteList chunkLookalike = Bytes().text("abcd").u64be(0);

  // The rows on trailing zeros differ by one byte. Eleven zeros are too few for a 12-byte chunk
  // header and pass as padding. Twelve make a whole header with an ID of four zero bytes and size
  // 0, so the walk finds an unknown chunk there and fails. Fewer than twelve bytes that are not
  // all zero become stray bytes, which leave the result true.
  const struct {
    const char* what;
    ByteList file;
    // False after an unknown chunk, a first chunk other than desc, a length error or a missing
    // chunk. Duplicates and stray bytes are warnings and leave it true.
    bool result;
    // An error that ends the walk is the last row. After the unknown chunk abcd, for example, the
    // data chunk behind it has no row, and no missing data is reported either.
    std::vector<std::string> rows;
  } cases[] = {
      {"desc and data", soundFile(), true, {"desc", "data"}},
      {"chan at offset 8", CAFFile().chunk("chan", layoutTag).chunk("desc", Desc()), false,
       {"CAFDoctor_error_descNotFirst_title"}},
      {"too short for a first chunk", Bytes().text("caff").u16be(1), false, {"CAFDoctor_error_descNotFirst_title"}},
      {"data of size -1 last", CAFFile().chunk("desc", Desc()).chunk("data", kToEndOfFile, soundData()), true,
       {"desc", "data"}},
      {"data of size -1, more chunks after", CAFFile().chunk("desc", Desc()).chunk("data", kToEndOfFile, soundData())
                                                 .chunk("abcd", {}).chunk("data", soundData()),
       true, {"desc", "data"}},
      {"2 channels, no chan", soundFile(Desc{.channels = 2}), true, {"desc", "data"}},
      {"6 channels, no chan", soundFile(sixChannels), false, {"desc", "data", "CAFDoctor_error_chanMissing_title"}},
      {"6 channels, chan of 12 bytes",
       CAFFile().chunk("desc", sixChannels).chunk("chan", layoutTag).chunk("data", soundData()), true,
       {"desc", "chan", "data"}},
      {"no bytes per packet, no pakt", soundFile(variablePackets), false,
       {"desc", "data", "CAFDoctor_error_paktMissing_title"}},
      {"no frames per packet, no pakt", soundFile(variableFrames), false,
       {"desc", "data", "CAFDoctor_error_paktMissing_title"}},
      {"variable packets with pakt",
       CAFFile().chunk("desc", variablePackets).chunk("data", soundData()).chunk("pakt", packetTable), true,
       {"desc", "data", "pakt"}},
      {"no data", CAFFile().chunk("desc", Desc()).chunk("free", Bytes().zeros(4)), false,
       {"desc", "free", "CAFDoctor_error_dataMissing_title"}},
      {"no data comes before no chan", CAFFile().chunk("desc", sixChannels), false,
       {"desc", "CAFDoctor_error_dataMissing_title"}},
      {"unknown chunk abcd", CAFFile().chunk("desc", Desc()).chunk("abcd", {}).chunk("data", soundData()), false,
       {"desc", "CAFDoctor_error_unknownChunk_title"}},
      {"four blanks find no reader", CAFFile().chunk("desc", Desc()).chunk("    ", {}).chunk("data", soundData()), false,
       {"desc", "CAFDoctor_error_unknownChunk_title"}},
      {"second desc", CAFFile().chunk("desc", Desc()).chunk("desc", Desc()).chunk("data", soundData()), true,
       {"desc", kDuplicate, "data"}},
      {"second data", CAFFile().chunk("desc", Desc()).chunk("data", soundData()).chunk("data", soundData()), true,
       {"desc", "data", kDuplicate}},
      {"second free", CAFFile().chunk("desc", Desc()).chunk("free", {}).chunk("free", {}).chunk("data", soundData()),
       true, {"desc", "free", "free", "data"}},
      {"desc of 30 bytes", CAFFile().chunk("desc", Bytes().zeros(30)).chunk("data", soundData()), false,
       {kLengthError}},
      {"data past the end", CAFFile().chunk("desc", Desc()).chunk("data", 100, soundData()), false,
       {"desc", kLengthError}},
      // A duplicate is reported before its size is checked; the walk ends
      // where its size points beyond the end.
      {"duplicate data past the end", CAFFile().chunk("desc", Desc()).chunk("data", soundData()).chunk("data", 100, {}),
       true, {"desc", "data", kDuplicate}},
      // Position + 12 + size passes 2^64 and would wrap back into this
      // chunk's header: it counts as beyond the end of the file.
      {"duplicate data whose size wraps",
       CAFFile().chunk("desc", Desc()).chunk("data", soundData()).chunk("data", kToEndOfFile - 20, soundData()), true,
       {"desc", "data", kDuplicate}},
      {"duplicate data of size -1",
       CAFFile().chunk("desc", Desc()).chunk("data", soundData()).chunk("data", kToEndOfFile, soundData())
           .chunk("abcd", {}),
       true, {"desc", "data", kDuplicate}},
      {"free of size -1", CAFFile().chunk("desc", Desc()).chunk("data", soundData()).chunk("free", kToEndOfFile, {}),
       false, {"desc", "data", kLengthError}},
      // The file ends inside a chunk header: the chunk's data lies past the end.
      {"header cut short", CAFFile().chunk("desc", Desc()).chunk("data", soundData()).raw(Bytes().text("free").u16be(0)),
       true, {"desc", "data", "Doctor_strayBytes_title"}},
      // A zero pad byte after odd-sized data, as libsndfile writes ALAC files.
      {"one zero byte after the last chunk", CAFFile().chunk("desc", Desc()).chunk("data", Bytes().zeros(5)).raw({0}),
       true, {"desc", "data"}},
      {"eleven zero bytes after the last chunk", soundFile().raw(ByteList(11, 0)), true, {"desc", "data"}},
      {"twelve zero bytes after the last chunk", soundFile().raw(ByteList(12, 0)), false,
       {"desc", "data", "CAFDoctor_error_unknownChunk_title"}},
      {"a non-zero byte after the last chunk", soundFile().raw({0, 1}), true,
       {"desc", "data", "Doctor_strayBytes_title"}},
      {"shared readers' chunks, odd sizes",
       CAFFile().chunk("desc", Desc()).chunk("iXML", Bytes().text("<a/>x")).chunk("JUNK", Bytes().zeros(3))
           .chunk("data", soundData()),
       true, {"desc", "iXML", "JUNK", "data"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CAFDiagnosis diagnosis = diagnoseCAF(c.file);
    // The result and the rows are checked apart, as a true result alone wouldn't show whether the
    // walk reached the last chunk. Neither check stops the loop, so one failing case doesn't hide
    // the others.
    EXPECT_EQ(diagnosis.result, c.result);
    EXPECT_EQ(rowsOf(diagnosis), c.rows);
  }
}

// The desc chunk must come first, and one that comes later doesn't make up for it. The doctor
// stops with a single error that names the chunk it found at offset 8.
TEST(CAFDoctor, NamesTheChunkThatStandsInPlaceOfDesc)
{
  const struct {
    const char* id;
    // The ID as it stands in the description, with markup characters escaped. The four bytes a<&b
    // come from the file and would otherwise be read as markup.
    const char* shown;
  } cases[] = {{"chan", "chan"}, {"a<&b", "a&lt;&amp;b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const CAFDiagnosis diagnosis = diagnoseCAF(CAFFile().chunk(c.id, Bytes().zeros(12)).chunk("desc", Desc()));
    // One row in all: neither the chunk in the wrong place nor the desc chunk after it is listed.
    // The assertion also makes the index 0 below valid.
    ASSERT_EQ(diagnosis.size(), 1u);
    const ErrorChartEntry* error = diagnosis.error(0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->level(), ChartEntryLevelError);
    EXPECT_EQ(error->description(), localizedFormat("CAFDoctor_error_descNotFirst_description", c.shown));
    // The error has no repair to offer.
    EXPECT_TRUE(error->treatments().empty());
  }
}

TEST(CAFDoctor, NamesAnUnknownChunk)
{
  // The empty abcd chunk lies at 52, after desc. The file has no data chunk, but the unknown chunk
  // ends the walk first.
  const CAFDiagnosis diagnosis = diagnoseCAF(CAFFile().chunk("desc", Desc()).chunk("abcd", {}));
  // The index counts all rows of the chart: row 0 is desc, row 1 the error.
  const ErrorChartEntry* error = diagnosis.error(1);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->level(), ChartEntryLevelError);
  EXPECT_EQ(error->description(), localizedFormat("CAFDoctor_error_unknownChunk_description", "abcd"));
  // Looks at the treatments of the whole diagnosis, not just those of this error.
  EXPECT_TRUE(diagnosis.treatments.empty());
}

TEST(CAFDoctor, RenamesASecondChunkFreeAndKeepsTheFirstDescription)
{
  // desc at 8, the second desc at 52 (8 + 12 + 32), its data at 64.
  const CAFDiagnosis diagnosis = diagnoseCAF(
      CAFFile().chunk("desc", Desc{.sampleRate = 48000}).chunk("desc", Desc{.sampleRate = 8000}).chunk("data", soundData()));
  // The finding takes the place of a chunk row: the second desc gets no row of its own.
  const ErrorChartEntry* duplicate = diagnosis.error(1);
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(duplicate->title(), localizedFormat("Doctor_duplicateChunk_title", "desc"));
  EXPECT_EQ(duplicate->level(), ChartEntryLevelWarning);
  ASSERT_EQ(duplicate->treatments().size(), 1u);
  const Treatment& rename = *duplicate->treatments()[0];
  EXPECT_EQ(rename.description(), localizedFormat("CAFDoctor_duplicateChunk_treatment_description", "desc"));
  EXPECT_EQ(rename.prognosis(), TreatmentPrognosisGood);
  // The repair works in place. The new ID is as long as the old one and the size field stays, so
  // no other byte of the file has to move.
  EXPECT_FALSE(rename.rewrite());
  // The four ID bytes at 52 are the whole patch. The size of 32 after them remains right, and a
  // reader steps over the chunk as free space.
  EXPECT_EQ(patchesOf(rename), (std::vector<Patch>{{52, Bytes().text("free").data()}}));
  EXPECT_EQ(diagnosis.treatments.size(), 1u);
  // The first description counts. If the second were read in as well, the rate would be 8000, and
  // the audio would be judged by the wrong format.
  EXPECT_EQ(diagnosis.desc.mSampleRate, 48000);
}

TEST(CAFDoctor, SetsTheWholeSizeFieldOfAChunkPastTheEnd)
{
  // desc at 8, data at 52: its size field at 56, its data at 64.
  const ByteList file = CAFFile().chunk("desc", Desc()).chunk("data", 0x100000000, soundData(2));
  // The claimed size is 2^32, whose lower 32 bits are all zero. Code that kept just those bits
  // would see an empty chunk that fits, and would report nothing.
  const CAFDiagnosis diagnosis = diagnoseCAF(file);
  ASSERT_EQ(diagnosis.size(), 2u);
  const ErrorChartEntry* error = diagnosis.error(1);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->title(), localizedFormat("Doctor_error_title", "data"));
  EXPECT_EQ(error->level(), ChartEntryLevelError);
  EXPECT_EQ(error->description().key, "Doctor_error_descriptionPrefix");
  // The message gives the claimed size in full, 4294967296, so it isn't shortened to 32 bits on
  // its way into the text either.
  EXPECT_NE(error->description().text.find("4294967296"), std::string::npos) << error->description().text;
  ASSERT_EQ(error->treatments().size(), 1u);
  // Two frames of 4 bytes and the 4-byte edit count leave 12 bytes from 64 to the end at 76, so
  // the patch writes 12. It has to cover all eight bytes: with the lower four alone, the upper
  // half would keep its 1 and the size would still be far past the end.
  test::expectTreatment(*error->treatments()[0],
                        {"Doctor_lengthError_treatment_name", "Doctor_lengthError_treatment_description",
                         TreatmentPrognosisPoor, 0, {{56, Bytes().u64be(file.size() - 64).data()}}});
}

TEST(CAFDoctor, CutsFewerBytesThanAChunkHeaderAfterTheLastChunk)
{
  // desc at 8, data at 52; the 6 bytes from 68 hold only an ID and two size
  // bytes: stray bytes, which the cut before them removes.
  const ByteList file = CAFFile().chunk("desc", Desc()).chunk("data", soundData(0)).raw(Bytes().text("free").u16be(0));
  // The header of 8 bytes, desc with 12 + 32, data with 12 + 4 and the 6 loose bytes make 74. The
  // offsets used below depend on this sum.
  ASSERT_EQ(file.size(), 74u);
  const CAFDiagnosis diagnosis = diagnoseCAF(file);
  const ErrorChartEntry* error = diagnosis.error(3);  // after desc, data and the empty data's note
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->title().key, "Doctor_strayBytes_title");
  ASSERT_EQ(error->treatments().size(), 1u);
  // The new length is the end of the last whole chunk: 52 + 12 + 4 = 68.
  EXPECT_EQ(error->treatments()[0]->fileLength(), 68u);
  // Cutting is enough. No size field needs a patch, because the loose bytes belong to no chunk.
  EXPECT_TRUE(patchesOf(*error->treatments()[0]).empty());
}

// A desc chunk has exactly 32 bytes, so the cases lie on both sides of that number. Unlike a size
// past the end of the file, which a patch can correct, a wrong size for the kind of chunk asks for
// a rebuild.
TEST(CAFDoctor, AnswersASizeOutsideTheRangeWithARebuild)
{
  const struct {
    const char* what;
    ByteList desc;
    const char* suffixKey;
    // The limit that the message must name. It is 32 for chunks that are too small and for those
    // too large, as the least and the greatest size are the same.
    uint64_t bound;
  } cases[] = {
      {"30 bytes", Bytes().zeros(30), "Doctor_chunkTooSmallError_descriptionSuffix", 32},
      {"31 bytes", Bytes().zeros(31), "Doctor_chunkTooSmallError_descriptionSuffix", 32},
      {"33 bytes", Bytes().zeros(33), "Doctor_chunkTooLargeError_descriptionSuffix", 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The chunk really holds as many bytes as its header says, so the size conflicts with the
    // allowed range and not with the end of the file.
    const CAFDiagnosis diagnosis = diagnoseCAF(CAFFile().chunk("desc", c.desc).chunk("data", soundData()));
    EXPECT_FALSE(diagnosis.result);
    // The finding stands alone: a desc chunk of the wrong size gets no chunk row, and the walk
    // doesn't go on to data.
    ASSERT_EQ(diagnosis.size(), 1u);
    const ErrorChartEntry* error = diagnosis.error(0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->level(), ChartEntryLevelError);
    EXPECT_TRUE(error->isIndented());
    // Looks for the suffix inside the text, since the description has more before it.
    EXPECT_NE(error->description().text.find(QORLocalizedFormat(c.suffixKey, c.bound)), std::string::npos);
    ASSERT_EQ(error->treatments().size(), 1u);
    // The treatment rebuilds the file. This sets it apart from the rename of a duplicate, which
    // patches bytes in place.
    EXPECT_TRUE(error->treatments()[0]->rewrite());
    EXPECT_EQ(error->treatments()[0]->prognosis(), TreatmentPrognosisFair);
    // The bytes of a chunk with a wrong size aren't taken over, not even the first 32 of 33.
    EXPECT_EQ(diagnosis.desc, CAFAudioDescription{}) << "the description stays zero";
  }
}

TEST(CAFDoctor, ShowsADataChunkOfSizeMinusOneAsStored)
{
  const struct {
    const char* what;
    uint32_t frames;
    // The preview holds at most 18 bytes. With 100 frames there are 4 + 400 bytes, so 18 are
    // shown; with 2 frames there are 4 + 8, so all 12 are. The number must come from the bytes
    // that exist, as the stored size would promise more.
    size_t bytesShown;
  } cases[] = {
      {"plenty of data", 100, 18},
      {"less data than a preview", 2, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CAFDiagnosis diagnosis =
        diagnoseCAF(CAFFile().chunk("desc", Desc()).chunk("data", kToEndOfFile, soundData(c.frames)));
    EXPECT_TRUE(diagnosis.result);
    const ChunkChartEntry* data = diagnosis.chunk("data");
    ASSERT_NE(data, nullptr);
    // The size -1 is legal for a data chunk, so the row is neither a warning nor an error.
    EXPECT_EQ(data->level(), ChartEntryLevelNormal);
    // The row keeps the stored value and doesn't replace it with the measured length.
    EXPECT_EQ(data->length(), kToEndOfFile);
    EXPECT_EQ(data->lengthString(), "FFFF FFFF FFFF FFFF");
    ASSERT_EQ(data->contents().size(), 1u);
    EXPECT_EQ(data->contents()[0].bytesString(), ChartEntry::hexStringForData(ByteList(c.bytesShown, 0)));
    EXPECT_TRUE(diagnosis.treatments.empty());
  }
}

// CAF chunks have no pad byte: the readers shared with the other formats
// measure, patch and rename a chunk the CAF way.
TEST(CAFDoctor, SharedReadersUseTheCAFDiagnoses)
{
  // desc at 8; iXML at 52, its size field at 56, its data at 64.
  const CAFDiagnosis odd = diagnoseCAF(
      CAFFile().chunk("desc", Desc()).chunk("iXML", Bytes().text("<x/>\n")).chunk("data", soundData()));
  // The iXML data has 5 bytes and ends at 69, where the next header begins. A walk that skipped a
  // pad byte would look for the header at 70 and miss the data chunk.
  EXPECT_TRUE(odd.result);
  ASSERT_NE(odd.chunk("iXML"), nullptr);
  EXPECT_TRUE(odd.treatments.empty()) << "an odd size is no fault in CAF";

  // The iXML chunk claims 1000 bytes and holds 4. Its size field has 64 bits in CAF, so the patch
  // below must write eight bytes at 72, four past the ID at 68.
  const ByteList past = CAFFile().chunk("desc", Desc()).chunk("data", soundData(0)).chunk("iXML", 1000, Bytes().text("<x/>"));
  const CAFDiagnosis pastEnd = diagnoseCAF(past);
  EXPECT_FALSE(pastEnd.result);
  // The empty data chunk adds a note as a row of its own, so the finding is at index 3, not 2.
  const ErrorChartEntry* error = pastEnd.error(3);  // after desc, data and the empty data's note
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->title(), localizedFormat("Doctor_error_title", "iXML"));
  ASSERT_EQ(error->treatments().size(), 1u);
  // desc at 8, data at 52 (16 bytes), iXML at 68: its size field at 72.
  EXPECT_EQ(patchesOf(*error->treatments()[0]), (std::vector<Patch>{{72, Bytes().u64be(4).data()}}));

  const CAFDiagnosis twice = diagnoseCAF(CAFFile()
                                             .chunk("desc", Desc())
                                             .chunk("iXML", Bytes().text("<x/>"))
                                             .chunk("iXML", Bytes().text("<y/>"))
                                             .chunk("data", soundData()));
  EXPECT_TRUE(twice.result);
  // Row 2 stands for the second iXML: desc and the first iXML come before it, data after it.
  const ErrorChartEntry* duplicate = twice.error(2);
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(duplicate->level(), ChartEntryLevelWarning);
  // The second iXML at 68 (52 + 12 + 4).
  EXPECT_EQ(duplicate->treatments()[0]->description(),
            localizedFormat("CAFDoctor_duplicateChunk_treatment_description", "iXML"));
  // The repair is the CAF one, the ID free, just as for a second desc chunk.
  EXPECT_EQ(patchesOf(*duplicate->treatments()[0]), (std::vector<Patch>{{68, Bytes().text("free").data()}}));
}

// A data chunk of size -1 says its audio runs to the end of the file. Chunks
// after it are found only where known chunks follow whole packets of audio
// up to the end of the file exactly; anything else leaves the audio as the
// size says.
TEST(CAFDoctor, FindsChunksAfterAudioThatClaimsTheRestOfTheFile)
{
  constexpr const char* kAfter = "CAFDoctor_error_chunksAfterAudio_title";
  // The bytes run 1, 8, 15 and so on. At the lengths used here none of them is zero, so the audio
  // can't pass for zero padding.
  const auto samples = [](size_t count) {
    ByteList bytes(count);
    for (size_t i = 0; i < count; ++i)
      bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
  };
  // desc, then a data chunk of size -1 holding AUDIO after its edit count, then AFTER.
  const auto audioThen = [](const ByteList& audio, const ByteList& after, const Desc& desc = {}) {
    // AFTER is added raw behind the data chunk. By the stored size -1 it belongs to the audio, and
    // only a look at the bytes can show that chunks begin there.
    return ByteList(CAFFile().chunk("desc", desc).chunk("data", kToEndOfFile, test::cafData(audio)).raw(after));
  };
  // The data takes 4 + 6 + 5 = 15 bytes, which makes a chunk of 27. The odd size matters, since
  // the chunk must end exactly at the end of the file without a pad byte.
  const ByteList info = test::cafChunk("info", Bytes().u32be(1).text("title").u8(0).text("Take").u8(0));
  const ByteList free = test::cafChunk("free", ByteList(8, 0));
  // At frame 4 a free chunk's header, whose size leads to no chunk.
  const ByteList lookalike = Bytes().bytes(samples(16)).text("free").u64be(4).bytes(samples(12));
  // Without a fixed packet size there are no packet boundaries at which a chunk could be looked
  // for, so the stored size stands.
  const Desc variablePackets = {.formatID = "alac", .bytesPerPacket = 0, .framesPerPacket = 4096};
  const ByteList packetTable = Bytes().u64be(1).u64be(4096).u32be(0).u32be(0).u8(0x20);

  // A default frame has 4 bytes. After 40 bytes, or 10 frames, info lies on a frame boundary and
  // is found; after 42 it lies half a frame in, and all 42 + 27 bytes stay audio. In the
  // look-alike, the free header at byte 16 has size 4 and leads to byte 32, which holds more
  // samples. The search must go on from there to the true boundary at 40.
  const struct {
    const char* what;
    ByteList file;
    std::vector<std::string> rows;
    // Counts the audio without the 4 bytes of the edit count. Where no chunks are found, it
    // includes the bytes after the samples: a desc chunk there adds 12 + 32 = 44.
    uint64_t audioLength;
  } cases[] = {
      {"info after 10 frames", audioThen(samples(40), info), {"desc", "data", kAfter, "info"}, 40},
      {"free and info after 10 frames", audioThen(samples(40), Bytes().bytes(free).bytes(info)),
       {"desc", "data", kAfter, "free", "info"}, 40},
      {"info right after the edit count", audioThen({}, info),
       {"desc", "data", kAfter, "Doctor_note_noAudioFrames_title", "info"}, 0},
      {"a chunk's look-alike inside the audio", audioThen(lookalike, info), {"desc", "data", kAfter, "info"}, 40},
      // As the size says: no chunk follows the audio.
      {"info that stops short of the end", audioThen(samples(40), Bytes().bytes(info).u8(1)), {"desc", "data"},
       40 + info.size() + 1},
      {"info half a frame into the audio", audioThen(samples(42), info), {"desc", "data"}, 42 + info.size()},
      {"desc after the audio", audioThen(samples(40), test::cafChunk("desc", Desc())), {"desc", "data"}, 40 + 44},
      {"data after the audio", audioThen(samples(40), test::cafChunk("data", soundData(1))), {"desc", "data"},
       40 + 20},
      {"inst of a size its kind does not allow", audioThen(samples(40), test::cafChunk("inst", ByteList(20, 0))),
       {"desc", "data"}, 40 + 32},
      {"info of size -1", audioThen(samples(40), test::cafChunk("info", ByteList(4, 0), kToEndOfFile)),
       {"desc", "data"}, 40 + 16},
      {"packets of varying size",
       CAFFile().chunk("desc", variablePackets).chunk("pakt", packetTable)
           .chunk("data", kToEndOfFile, test::cafData(samples(40))).raw(info),
       {"desc", "pakt", "data"}, 40 + info.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CAFDiagnosis diagnosis = diagnoseCAF(c.file);
    EXPECT_TRUE(diagnosis.result);
    EXPECT_EQ(rowsOf(diagnosis), c.rows);
    EXPECT_EQ(diagnosis.facts.audioLength, c.audioLength);
    // Taken from the expected rows, so each case states its outcome just once. The size test comes
    // first because some lists have two rows and no index 2.
    const bool found = c.rows.size() > 2 && c.rows[2] == kAfter;
    // A finding with a treatment makes the file repairable although the result is true. With no
    // finding the verdict must be done, as size -1 by itself is no fault.
    EXPECT_EQ(verdictOnChart(diagnosis.chart, diagnosis.result, !diagnosis.treatments.empty()),
              found ? Verdict::repairable : Verdict::done);
    if (!found)
      continue;
    const ErrorChartEntry* finding = diagnosis.error(2);
    EXPECT_EQ(finding->level(), ChartEntryLevelWarning);
    ASSERT_EQ(finding->treatments().size(), 1u);
    // No patches are expected, although the cause is a single size field: the whole repair is
    // described by the treatment itself.
    expectTreatment(*finding->treatments()[0], {"CAFDoctor_treatment_chunksAfterAudio_name",
                                                "CAFDoctor_treatment_chunksAfterAudio_description",
                                                TreatmentPrognosisGood, 0, {}, true});
  }
}

TEST(CAFDoctor, LengthDiagnosisHasNoPadTest)
{
  // The diagnosis itself, called as the readers call it: an odd size fits,
  // and only the range or the end of the file makes a finding.
  const ByteList file = CAFFile().chunk("desc", Desc()).chunk("abcd", Bytes().zeros(3)).raw(Bytes().u8(0xFF));
  // The chunk's 3 data bytes start at 64, and one byte 0xFF follows them, so the file ends at 68.
  // That last byte isn't zero, so it would fail a test for a pad byte.
  auto patient = QORFileReader::fromBytes(file);
  Chart chart;
  // No walk is run here, so the chart and the patient have to be set by hand. Both are declared
  // before the doctor and thus outlive it.
  CAFDoctor doctor;
  doctor.setChart(&chart);
  doctor.setPatient(patient.get());
  // The check measures from the current position, so the patient must stand at the data first.
  // From 64, exactly 4 bytes are left.
  patient->setPosition(64);  // the data of the chunk at 52
  // Ends at 67, one byte before the end of the file, and is accepted even though the size is odd.
  EXPECT_EQ(doctor.lengthFindingForChunk("abcd", 3, ChunkSizeRange::unlimited()), nullptr);
  // Both limits are met exactly: the least size is 4, and 64 + 4 is the end of the file.
  EXPECT_EQ(doctor.lengthFindingForChunk("abcd", 4, ChunkSizeRange::atLeast(4)), nullptr);
  // Fits into the file but is below the least size of 4.
  EXPECT_NE(doctor.lengthFindingForChunk("abcd", 3, ChunkSizeRange::atLeast(4)), nullptr);
  // Large enough for the range, but 64 + 5 is one byte past the end.
  EXPECT_NE(doctor.lengthFindingForChunk("abcd", 5, ChunkSizeRange::atLeast(4)), nullptr);
  // The range allows any size, so the finding comes from the end of the file. Size -1 has no
  // special meaning in this call.
  EXPECT_NE(doctor.lengthFindingForChunk("abcd", kToEndOfFile, ChunkSizeRange::unlimited()), nullptr);
  // Starts at 0, so a call that didn't fill it in would fail the check below.
  uint64_t position = 0;
  patient->getPosition(position);
  EXPECT_EQ(position, 64u) << "the patient stays at the data";
}

}  // namespace
}  // namespace auscult
