// The CAF readers of counted records and strings (mark, regn, info, strg):
// what they show, and that a count or a string that runs past the chunk's
// end is flagged and ends its list there.
#include "CAFTestFile.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace auscult {
namespace {

using test::Bytes;
using test::ByteList;
using test::CAFDiagnosis;
using test::CAFFile;
using test::Desc;
using test::diagnoseCAF;
using test::soundData;
using test::TemporaryFolder;

// A sound file whose chunk ID holds DATA, followed by a free chunk that
// shows the walk went on.
CAFDiagnosis diagnoseChunk(const char* id, const ByteList& data)
{
  // Puts the chunk under test at row 2 of the chart, after desc and data. The last chunk has its
  // own row only if the walk steps over the tested one by its stored size, however its contents
  // were read.
  return diagnoseCAF(
      CAFFile().chunk("desc", Desc()).chunk("data", soundData()).chunk(id, data).chunk("free", Bytes().zeros(2)));
}

// One row as a test states it: name key, label arguments, value, flag.
struct Row {
  std::string key;
  std::string value;
  // Set where the value itself is flagged, such as a count that claims more records than there are
  // or a string without its zero.
  bool error = false;
  // Counted from 1. One number stands for a marker or a region, two for a marker within a region,
  // with the region first. When empty, only the label's key is compared.
  std::vector<uint64_t> numbers = {};  // the record numbers in the label
};

void expectRows(const ChartEntry& entry, const std::vector<Row>& rows)
{
  // An assertion in a helper leaves just the helper, so the calling test goes on to its other
  // checks. Here it keeps the loop from indexing past the shorter list.
  ASSERT_EQ(entry.contents().size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const ChartEntryContent& content = entry.contents()[i];
    const Row& row = rows[i];
    EXPECT_EQ(content.name().key, row.key);
    // The key is the same for all records of a kind, so only the formatted text shows that a row
    // has the right number.
    if (row.numbers.size() == 1) {
      EXPECT_EQ(content.name().text, QORLocalizedFormat(row.key, row.numbers[0]));
    } else if (row.numbers.size() == 2) {
      EXPECT_EQ(content.name().text, QORLocalizedFormat(row.key, row.numbers[0], row.numbers[1]));
    }
    EXPECT_EQ(content.valueString(), row.value);
    EXPECT_EQ(content.error(), row.error);
  }
}

// The chunk's row; the walk went on to the free chunk after it.
const ChartEntry& rowOf(const CAFDiagnosis& diagnosis)
{
  // Holds for damaged contents too: counts and strings that run past the end give warnings and
  // don't fail the diagnosis.
  EXPECT_TRUE(diagnosis.result);
  EXPECT_EQ(diagnosis.size(), 4u);
  EXPECT_NE(diagnosis.chunk("free"), nullptr);
  // The reference points into the diagnosis, so the caller must keep that in a variable. Passing a
  // temporary would leave the reference dangling after the statement.
  return diagnosis.at(2);
}

// Gives the keys in the order in which the notes were added, so a test also fixes that order when
// there are two.
std::vector<std::string> noteKeys(const ChartEntry& entry)
{
  std::vector<std::string> keys;
  for (const ChartEntryError& note : entry.errors())
    keys.push_back(note.description().key);
  return keys;
}

// A 28-byte marker record.
Bytes& marker(Bytes& bytes, const char* type, double position, uint32_t id, int8_t hours)
{
  // Appends to the given bytes and returns them, so a caller can chain more after the record. The
  // position is stored as the eight bytes of a double, and the hours keep their sign: -1 is
  // written as 0xFF. Minutes, seconds, frames, offset and channel are the fixed values 2 to 6,
  // which markerRows expects.
  return bytes.text(type)                               // 0: type
      .u64be(std::bit_cast<uint64_t>(position))         // 4: frame position
      .u32be(id)                                        // 12: marker ID
      .u8(static_cast<uint8_t>(hours)).u8(2).u8(3).u8(4)  // 16: SMPTE hours, minutes, seconds, frames
      .u32be(5)                                         // 20: subframe offset
      .u32be(6);                                        // 24: channel
}

// The nine rows of one record written by marker. Both the mark and the regn reader show them, with
// the same field names behind different prefixes, so the prefix is a parameter. Change the fixed
// values here and in marker together.
std::vector<Row> markerRows(const std::string& prefix, std::vector<uint64_t> numbers, const std::string& type,
                            const std::string& position, const std::string& id, const std::string& hours)
{
  return {{prefix + "markerType", type, false, numbers},
          {prefix + "markerPosition", position, false, numbers},
          {prefix + "markerID", id, false, numbers},
          {prefix + "markerSMPTEHours", hours, false, numbers},
          {prefix + "markerSMPTEMinutes", "2", false, numbers},
          {prefix + "markerSMPTESeconds", "3", false, numbers},
          {prefix + "markerSMPTEFrames", "4", false, numbers},
          {prefix + "markerSMPTEOffset", "5", false, numbers},
          {prefix + "markerChannel", "6", false, numbers}};
}

// Joins lists of expected rows. The left one is taken by value, so lists used in several cases
// stay as they are. A plain braced list can't be an operand, which is why the tables write out the
// vector type.
std::vector<Row> operator+(std::vector<Row> rows, const std::vector<Row>& more)
{
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

const std::string kMark = "CAFDoctor_markChunk_contentItem_";
const std::string kRegn = "CAFDoctor_regnChunk_contentItem_";
const std::string kInfo = "CAFDoctor_infoChunk_contentItem_";
const std::string kStrg = "CAFDoctor_strgChunk_contentItem_";

TEST(CAFRecordReaders, ShowMarkers)
{
  Bytes two;
  two.u32be(1).u32be(2);  // 0: time type, 4: marker count
  marker(two, "Ins<", 10.5, 7, -1);
  marker(two, "Outs", 99, 8, 1);
  // With 8 + 28 + 28 + 27 bytes the data is 91 long, and three markers would need 92. So the last
  // record lacks a single byte, the narrowest case of a count that doesn't fit.
  Bytes cut;
  cut.u32be(0).u32be(3);  // three markers claimed
  marker(cut, "Ins ", 1, 1, 1);
  marker(cut, "Outs", 2, 2, 1).zeros(27);  // and one byte short of a third
  // The reader must go by the bytes that are there. The 27 left don't make one marker, so no
  // record is listed, whatever the count claims.
  Bytes huge;
  huge.u32be(0).u32be(0xFFFFFFFF).zeros(27);

  // A count that is too large is shown as stored and flagged, and the complete records before the
  // end are still listed. A marker that is cut short gets no rows at all, not even for the fields
  // that are there.
  const struct {
    const char* what;
    ByteList data;
    std::vector<Row> rows;
    std::vector<std::string> notes;
  } cases[] = {
      {"no markers", Bytes().u32be(3).u32be(0), {{kMark + "timeType", "3"}, {kMark + "numberOfMarkers", "0"}}, {}},
      {"two markers", two,
       std::vector<Row>{{kMark + "timeType", "1"}, {kMark + "numberOfMarkers", "2"}} +
           markerRows(kMark, {1}, "Ins&lt;", "10.500000", "7", "-1") +
           markerRows(kMark, {2}, "Outs", "99.000000", "8", "1"),
       {}},
      {"a count past the chunk's end", cut,
       std::vector<Row>{{kMark + "timeType", "0"}, {kMark + "numberOfMarkers", "3", true}} +
           markerRows(kMark, {1}, "Ins ", "1.000000", "1", "1") + markerRows(kMark, {2}, "Outs", "2.000000", "2", "1"),
       {"CAFDoctor_markChunk_error_markersMissing"}},
      {"the largest count, no records", huge,
       {{kMark + "timeType", "0"}, {kMark + "numberOfMarkers", "4294967295", true}},
       {"CAFDoctor_markChunk_error_markersMissing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CAFDiagnosis diagnosis = diagnoseChunk("mark", c.data);
    const ChartEntry& row = rowOf(diagnosis);
    expectRows(row, c.rows);
    EXPECT_EQ(noteKeys(row), c.notes);
    // Any note raises the row to a warning, and without notes it stays normal.
    EXPECT_EQ(row.level(), c.notes.empty() ? ChartEntryLevelNormal : ChartEntryLevelWarning);
    // A wrong count is reported without a repair.
    EXPECT_TRUE(diagnosis.treatments.empty());
  }
  // The table compares the keys of the notes alone, so the numbers in the text are checked here: 2
  // markers are there, 3 are claimed.
  const CAFDiagnosis cutRowDiagnosis = diagnoseChunk("mark", cut);
  const ChartEntry& cutRow = rowOf(cutRowDiagnosis);
  EXPECT_EQ(cutRow.errors()[0].description(), localizedFormat("CAFDoctor_markChunk_error_markersMissing", 2, 3));
}

TEST(CAFRecordReaders, ShowRegions)
{
  // The second region lies 12 + 28 bytes after the first, which has one marker.
  Bytes two;
  // Regions have no fixed size: each takes 12 bytes and 28 more for each of its markers. The
  // reader can find region 2 at 48 only by counting the marker of region 1: 8 + 12 + 28.
  two.u32be(0).u32be(2);                 // 0: time type, 4: region count
  two.u32be(11).u32be(1).u32be(1);       // 8: region 1: ID, flags, one marker
  marker(two, "Rgn1", 5, 21, 0);         // 20: its marker
  two.u32be(12).u32be(2).u32be(0);       // 48: region 2: ID, flags, no markers
  // The rows of a region's markers come straight after its own three and before the next region.
  // The pair {1, 1} means region 1, marker 1.
  const std::vector<Row> twoRows =
      std::vector<Row>{{kRegn + "timeType", "0"},
                       {kRegn + "numberOfRegions", "2"},
                       {kRegn + "regionID", "11", false, {1}},
                       {kRegn + "regionFlags", "1", false, {1}},
                       {kRegn + "regionNumberOfMarkers", "1", false, {1}}} +
      markerRows(kRegn, {1, 1}, "Rgn1", "5.000000", "21", "0") +
      std::vector<Row>{{kRegn + "regionID", "12", false, {2}},
                       {kRegn + "regionFlags", "2", false, {2}},
                       {kRegn + "regionNumberOfMarkers", "0", false, {2}}};

  Bytes moreRegions = two;
  moreRegions.zeros(11);  // not enough for a third region's 12 bytes
  // The count is big-endian at bytes 4 to 7, so byte 7 is its lowest and the change makes 2 into
  // 3. The two regions before the extra bytes stay untouched.
  std::vector<uint8_t> claimThree = moreRegions.data();
  claimThree[7] = 3;  // the region count
  // The same two regions are listed in full. The count alone changes, to 3 with a flag.
  std::vector<Row> threeRows = twoRows;
  threeRows[1] = {kRegn + "numberOfRegions", "3", true};

  // Once a marker is missing, the start of the next region is unknown. The 12 zero bytes left
  // would pass for a region with ID 0 and no markers, but they belong to the second marker that
  // region 1 claims. The list has to end there, and both counts are flagged.
  Bytes shortMarkers;
  shortMarkers.u32be(0).u32be(2);        // two regions claimed
  shortMarkers.u32be(1).u32be(0).u32be(2);  // region 1 claims two markers
  marker(shortMarkers, "Rgn1", 1, 1, 0).zeros(12);  // one marker, then 12 bytes: a region's size, no marker's

  const struct {
    const char* what;
    ByteList data;
    std::vector<Row> rows;
    std::vector<std::string> notes;
  } cases[] = {
      {"no regions", Bytes().u32be(0).u32be(0), {{kRegn + "timeType", "0"}, {kRegn + "numberOfRegions", "0"}}, {}},
      {"two regions", two, twoRows, {}},
      {"a region count past the chunk's end", claimThree, threeRows, {"CAFDoctor_regnChunk_error_regionsMissing"}},
      {"a marker count past the chunk's end", shortMarkers,
       std::vector<Row>{{kRegn + "timeType", "0"},
                        {kRegn + "numberOfRegions", "2", true},
                        {kRegn + "regionID", "1", false, {1}},
                        {kRegn + "regionFlags", "0", false, {1}},
                        {kRegn + "regionNumberOfMarkers", "2", true, {1}}} +
           markerRows(kRegn, {1, 1}, "Rgn1", "1.000000", "1", "0"),
       {"CAFDoctor_regnChunk_error_regionsMissing", "CAFDoctor_regnChunk_error_markersMissing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CAFDiagnosis rowDiagnosis = diagnoseChunk("regn", c.data);
    const ChartEntry& row = rowOf(rowDiagnosis);
    expectRows(row, c.rows);
    // For the cut marker list the order matters: the note on the regions comes before the one on
    // the markers.
    EXPECT_EQ(noteKeys(row), c.notes);
    EXPECT_EQ(row.level(), c.notes.empty() ? ChartEntryLevelNormal : ChartEntryLevelWarning);
  }
}

TEST(CAFRecordReaders, ShowInformationPairs)
{
  // An entry is a key and a value, each ended by a zero. The count is flagged when an entry lacks
  // its value, and a string is flagged when its zero is missing. So "bc" without a zero flags the
  // value but not the count, as the pair is there, while "abc" without a zero flags both. Bytes
  // that aren't UTF-8 give an empty value and no note.
  const struct {
    const char* what;
    ByteList data;
    std::vector<Row> rows;
    std::vector<std::string> notes;
  } cases[] = {
      {"no entries", Bytes().u32be(0), {{kInfo + "numberOfEntries", "0"}}, {}},
      {"two-byte characters in the key",
       Bytes().u32be(1).text("t\xC3\xADtulo").u8(0).text("x").u8(0),
       {{kInfo + "numberOfEntries", "1"}, {kInfo + "key", "t\xC3\xADtulo"}, {kInfo + "value", "x"}}, {}},
      {"empty strings, escaped text", Bytes().u32be(2).u8(0).u8(0).text("a<b").u8(0).text("\"&\"").u8(0),
       {{kInfo + "numberOfEntries", "2"},
        {kInfo + "key", ""},
        {kInfo + "value", ""},
        {kInfo + "key", "a&lt;b"},
        {kInfo + "value", "&quot;&amp;&quot;"}},
       {}},
      {"not UTF-8", Bytes().u32be(1).text("k").u8(0).u8(0xFF).u8(0xC0).u8(0),
       {{kInfo + "numberOfEntries", "1"}, {kInfo + "key", "k"}, {kInfo + "value", ""}}, {}},
      {"a count past the chunk's end", Bytes().u32be(3).text("a").u8(0).text("b").u8(0),
       {{kInfo + "numberOfEntries", "3", true}, {kInfo + "key", "a"}, {kInfo + "value", "b"}},
       {"CAFDoctor_infoChunk_error_entriesMissing"}},
      {"a key without its value", Bytes().u32be(1).text("a").u8(0),
       {{kInfo + "numberOfEntries", "1", true}, {kInfo + "key", "a"}}, {"CAFDoctor_infoChunk_error_entriesMissing"}},
      {"a value without its zero", Bytes().u32be(1).text("a").u8(0).text("bc"),
       {{kInfo + "numberOfEntries", "1"}, {kInfo + "key", "a"}, {kInfo + "value", "bc", true}},
       {"CAFDoctor_infoChunk_error_unterminatedString"}},
      {"a key without its zero", Bytes().u32be(2).text("abc"),
       {{kInfo + "numberOfEntries", "2", true}, {kInfo + "key", "abc", true}},
       {"CAFDoctor_infoChunk_error_entriesMissing", "CAFDoctor_infoChunk_error_unterminatedString"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CAFDiagnosis rowDiagnosis = diagnoseChunk("info", c.data);
    const ChartEntry& row = rowOf(rowDiagnosis);
    expectRows(row, c.rows);
    EXPECT_EQ(noteKeys(row), c.notes);
    EXPECT_EQ(row.level(), c.notes.empty() ? ChartEntryLevelNormal : ChartEntryLevelWarning);
  }
}

TEST(CAFRecordReaders, ShowStringsWithTheirTerminatingZero)
{
  // The first string ends with a zero and the second runs to the end of the chunk, so one entry
  // covers both forms.
  const CAFDiagnosis rowDiagnosis = diagnoseChunk("info", Bytes().u32be(1).text("t\xC3\xADtulo").u8(0).text("abc"));
  const ChartEntry& row = rowOf(rowDiagnosis);
  // The letter í is stored as the two bytes C3 AD and shown as such, so seven characters with
  // their zero could not be seven bytes: there are eight of them. Row 0 is the count, row 1 the
  // key.
  EXPECT_EQ(row.contents()[1].bytesString(), "74C3 AD74 756C 6F00");  // the key and its zero
  EXPECT_EQ(row.contents()[2].bytesString(), "6162 63");              // no zero: none shown
}

TEST(CAFRecordReaders, ShowStringIDsAndStrings)
{
  // The count covers two lists: first the records of 12 bytes, then the strings. With 11 bytes
  // left for the second record, the strings' start isn't reached and none is listed. In the other
  // short case both records are whole, but one string is missing. The strings are read one after
  // the other and not by their offsets: the offset -1 of ID 2 doesn't keep its string from being
  // shown.
  const struct {
    const char* what;
    ByteList data;
    std::vector<Row> rows;
    std::vector<std::string> notes;
  } cases[] = {
      {"two strings",
       Bytes()
           .u32be(2)                                // 0: string count
           .u32be(1).u64be(0)                       // 4: ID 1 at 0
           .u32be(2).u64be(0xFFFFFFFFFFFFFFFF)      // 16: ID 2 at -1, shown as it is
           .text("one").u8(0).text("tw<o").u8(0),   // 28: the strings
       {{kStrg + "numberOfStrings", "2"},
        {kStrg + "id", "1"},
        {kStrg + "offset", "0"},
        {kStrg + "id", "2"},
        {kStrg + "offset", "-1"},
        {kStrg + "string", "one"},
        {kStrg + "string", "tw&lt;o"}},
       {}},
      {"a count past the records", Bytes().u32be(2).u32be(1).u64be(0).zeros(11),
       {{kStrg + "numberOfStrings", "2", true}, {kStrg + "id", "1"}, {kStrg + "offset", "0"}},
       {"CAFDoctor_strgChunk_error_stringsMissing"}},
      {"a count past the strings", Bytes().u32be(2).u32be(1).u64be(0).u32be(2).u64be(4).text("one").u8(0),
       {{kStrg + "numberOfStrings", "2", true},
        {kStrg + "id", "1"},
        {kStrg + "offset", "0"},
        {kStrg + "id", "2"},
        {kStrg + "offset", "4"},
        {kStrg + "string", "one"}},
       {"CAFDoctor_strgChunk_error_stringsMissing"}},
      {"a string without its zero", Bytes().u32be(1).u32be(1).u64be(0).text("one"),
       {{kStrg + "numberOfStrings", "1"}, {kStrg + "id", "1"}, {kStrg + "offset", "0"}, {kStrg + "string", "one", true}},
       {"CAFDoctor_strgChunk_error_unterminatedString"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CAFDiagnosis rowDiagnosis = diagnoseChunk("strg", c.data);
    const ChartEntry& row = rowOf(rowDiagnosis);
    expectRows(row, c.rows);
    EXPECT_EQ(noteKeys(row), c.notes);
    EXPECT_EQ(row.level(), c.notes.empty() ? ChartEntryLevelNormal : ChartEntryLevelWarning);
  }
  // The same data as in the table's case of a count past the records, now for the numbers in the
  // note.
  const CAFDiagnosis cutDiagnosis = diagnoseChunk("strg", Bytes().u32be(2).u32be(1).u64be(0).zeros(11));
  const ChartEntry& cut = rowOf(cutDiagnosis);
  // One record and no strings are there, two of each are claimed.
  EXPECT_EQ(cut.errors()[0].description(), localizedFormat("CAFDoctor_strgChunk_error_stringsMissing", 1, 0, 2));
}

TEST(CAFRecordReaders, CutTheTextOfAVeryLongString)
{
  // The greatest number of bytes of a string that is shown in full; one more and the text is cut
  // and ends in three dots.
  const std::string longest(65536, 'a');
  // The limit counts bytes, not characters. In the last case 65535 letters and the two bytes of í
  // make 65537, so a cut at 65536 would fall between C3 and AD and leave text that is not valid
  // UTF-8. The text therefore stops one byte earlier.
  const struct {
    const char* what;
    std::string text;
    bool terminated;
    std::string shown;
  } cases[] = {
      {"as long as is shown", longest, true, longest},
      {"longer", longest + "bc", true, longest + "..."},
      {"longer, without its zero", longest + "bc", false, longest + "..."},
      // The character that the cut would split is left out.
      {"a character across the cut", std::string(65535, 'a') + "\xC3\xAD", true, std::string(65535, 'a') + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data;
    data.u32be(1).text("k").u8(0).text(c.text);  // 0: count; 4: key; 6: the value
    if (c.terminated)
      data.u8(0);
    const CAFDiagnosis rowDiagnosis = diagnoseChunk("info", data);
    const ChartEntry& row = rowOf(rowDiagnosis);
    ASSERT_EQ(row.contents().size(), 3u);
    EXPECT_EQ(row.contents()[2].valueString(), c.shown);
    // The bytes have a much shorter limit of their own: 16 of them, then three dots.
    EXPECT_EQ(row.contents()[2].bytesString(), "6161 6161 6161 6161 6161 6161 6161 6161...");
    // The flag depends on the missing zero and not on the cut. The reader has to look for the zero
    // beyond the part it shows, or a long string that ends properly would be flagged.
    EXPECT_EQ(row.contents()[2].error(), !c.terminated);
  }
}

// A chunk larger than memory is read record by record: only what its rows
// show. The file is sparse on disk, so it costs no space.
TEST(CAFRecordReaders, ReadAHugeChunkOnlyWhereItsRowsAre)
{
  // The size doesn't fit into 32 bits, and it covers the whole of the chunk's data, the fields
  // included.
  constexpr uint64_t kHuge = uint64_t{64} << 30;  // 64 GiB of zeros after the fields below
  const struct {
    const char* id;
    ByteList fields;
    // The zeros after the fields are read as records. Two markers give 2 + 18 rows. A region of
    // zeros has no markers, which leaves its own 3 rows. A string of zeros is empty and properly
    // ended, so info has one key and one value, and strg has two records of 2 rows and two
    // strings.
    size_t rows;
  } cases[] = {
      {"mark", Bytes().u32be(0).u32be(2), 2 + 2 * 9},
      {"regn", Bytes().u32be(0).u32be(1), 2 + 3},
      {"info", Bytes().u32be(1), 1 + 2},
      {"strg", Bytes().u32be(2), 1 + 2 * 2 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TemporaryFolder folder;
    const ByteList head = CAFFile().chunk("desc", Desc()).chunk("data", soundData()).chunk(c.id, kHuge, c.fields);
    const std::filesystem::path path = folder.write("huge.caf", head);
    // Taking off the fields gives the offset where the chunk's data starts, and adding kHuge puts
    // the end of the file exactly at the end of the chunk. A shorter file would give a length
    // error instead of the rows. The added part reads as zeros.
    std::filesystem::resize_file(path, head.size() - c.fields.size() + kHuge);
    // Opened from the path, as the file is far too large to pass as bytes the way the other tests
    // do.
    auto patient = QORFileReader::open(path);
    ASSERT_NE(patient, nullptr);

    Chart chart;
    CAFDoctor doctor;
    doctor.setChart(&chart);
    doctor.setPatient(patient.get());
    // Must come after both setters, since the walk reads from the patient and adds its rows to the
    // chart.
    EXPECT_TRUE(doctor.diagnose());
    // There is no free chunk this time: desc, data and the huge chunk, which ends the file.
    ASSERT_EQ(chart.size(), 3u);
    EXPECT_EQ(chart[2]->contents().size(), c.rows);
    // All the claimed records and strings are there, if only as zeros, so nothing is noted.
    EXPECT_TRUE(chart[2]->errors().empty());
  }
}

}  // namespace
}  // namespace auscult
