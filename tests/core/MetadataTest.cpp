// Production metadata decoded into rows (bext, iXML, LIST INFO and adtl,
// markers, ID3, ADM, known chunk IDs) and the cross-checks made after the
// walk, each with a case that agrees (no note) and one that does not.
#include "AIFFTestFiles.h"
#include "WAVEFixtures.h"

#include "chart/NoteChartEntry.h"
#include "doctors/ADMSummary.h"
#include "doctors/MetadataText.h"
#include "platform/FourCharCode.h"
#include "platform/QORLocalizedString.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

namespace auscult::test::wave {
namespace {

using ByteList = std::vector<uint8_t>;

// Joins the chunks in list order with nothing between them. The order matters because the tests
// place chunks before or after the format on purpose. An empty list gives no bytes.
ByteList concatenated(const std::vector<ByteList>& chunks)
{
  ByteList all;
  for (const ByteList& bytes : chunks)
    all.insert(all.end(), bytes.begin(), bytes.end());
  return all;
}

// Keeps only the chart of the diagnosis. A test that also checks whether the walk completed calls
// diagnoseWAVE itself.
Chart chartOf(const std::vector<ByteList>& chunks)
{
  return diagnoseWAVE(waveFile(concatenated(chunks))).chart;
}

// Finds the first chunk entry with this ID. Comparison is on the whole four-character code, so a
// short ID needs its trailing space, as in "cue ". Null means no such chunk, so a test either
// asserts on the pointer first or relies on the chunk it has just put into the file.
std::shared_ptr<ChunkChartEntry> chunkRow(const Chart& chart, std::string_view id)
{
  for (const auto& entry : chart) {
    // The cast gives null for entries that are not chunks, such as notes, and the condition below
    // then skips them.
    auto chunk = std::dynamic_pointer_cast<ChunkChartEntry>(entry);
    if (chunk && stringWithFourCharCode(chunk->code()) == id)
      return chunk;
  }
  return nullptr;
}

// The plain value of the first row named by KEY (or, for names from the
// file, by its text); nothing when there is none.
std::optional<std::string> valueOf(const ChartEntry& entry, std::string_view name)
{
  for (const ChartEntryContent& row : entry.contents()) {
    // A row with a key is matched by that key alone. The text comparison serves rows whose key is
    // empty, such as the sSPEED row that a bext description yields.
    if (row.name().key == name || (row.name().key.empty() && row.plainName() == name))
      return row.plainValue();
  }
  return std::nullopt;
}

std::optional<std::string> valueNamed(const ChartEntry& entry, const LocalizedText& name)
{
  for (const ChartEntryContent& row : entry.contents()) {
    if (row.name() == name)
      return row.plainValue();
  }
  return std::nullopt;
}

// Gives the title keys of the notes in chart order, duplicates kept. Comparing the result with a
// one-element list therefore also proves that no second note was made.
std::vector<std::string> noteKeys(const Chart& chart)
{
  std::vector<std::string> keys;
  for (const auto& entry : chart) {
    if (entry->kind() == "note")
      keys.push_back(entry->title().key);
  }
  return keys;
}

// Asks for at least one note with this key and ignores other notes. Use noteKeys where extra notes
// must fail the test.
bool hasNote(const Chart& chart, std::string_view key)
{
  // The list is held in a variable because begin and end must come from the same vector; two calls
  // to noteKeys would give iterators into two different ones.
  const auto keys = noteKeys(chart);
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A PCM format at RATE with CHANNELS and DEPTH.
ByteList fmtAt(uint32_t rate, uint16_t channels = 1, uint16_t depth = 16)
{
  // With the defaults one frame takes two bytes, which is why tests with this format size their
  // data chunk as frames times 2.
  return chunk("fmt ", fmtPCM(channels, rate, depth));
}

// -- Texts

TEST(MetadataText, TellsASCIIUTF8AndLatin1Apart)
{
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::string text;
  };
  // The padded case passes its length of 7, since a plain C string would end at the first NUL and
  // lose the padding under test. The last three cases look like UTF-8 but break its rules: a lead
  // byte followed by "(", a two-byte form of a character below 0x80, and a code point from the
  // surrogate range. Each falls back to Latin-1, where every byte becomes one character, so C0 AF
  // turns into C3 80 C2 AF.
  const Case cases[] = {
      {"ASCII", "Take 1", TextEncoding::ascii, "Take 1"},
      {"ASCII up to the NUL padding", std::string("Take\0\0\0", 7), TextEncoding::ascii, "Take"},
      {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC", TextEncoding::utf8, "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"Latin-1", "Caf\xE9", TextEncoding::latin1, "Caf\xC3\xA9"},
      {"a UTF-8 lead byte without its follower", "\xC3(", TextEncoding::latin1, "\xC3\x83("},
      {"an overlong UTF-8 form", "\xC0\xAF", TextEncoding::latin1, "\xC3\x80\xC2\xAF"},
      {"a UTF-8 surrogate", "\xED\xA0\x80", TextEncoding::latin1, "\xC3\xAD\xC2\xA0\xC2\x80"},
  };
  for (const Case& c : cases) {
    // Names the table case in the failure message, since every case fails on the same source line.
    SCOPED_TRACE(c.name);
    const MetadataText text(std::string_view(c.bytes));
    EXPECT_EQ(text.encoding(), c.encoding);
    EXPECT_EQ(text.text(), c.text);
  }
  // The HTML form escapes the markup character and spells the control byte out as \x01, so neither
  // reaches the page raw.
  EXPECT_EQ(MetadataText(std::string_view("a<b\x01")).html(), "a&lt;b\\x01");
}

// -- bext

// The 602 fixed bytes of a bext chunk of VERSION, loudness values given.
ByteList bextFixed(std::string_view description, uint16_t version, int64_t timeReference,
                   const ByteList& umid = ByteList(64, 0), const ByteList& loudness = ByteList(10, 0))
{
  // The fields follow each other without gaps, so the offsets noted beside them hold only while
  // UMID has 64 bytes and LOUDNESS has 10. The sum is 256 + 32 + 32 + 10 + 8 + 8 + 2 + 64 + 10 +
  // 180 = 602, and coding history appended by a caller starts right there.
  Bytes bytes;
  ByteList field(description.begin(), description.end());
  // Pads a short description with zeros and cuts a longer one at 256 bytes, so the fields after it
  // stay in place.
  field.resize(256);
  bytes.bytes(field);                           // 0: description
  // Eight letters and 24 zeros fill the 32-byte field. Another name needs another count of zeros.
  bytes.text("Recorder").zeros(24);             // 256: originator
  bytes.zeros(32);                              // 288: originator reference
  bytes.text("2024-05-17").text("06:30:00");    // 320: date, 330: time
  bytes.u64le(static_cast<uint64_t>(timeReference));  // 338: time reference
  bytes.u16le(version);                         // 346: version
  bytes.bytes(umid);                            // 348: UMID
  bytes.bytes(loudness);                        // 412: loudness
  bytes.zeros(180);                             // 422: reserved
  return bytes.data();
}

TEST(Bext, VersionTwoShowsLoudnessUMIDDescriptionKeysAndHistoryParts)
{
  // Loudness is stored in signed hundredths: -2300 reads as -23.00 LUFS and -150 as -1.50 dBTP.
  // The casts keep the two's complement bits, so -2300 is written as 0xF704. The value 0x7FFF
  // stands for a field that is not set, which the range row below must say instead of showing a
  // number.
  const ByteList loudness = Bytes().u16le(static_cast<uint16_t>(-2300)).u16le(0x7FFF).u16le(static_cast<uint16_t>(-150))
                                .u16le(0x7FFF).u16le(static_cast<uint16_t>(-1800)).data();
  Bytes umid;
  // A basic UMID fills the first 32 bytes: a 12-byte label, the length byte 0x13, three bytes of
  // instance number, shown below as 010203, and 16 bytes of material number. The 32 zeros added
  // next leave the source pack empty, so no time and date row may appear.
  umid.bytes(ByteList{0x06, 0x0A, 0x2B, 0x34, 1, 1, 1, 5, 1, 1, 0x0D, 0x20}).u8(0x13).u8(1).u8(2).u8(3);
  umid.bytes(ByteList(16, 0xAB)).zeros(32);
  // Each line holds a key, an equals sign and a value. The reader makes a row of each, named by
  // the key as it stands in the file, so valueOf finds it through its text.
  const std::string description = "sSPEED=025.000-ND\r\nzTAKE=3\r\ngSCENE=12A\r\n";
  const std::string history = "A=PCM,F=48000,W=24,M=stereo,T=original\r\nA=PCM,F=48000,W=16,M=stereo,T=dithered\r\n";
  // The time reference is 48000 * 3600 + 24000 = 172824000 samples. At the 48000 Hz of the format
  // that is 3600.5 seconds, shown as 01:00:00.500 in the time of day row.
  const Chart chart = chartOf({fmtAt(48000, 2, 16),
                               chunk("bext", joined({bextFixed(description, 2, 48000 * 3600 + 24000, umid.data(),
                                                               loudness),
                                                     Bytes().text(history).data()})),
                               chunk("data", ByteList(16))});
  const auto bext = chunkRow(chart, "bext");
  // Stops the test here if the row is missing, because the lines below dereference it.
  ASSERT_NE(bext, nullptr);
  EXPECT_EQ(bext->level(), ChartEntryLevelNormal);
  EXPECT_EQ(valueOf(*bext, "sSPEED"), "025.000-ND");
  EXPECT_EQ(valueOf(*bext, "zTAKE"), "3");
  EXPECT_EQ(valueOf(*bext, "gSCENE"), "12A");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_version"), "2");
  EXPECT_EQ(valueOf(*bext, "WAVEDoctor_bextChunk_contentItem_SMPTEUMID"), QORLocalizedString("Doctor_bext_umid_basic"));
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_umid_instanceNumber"), "010203");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_umid_timeDate"), std::nullopt) << "a basic UMID has no source pack";
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_loudnessValue"), "-23.00 LUFS");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_loudnessRange"), QORLocalizedString("Doctor_bext_notSet"));
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_maxTruePeakLevel"), "-1.50 dBTP");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_maxShortTermLoudness"), "-18.00 LUFS");
  EXPECT_EQ(valueNamed(*bext, localizedFormat("Doctor_bext_historyLine", 2)), "A=PCM,F=48000,W=16,M=stereo,T=dithered");
  EXPECT_EQ(valueNamed(*bext, localizedFormat("Doctor_bext_historyPart_wordLength", 1)), "24");
  EXPECT_EQ(valueNamed(*bext, localizedFormat("Doctor_bext_historyPart_text", 2)), "dithered");
  // The format chunk came first, and after the walk alike.
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_timeReferenceSeconds"), "3600.500000 s");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_timeOfDay"), "01:00:00.500");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_timecode"), std::nullopt) << "no iXML gives a timecode rate";
}

TEST(Bext, VersionsDecideWhatTheFixedFieldsHold)
{
  // An extended UMID uses all 64 bytes: 12 of label, the length byte 0x33, three of instance
  // number and 16 of material number, then a source pack that begins with eight bytes of time and
  // date. Those are 02 here, so that they stand out from the 01 bytes before them.
  Bytes extended;
  extended.bytes(ByteList(12, 0x06)).u8(0x33).zeros(3).bytes(ByteList(16, 1)).bytes(ByteList(8, 2)).zeros(24);
  struct Case {
    const char* name;
    uint16_t version;
    ByteList umid;
    const char* umidValueKey;
    bool loudnessRows;
    uint32_t level;
  };
  // The version decides how the same bytes are read. In version 0 the UMID area is reserved even
  // when it is filled, loudness rows appear from version 2 on, and an unknown version 8 is still
  // read with loudness rows but raises the level to a warning.
  const Case cases[] = {
      {"version 0: the UMID bytes are reserved", 0, ByteList(64, 7), "Doctor_bext_umid_reserved", false,
       ChartEntryLevelNormal},
      {"version 1 without a UMID", 1, ByteList(64, 0), "Doctor_bext_umid_notSet", false, ChartEntryLevelNormal},
      {"version 1, extended UMID", 1, extended.data(), "Doctor_bext_umid_extended", false, ChartEntryLevelNormal},
      {"version 2", 2, ByteList(64, 0), "Doctor_bext_umid_notSet", true, ChartEntryLevelNormal},
      {"version 8: no such version", 8, ByteList(64, 0), "Doctor_bext_umid_notSet", true, ChartEntryLevelWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf({fmtChunk(), chunk("bext", bextFixed("free text", c.version, 0, c.umid)), dataChunk()});
    const auto bext = chunkRow(chart, "bext");
    ASSERT_NE(bext, nullptr);
    EXPECT_EQ(valueOf(*bext, "WAVEDoctor_bextChunk_contentItem_SMPTEUMID"), QORLocalizedString(c.umidValueKey));
    // Checks only that the row is there or not; its numbers are covered by the version 2 test
    // above.
    EXPECT_EQ(valueOf(*bext, "Doctor_bext_loudnessValue").has_value(), c.loudnessRows);
    EXPECT_EQ(bext->level(), c.level);
    EXPECT_EQ(valueOf(*bext, "free text"), std::nullopt) << "free text has no keys";
  }
  // The loop above checks just the kind of UMID, so this chart checks what the source pack yields:
  // eight bytes of 02, printed as hex digits.
  const Chart chart = chartOf({fmtChunk(), chunk("bext", bextFixed("", 1, 0, extended.data())), dataChunk()});
  EXPECT_EQ(valueOf(*chunkRow(chart, "bext"), "Doctor_bext_umid_timeDate"), "0202020202020202");
}

// Both strings spell the same words, once with E8 and E0 as single Latin-1 bytes and once as the
// pairs C3 A8 and C3 A0. The row must hold UTF-8 in either case.
TEST(Bext, TextsInLatin1AndUTF8ReadAlike)
{
  for (const std::string& description : {std::string("Sc\xE8ne \xE0 Paris"), std::string("Sc\xC3\xA8ne \xC3\xA0 Paris")}) {
    const Chart chart = chartOf({fmtChunk(), chunk("bext", bextFixed(description, 1, 0)), dataChunk()});
    EXPECT_EQ(valueOf(*chunkRow(chart, "bext"), "WAVEDoctor_bextChunk_contentItem_description"),
              "Sc\xC3\xA8ne \xC3\xA0 Paris");
  }
}

// -- iXML

std::string ixml(std::string_view speed, std::string_view extra = "")
{
  // SPEED goes in before the track list and EXTRA just before the closing tag, both unescaped, so
  // they must be well-formed XML themselves. The document lists two tracks and thus agrees with a
  // two-channel format only. The second name carries an entity to show that it is decoded.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BWFXML>\n<PROJECT>Feature</PROJECT>\n"
                     "<SCENE>12A</SCENE>\n<TAKE>3</TAKE>\n<TAPE>Day 4</TAPE>\n<CIRCLED>TRUE</CIRCLED>\n") +
         std::string(speed) +
         "<TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT>"
         "<TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>Boom</NAME></TRACK>"
         "<TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX><NAME>Lav &amp; more</NAME></TRACK></TRACK_LIST>\n" +
         std::string(extra) + "</BWFXML>\n";
}

// The timestamp of 172824000 samples is 3600.5 seconds at 48000 Hz, the same time reference the
// bext tests use. Tests change values by searching this text for their digits, and the first match
// for 48000 is the sample rate, so keep these numbers distinct.
constexpr std::string_view kSpeed =
    "<SPEED><TIMECODE_RATE>25/1</TIMECODE_RATE><TIMECODE_FLAG>NDF</TIMECODE_FLAG>"
    "<FILE_SAMPLE_RATE>48000</FILE_SAMPLE_RATE><AUDIO_BIT_DEPTH>16</AUDIO_BIT_DEPTH>"
    "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>0</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>"
    "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>172824000</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO></SPEED>\n";

// Copies the characters alone, with no terminating NUL, so the chunk size equals the length of the
// text.
ByteList textBytes(std::string_view text)
{
  return ByteList(text.begin(), text.end());
}

TEST(IXML, KeyFieldsBecomeRowsAndTheDocumentTheLast)
{
  // The file set and history elements are not part of ixml's fixed text and are added here to
  // cover their rows.
  const std::string document = ixml(kSpeed, "<FILE_SET><TOTAL_FILES>2</TOTAL_FILES><FILE_SET_INDEX>A</FILE_SET_INDEX>"
                                            "</FILE_SET><HISTORY><ORIGINAL_FILENAME>T03.WAV</ORIGINAL_FILENAME></HISTORY>");
  const Chart chart = chartOf({fmtAt(48000, 2, 16), chunk("iXML", textBytes(document)), chunk("data", ByteList(8))});
  const auto row = chunkRow(chart, "iXML");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->level(), ChartEntryLevelNormal);
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_scene"), "12A");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_take"), "3");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_tape"), "Day 4");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_circled"), "TRUE");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_timecodeRate"), "25/1");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_timestampSamples"), "172824000");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_trackCount"), "2");
  // The value joins the channel index and the name, and the entity in the XML has become a plain
  // ampersand.
  EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_iXML_track", 2)), "2: Lav & more");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_fileSetIndex"), "A");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_originalFilename"), "T03.WAV");
  // The whole document must come last and unchanged, after the rows picked out of it.
  EXPECT_EQ(row->contents().back().name().key, "Doctor_iXML_document");
  EXPECT_EQ(row->contents().back().plainValue(), document);
  EXPECT_TRUE(noteKeys(chart).empty()) << "the iXML agrees with the format";
}

TEST(IXML, MalformedXMLNamesWhereItBreaksAndKeepsTheFieldsBefore)
{
  // Line 8 opens TRACK_LIST, which a wrong closing tag breaks.
  const std::string broken = "<BWFXML>\n<SCENE>7</SCENE>\n<TAKE>2</TAKE>\n<NOTE>a < b</NOTE>\n</BWFXML>\n";
  // The fields before the break are complete elements, so a parser that hands them over as it goes
  // has them by the time it fails. That is why the chart must show both the rows and the error.
  const Chart chart = chartOf({fmtChunk(), chunk("iXML", textBytes(broken)), dataChunk()});
  const auto row = chunkRow(chart, "iXML");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->level(), ChartEntryLevelWarning);
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_scene"), "7");
  EXPECT_EQ(valueOf(*row, "Doctor_iXML_take"), "2");
  ASSERT_EQ(row->errors().size(), 1u);
  EXPECT_EQ(row->errors()[0].description().key, "Doctor_iXML_error_malformed");
  // The fourth line holds "a < b", where the bracket followed by a space cannot open a tag. The
  // column is left open, as its exact number is up to the parser.
  EXPECT_NE(row->errors()[0].description().text.find("line 4, column"), std::string::npos)
      << row->errors()[0].description().text;
}

TEST(IXML, NoDoctypeIsReadAndNoEntityExpanded)
{
  const std::string document = "<?xml version=\"1.0\"?><!DOCTYPE BWFXML [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                               "<BWFXML><SCENE>&x;</SCENE></BWFXML>";
  // The scene consists of nothing but a reference to an external entity that the doctype declares
  // as a local file. Reading the chunk must not open that file.
  const Chart chart = chartOf({fmtChunk(), chunk("iXML", textBytes(document)), dataChunk()});
  const auto row = chunkRow(chart, "iXML");
  ASSERT_NE(row, nullptr);
  // Either outcome is accepted: no scene row at all, or a row without the file's text. The word
  // searched for is the account name such a file lists on Unix systems.
  const auto scene = valueOf(*row, "Doctor_iXML_scene");
  EXPECT_TRUE(!scene || scene->find("root") == std::string::npos);
}

// -- Cross-checks of bext and iXML with the format

TEST(CrossChecks, EachAgreesSilentlyAndDisagreesWithANote)
{
  const std::string agreeing = ixml(kSpeed);
  // Only digits are exchanged, each for a number of the same length, so the XML stays well-formed
  // and the value is the only difference from the agreeing document.
  std::string otherSpeed(kSpeed);
  otherSpeed.replace(otherSpeed.find("48000"), 5, "44100");
  otherSpeed.replace(otherSpeed.find("172824000"), 9, "172800000");
  const ByteList history48 = Bytes().text("A=PCM,F=48000,W=16,M=stereo").data();
  const ByteList history96 = Bytes().text("A=PCM,F=96000,W=24,M=mono").data();
  struct Case {
    const char* name;
    std::vector<ByteList> chunks;
    const char* note;  // null: no note
  };
  // Agrees with the iXML in its time reference and with a 48000 Hz, 16-bit stereo format in its
  // coding history, so a case that uses it changes one thing elsewhere to cause its note.
  const ByteList bext = chunk("bext", joined({bextFixed("", 1, 172824000), history48}));
  // Eight data bytes are two frames of 16-bit stereo, so a fact count of 2 agrees and 9 does not.
  // The 96000 Hz history line differs from the format in rate, word length and channel mode at
  // once and still makes a single note. In the bext and iXML cases the metadata stands before the
  // format, so the comparison cannot be made while those chunks are read.
  const Case cases[] = {
      {"bext and iXML agree", {bext, chunk("iXML", textBytes(agreeing)), fmtAt(48000, 2), chunk("data", ByteList(8))},
       nullptr},
      {"the time reference differs from the iXML timestamp",
       {bext, chunk("iXML", textBytes(ixml(std::string(kSpeed).replace(kSpeed.find("172824000"), 9, "172800000")))),
        fmtAt(48000, 2), chunk("data", ByteList(8))},
       "Doctor_note_timeReferenceDisagrees_title"},
      {"the iXML rate differs from the format", {chunk("iXML", textBytes(ixml(otherSpeed))), fmtAt(48000, 2),
                                                  chunk("data", ByteList(8))},
       "Doctor_note_ixmlDisagrees_title"},
      {"the iXML tracks differ from the channels",
       {chunk("iXML", textBytes(agreeing)), fmtAt(48000, 1), chunk("data", ByteList(8))},
       "Doctor_note_ixmlDisagrees_title"},
      {"the last coding-history line differs from the format",
       {chunk("bext", joined({bextFixed("", 1, 0), history96})), fmtAt(48000, 2), chunk("data", ByteList(8))},
       "Doctor_note_historyDisagrees_title"},
      {"a fact count that agrees with the data",
       {fmtAt(48000, 2), chunk("fact", Bytes().u32le(2).data()), chunk("data", ByteList(8))}, nullptr},
      {"a stale fact count",
       {fmtAt(48000, 2), chunk("fact", Bytes().u32le(9).data()), chunk("data", ByteList(8))},
       "Doctor_note_factDisagrees_title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WAVEDiagnosis diagnosis = diagnoseWAVE(waveFile(concatenated(c.chunks)));
    // Comparing the full list means that the expected note must be the only one.
    if (c.note)
      EXPECT_EQ(noteKeys(diagnosis.chart), std::vector<std::string>{c.note});
    else
      EXPECT_TRUE(noteKeys(diagnosis.chart).empty());
    // A disagreement is reported by the note alone: the walk still completes and no entry, the
    // note included, rises above the normal level.
    EXPECT_TRUE(diagnosis.completed);
    for (const auto& entry : diagnosis.chart)
      EXPECT_EQ(entry->level(), ChartEntryLevelNormal) << entry->plainTitle();
  }
}

TEST(CrossChecks, TheTimeReferenceReadsAsTimecodeAtTheIXMLRate)
{
  // bext before fmt: the times are made after the walk.
  const Chart chart = chartOf({chunk("bext", bextFixed("", 1, 172824000)), chunk("iXML", textBytes(ixml(kSpeed))),
                               fmtAt(48000, 2), chunk("data", ByteList(8))});
  // The timecode needs two other chunks: the sample rate from the format and the frame rate from
  // the iXML. Both come after bext in this file.
  const auto bext = chunkRow(chart, "bext");
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_timeOfDay"), "01:00:00.500");
  // The half second left over is 12.5 frames at 25 frames per second, and the fraction is dropped,
  // which gives frame 12.
  EXPECT_EQ(valueOf(*bext, "Doctor_bext_timecode"), "01:00:00:12");
}

// -- Markers and regions

ByteList cuePoint(uint32_t id, uint32_t position)
{
  // A cue point takes 24 bytes: ID, play order position, the ID of the data chunk, two zero
  // starts, and the sample offset. POSITION is written to both places, so the two always agree in
  // these tests.
  return Bytes().u32le(id).u32le(position).text("data").u32le(0).u32le(0).u32le(position).data();
}

// The list type comes first and the records follow it; the result is the content of a LIST chunk,
// without its header.
ByteList adtl(const std::vector<ByteList>& records)
{
  return joined({Bytes().text("adtl").data(), concatenated(records)});
}

// Builds both labl and note records, which share one layout: the ID of the cue point they belong
// to, then text ended by a NUL.
ByteList labelled(std::string_view id, uint32_t cue, std::string_view text)
{
  Bytes data;
  data.u32le(cue).text(text).u8(0);
  return chunk(id, data.data());
}

TEST(Markers, CuePointsJoinTheirLabelsNotesAndRegions)
{
  const ByteList cue = chunk("cue ", joined({Bytes().u32le(2).data(), cuePoint(1, 4000), cuePoint(2, 8000)}));
  // The record gives cue point 2 a length of 6000 frames. With its start at 8000 the region ends
  // at 14000, which is 1.75 seconds at 8000 Hz. The eight zeros are the country, language, dialect
  // and code page fields.
  const ByteList ltxt = chunk("ltxt", Bytes().u32le(2).u32le(6000).text("rgn ").zeros(8).text("Chorus").u8(0).data());
  const ByteList list = chunk("LIST", adtl({labelled("labl", 1, "Verse"), labelled("note", 1, "quiet"), ltxt}));
  struct Case {
    const char* name;
    size_t frames;
    bool notePast;
  };
  // The region ends at frame 14000 and the points lie at 4000 and 8000. With 12000 frames both
  // points are inside and only the region's end is past the audio, so the length has to enter the
  // check. With 2000 frames both starts are past it as well.
  const Case cases[] = {
      {"every position within the audio", 16000, false},
      {"the region runs past the audio", 12000, true},
      {"both lie past the audio", 2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WAVEDiagnosis diagnosis =
        diagnoseWAVE(waveFile(joined({fmtAt(8000), cue, list, chunk("data", ByteList(c.frames * 2))})));
    const auto row = chunkRow(diagnosis.chart, "cue ");
    ASSERT_NE(row, nullptr);
    // Label and note are separate records tied to the point by its ID. The row joins them, the
    // label in quotes and the note after a dash. The rows are the same in every case, whether or
    // not the positions fit the audio.
    EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_marker", 1)), "4000 (00:00:00.500) “Verse” — quiet");
    EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_region", 2)),
              QORLocalizedFormat("Doctor_region_value", "8000 (00:00:01.000)", "14000 (00:00:01.750)",
                                 "6000 (00:00:00.750)", "Chorus"));
    EXPECT_EQ(hasNote(diagnosis.chart, "Doctor_note_cuePastAudio_title"), c.notePast);
    EXPECT_EQ(row->level(), ChartEntryLevelNormal);
  }
}

TEST(Markers, BareCuePointsPastTheAudioAreANote)
{
  const ByteList cue = chunk("cue ", joined({Bytes().u32le(1).data(), cuePoint(1, 4000)}));
  // The two lengths sit on either side of the limit: with 4000 frames the point is exactly at the
  // end, with 3999 it is one frame past it.
  for (const size_t frames : {size_t{4000}, size_t{3999}}) {
    SCOPED_TRACE(frames);
    const Chart chart = chartOf({fmtAt(8000), cue, chunk("data", ByteList(frames * 2))});
    EXPECT_EQ(hasNote(chart, "Doctor_note_cuePastAudio_title"), frames < 4000) << "a point at the end is not past it";
    EXPECT_EQ(valueNamed(*chunkRow(chart, "cue "), localizedFormat("Doctor_marker", 1)), std::nullopt)
        << "without adtl records the cue rows say it all";
    EXPECT_EQ(valueOf(*chunkRow(chart, "cue "), "WAVEDoctor_cueChunk_contentItem_sampleOffset"), "4000 (00:00:00.500)");
  }
}

// The descriptions of the notes titled KEY, in chart order.
std::vector<LocalizedText> noteDescriptions(const Chart& chart, std::string_view key)
{
  // Returns whole descriptions, so a test can compare the counts and names in them, and the length
  // of the list shows how many notes were made.
  std::vector<LocalizedText> descriptions;
  for (const auto& entry : chart) {
    const auto note = std::dynamic_pointer_cast<NoteChartEntry>(entry);
    if (note && note->title().key == key)
      descriptions.push_back(note->description());
  }
  return descriptions;
}

// A smpl chunk of LOOPS, each a start and an end frame.
ByteList smplChunk(const std::vector<std::pair<uint32_t, uint32_t>>& loops)
{
  // The header is 36 bytes long, with the loop count at offset 28, and each loop adds 24 bytes.
  // Loop IDs run from 1 in list order. No sampler data follows, hence the zero at offset 32.
  Bytes data;
  data.zeros(28).u32le(static_cast<uint32_t>(loops.size())).u32le(0);  // 28: loops, 32: sampler data size
  uint32_t id = 0;
  for (const auto& [start, end] : loops)
    data.u32le(++id).u32le(0).u32le(start).u32le(end).u32le(0).u32le(0);  // cue ID, type, start, end, fraction, count
  return chunk("smpl", data.data());
}

TEST(Markers, SmplLoopPointsPastTheAudioAreOneNoteForTheChunk)
{
  struct Case {
    const char* name;
    size_t frames;
    std::optional<uint64_t> past;  // the positions the note counts
  };
  // The loops have four points: 1000, 8000, 1000 and 2000. With 7000 frames only 8000 is past the
  // audio; with 500 all four are, and the repeated 1000 counts twice. With 8000 frames the loop
  // end falls on the end of the audio and counts as inside.
  const Case cases[] = {
      {"an end at the audio's end is not past it", 8000, std::nullopt},
      {"the end of one loop", 7000, 1},
      {"every point", 500, 4},
  };
  const ByteList smpl = smplChunk({{1000, 8000}, {1000, 2000}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf({fmtAt(8000), smpl, chunk("data", ByteList(c.frames * 2))});
    // Stays empty when nothing is past the audio, so the comparison below also fails on an
    // unwanted note or on one note for each loop.
    std::vector<LocalizedText> expected;
    if (c.past)
      expected.push_back(localizedFormat("Doctor_note_positionsPastAudio_description", *c.past, "smpl", c.frames));
    EXPECT_EQ(noteDescriptions(chart, "Doctor_note_positionsPastAudio_title"), expected);
    EXPECT_EQ(chunkRow(chart, "smpl")->level(), ChartEntryLevelNormal);
  }
}

// Positions read before the format get their time after the walk, in their
// own rows: the chunk keeps the rows its reader made.
TEST(Markers, PositionsBeforeTheFormatGetTheirTimeAfterTheWalk)
{
  const ByteList cue = chunk("cue ", joined({Bytes().u32le(1).data(), cuePoint(1, 4000)}));
  const ByteList smpl = smplChunk({{2000, 6000}});
  struct Case {
    const char* name;
    std::vector<ByteList> chunks;
  };
  // 16000 bytes are 8000 mono frames, so the largest position, 6000, lies within the audio.
  const ByteList data = chunk("data", ByteList(16000));
  // The chunks are the same and only the place of the format differs, so both orders must pass the
  // same expectations.
  const Case cases[] = {
      {"the format first", {fmtAt(8000), cue, smpl, data}},
      {"the format after cue and smpl", {cue, smpl, fmtAt(8000), data}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf(c.chunks);
    const auto cueRow = chunkRow(chart, "cue ");
    const auto smplRow = chunkRow(chart, "smpl");
    ASSERT_NE(cueRow, nullptr);
    ASSERT_NE(smplRow, nullptr);
    EXPECT_EQ(valueOf(*cueRow, "WAVEDoctor_cueChunk_contentItem_sampleOffset"), "4000 (00:00:00.500)");
    EXPECT_EQ(valueNamed(*smplRow, localizedFormat("WAVEDoctor_smplChunk_contentItem_loopStart", 1)),
              "2000 (00:00:00.250)");
    EXPECT_EQ(valueNamed(*smplRow, localizedFormat("WAVEDoctor_smplChunk_contentItem_loopEnd", 1)),
              "6000 (00:00:00.750)");
    // The count is the same for both orders, so the times were filled into existing rows and not
    // added as new ones after the walk.
    EXPECT_EQ(cueRow->contents().size(), 7u);
  }
  // No format at all: the frames alone.
  const Chart noRate = chartOf({cue, data});
  // Without a format there is no sample rate to divide by, so the row shows the frame number and
  // no time.
  EXPECT_EQ(valueOf(*chunkRow(noRate, "cue "), "WAVEDoctor_cueChunk_contentItem_sampleOffset"), "4000");
}

// -- LIST/INFO

TEST(InfoList, EveryStandardKeyIsNamedAndTextsDecoded)
{
  // One list mixes a Latin-1 artist with a UTF-8 name, so the encoding has to be judged for each
  // text and not once for the list. IXYZ is no standard key and its text lacks the closing NUL; it
  // must still show, under a general name that carries the ID.
  const ByteList list = chunk("LIST", joined({Bytes().text("INFO").data(), chunk("IART", Bytes().text("Ma\xEFt\xE9").u8(0).data()),
                                             chunk("INAM", Bytes().text("Caf\xC3\xA9").u8(0).data()),
                                             chunk("ISFT", Bytes().text("Recorder 1.0").u8(0).data()),
                                             chunk("IXYZ", Bytes().text("own").data())}));
  const Chart chart = chartOf({fmtChunk(), list, dataChunk()});
  const auto row = chunkRow(chart, "LIST");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(valueOf(*row, "Doctor_LIST_type"), "INFO");
  EXPECT_EQ(valueOf(*row, "Doctor_INFO_IART"), "Ma\xC3\xAFt\xC3\xA9") << "Latin-1";
  EXPECT_EQ(valueOf(*row, "Doctor_INFO_INAM"), "Caf\xC3\xA9") << "UTF-8";
  EXPECT_EQ(valueOf(*row, "Doctor_INFO_ISFT"), "Recorder 1.0");
  EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_INFO_other", "IXYZ")), "own");
  EXPECT_EQ(row->level(), ChartEntryLevelNormal);
}

// -- ID3

// An ID3v2 tag of MAJOR version holding text frames (ID, UTF-8 or Latin-1 text).
ByteList id3Tag(uint8_t major, const std::vector<std::pair<std::string, std::string>>& frames, size_t padding = 0)
{
  Bytes body;
  for (const auto& [id, text] : frames) {
    // The size of a text frame counts the encoding byte in front of the text, hence the one added.
    const auto size = static_cast<uint32_t>(text.size() + 1);
    body.text(id);
    // Version 2.4 stores frame sizes with seven bits to a byte, version 2.3 as a plain big-endian
    // number. Up to 127 both look alike; a size of 128 is 00 00 01 00 in the first form and 00 00
    // 00 80 in the second.
    if (major == 4)
      body.u8((size >> 21) & 0x7F).u8((size >> 14) & 0x7F).u8((size >> 7) & 0x7F).u8(size & 0x7F);
    else
      body.u32be(size);
    // Two zero flag bytes, then the encoding: 3 is UTF-8 for version 2.4 and 0 is Latin-1
    // otherwise. The text is not converted, so the caller must pass it in the encoding that fits
    // MAJOR.
    body.u16be(0).u8(major == 4 ? 3 : 0).text(text);
  }
  body.zeros(padding);
  // The tag's own size covers frames and padding but not the ten header bytes, and it is written
  // with seven bits to a byte in both versions.
  const auto size = static_cast<uint32_t>(body.data().size());
  return Bytes().text("ID3").u8(major).u8(0).u8(0)
      .u8((size >> 21) & 0x7F).u8((size >> 14) & 0x7F).u8((size >> 7) & 0x7F).u8(size & 0x7F)
      .bytes(body.data()).data();
}

TEST(ID3, TagsOfVersionsThreeAndFourShowTheirFrames)
{
  struct Case {
    const char* name;
    const char* id;
    uint8_t major;
    std::string title;
  };
  // The title is one word in the encoding each version's tags use here, and both must come out as
  // the same UTF-8 text. The chunk IDs differ in case, and both must be read as ID3.
  const Case cases[] = {
      {"v2.3 in an id3 chunk", "id3 ", 3, "Caf\xE9"},
      {"v2.4 in an ID3 chunk", "ID3 ", 4, "Caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteList tag = id3Tag(c.major, {{"TIT2", c.title}, {"TPE1", "Band"}}, 20);
    const Chart chart = chartOf({fmtChunk(), dataChunk(), chunk(c.id, tag)});
    const auto row = chunkRow(chart, c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->level(), ChartEntryLevelNormal);
    EXPECT_EQ(valueOf(*row, "Doctor_ID3_version"), "2." + std::to_string(c.major) + ".0");
    EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_ID3_frame", "TIT2")), "Caf\xC3\xA9");
    EXPECT_EQ(valueNamed(*row, localizedFormat("Doctor_ID3_frame", "TPE1")), "Band");
    // The size shown includes the header. For version 2.3 the two frames take 15 bytes each and
    // the padding 20, so the tag declares 50 and fills 60 bytes, the same as the chunk.
    EXPECT_EQ(valueOf(*row, "Doctor_ID3_size"), QORLocalizedFormat("Doctor_ID3_size_value", tag.size(), tag.size()));
  }
}

TEST(ID3, AnUnreadableOrOversizedTagIsAFinding)
{
  const ByteList tag = id3Tag(3, {{"TIT2", "Title"}});
  // Drops four bytes from the end and leaves the header alone: the tag still declares 16 bytes
  // after its header, while only 12 are there.
  ByteList cut(tag.begin(), tag.end() - 4);
  struct Case {
    const char* name;
    ByteList data;
    uint32_t level;
  };
  // An empty chunk has nothing to read and stays normal; the other cases are warnings. In
  // 0x80808080 the top bit is set in every byte, which a seven-bit size does not allow.
  const Case cases[] = {
      {"an empty chunk", {}, ChartEntryLevelNormal},
      {"no ID3 header", Bytes().text("TAG not a tag at all").data(), ChartEntryLevelWarning},
      {"version 9", Bytes().text("ID3").u8(9).zeros(20).data(), ChartEntryLevelWarning},
      {"a size that is not sync-safe", Bytes().text("ID3").u8(3).u8(0).u8(0).u32be(0x80808080).data(),
       ChartEntryLevelWarning},
      {"a tag declaring more than the chunk", cut, ChartEntryLevelWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf({fmtChunk(), dataChunk(), chunk("id3 ", c.data)});
    const auto row = chunkRow(chart, "id3 ");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->level(), c.level);
  }
}

// -- ADM

ByteList chnaEntry(uint16_t track, std::string_view uid)
{
  // An entry is 40 bytes: 2 for the track, 12 for the UID, 14 for the track reference, 11 for the
  // pack reference and one of padding. UID must have exactly 12 characters, or every entry after
  // it shifts.
  return Bytes().u16le(track).text(uid).text("AT_00031001_01").text("AP_00031001").u8(0).data();
}

// Writes one programme, content, object and pack, and a track element for each UID given. Leaving
// a UID out makes a document that disagrees with chna.
std::string admXML(const std::vector<std::string>& uids)
{
  std::string xml = "<?xml version=\"1.0\"?><ebuCoreMain xmlns=\"urn:ebu:metadata-schema:ebuCore_2014\"><coreMetadata>"
                    "<format><audioFormatExtended><audioProgramme audioProgrammeID=\"APR_1001\"/>"
                    "<audioContent audioContentID=\"ACO_1001\"/><audioObject audioObjectID=\"AO_1001\"/>"
                    "<audioPackFormat audioPackFormatID=\"AP_00031001\"/>";
  for (const std::string& uid : uids)
    xml += "<audioTrackUID UID=\"" + uid + "\"/>";
  return xml + "</audioFormatExtended></format></coreMetadata></ebuCoreMain>";
}

ByteList compressed(const std::string& text)
{
  // compressBound gives the largest size the stream can take, so the buffer suffices. compress
  // then stores the real size in the same variable, and the resize cuts off the unused rest.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  ByteList out(size);
  compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

TEST(ADM, ChnaAgreesWithTheChannelsAndTheXMLOrSaysWhere)
{
  // The chunk begins with the number of tracks and the number of UIDs, two of each. The 40 zero
  // bytes at the end are an unused entry, which the counts leave out and which must not cause a
  // warning.
  const ByteList chna = chunk("chna", joined({Bytes().u16le(2).u16le(2).data(), chnaEntry(1, "ATU_00000001"),
                                              chnaEntry(2, "ATU_00000002"), ByteList(40, 0)}));
  const std::string both = admXML({"ATU_00000001", "ATU_00000002"});
  const std::string one = admXML({"ATU_00000001"});
  struct Case {
    const char* name;
    std::vector<ByteList> chunks;
    uint32_t chnaLevel;
    const char* note;
  };
  // A UID missing from the XML is a disagreement between two chunks and makes a note, with the
  // chna row left normal. A track beyond the channels, or a count of 3 tracks for two entries,
  // makes chna itself a warning and adds no note. The bxml content is a 16-bit 1 followed by the
  // zlib stream.
  const Case cases[] = {
      {"axml names every chna UID", {fmtAt(48000, 2), chna, chunk("axml", textBytes(both)), chunk("data", ByteList(8))},
       ChartEntryLevelNormal, nullptr},
      {"bxml names every chna UID", {fmtAt(48000, 2), chna, chunk("bxml", joined({Bytes().u16le(1).data(), compressed(both)})),
                                     chunk("data", ByteList(8))},
       ChartEntryLevelNormal, nullptr},
      {"axml lacks a chna UID", {fmtAt(48000, 2), chna, chunk("axml", textBytes(one)), chunk("data", ByteList(8))},
       ChartEntryLevelNormal, "Doctor_note_chnaNotInXML_title"},
      {"a track past the channels", {fmtAt(48000, 1), chna, chunk("axml", textBytes(both)), chunk("data", ByteList(8))},
       ChartEntryLevelWarning, nullptr},
      {"counts that disagree with the entries",
       {fmtAt(48000, 2), chunk("chna", joined({Bytes().u16le(3).u16le(2).data(), chnaEntry(1, "ATU_00000001"),
                                               chnaEntry(2, "ATU_00000002")})),
        chunk("data", ByteList(8))},
       ChartEntryLevelWarning, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf(c.chunks);
    const auto row = chunkRow(chart, "chna");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->level(), c.chnaLevel);
    EXPECT_EQ(noteKeys(chart), c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
  }
  // Takes the bxml case by its place in the table, so a case inserted before it must move this
  // index as well.
  const Chart chart = chartOf(cases[1].chunks);
  const auto bxml = chunkRow(chart, "bxml");
  ASSERT_NE(bxml, nullptr);
  EXPECT_EQ(valueOf(*bxml, "Doctor_ADM_trackUIDs"), "2");
  EXPECT_EQ(valueOf(*bxml, "Doctor_ADM_objects"), "1");
  // The inflated size must equal the length of the XML before compression, which shows that the
  // whole stream was read.
  EXPECT_EQ(valueOf(*bxml, "Doctor_bxml_inflatedSize"), std::to_string(both.size()));
}

TEST(ADM, DamagedDocumentsAreFindings)
{
  // Half a stream still starts with a valid zlib header, so the damage shows only when the data
  // runs out during inflation.
  ByteList cut = compressed(admXML({"ATU_00000001"}));
  cut.resize(cut.size() / 2);
  struct Case {
    const char* name;
    ByteList chunk;
  };
  const Case cases[] = {
      {"a bxml stream cut short", chunk("bxml", joined({Bytes().u16le(1).data(), cut}))},
      {"a bxml that is no zlib stream", chunk("bxml", Bytes().text("plain text, no stream").data())},
      {"malformed axml", chunk("axml", textBytes("<ebuCoreMain><audioObject></ebuCoreMain>"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chart chart = chartOf({fmtChunk(), c.chunk, dataChunk()});
    // The chunk under test follows the format chunk, so its row is at index 1.
    EXPECT_EQ(chart.at(1)->level(), ChartEntryLevelWarning);
  }
  // A stream that ends early gives no value at all, not the part inflated so far. The limit of 1
  // MiB is far above the size of this XML, so it cannot be the reason.
  EXPECT_FALSE(ADMSummary::inflated(cut.data(), cut.size(), 1 << 20).has_value());
}

TEST(ADM, InflatingStopsAtItsLimit)
{
  // One repeated letter compresses to a tiny fraction of its size, so a small chunk can unpack to
  // a megabyte. The limit must therefore apply to the output: 2 MiB is enough for this text, while
  // 64 KiB must end in no value instead of a shortened one.
  const std::string big(1 << 20, 'x');
  const ByteList stream = compressed(big);
  EXPECT_TRUE(ADMSummary::inflated(stream.data(), stream.size(), 1 << 21).has_value());
  EXPECT_FALSE(ADMSummary::inflated(stream.data(), stream.size(), 1 << 16).has_value());
}

// -- Chunks other programs write

TEST(KnownChunks, AreNamedAndShowTheirBytes)
{
  struct Case {
    const char* id;
    const char* titleKey;
  };
  // The keys are written out because they do not always repeat the ID: _PMX loses its underscore
  // and "PAD " its trailing space.
  const Case cases[] = {
      {"LGWV", "KnownChunk_LGWV_title"}, {"minf", "KnownChunk_minf_title"}, {"_PMX", "KnownChunk_PMX_title"},
      {"FLLR", "KnownChunk_FLLR_title"}, {"PAD ", "KnownChunk_PAD_title"}, {"cart", "KnownChunk_cart_title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Chart chart = chartOf({fmtChunk(), dataChunk(), chunk(c.id, Bytes().text("abcd").data())});
    const auto row = chunkRow(chart, c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->chunkTitle().key, c.titleKey);
    // The content appears as hex digits in groups of two bytes, so "abcd" reads as 6162 6364.
    EXPECT_EQ(row->contents().at(0).bytesString(), "6162 6364");
    EXPECT_EQ(row->level(), ChartEntryLevelNormal);
  }
  // The counterpart to the table: an ID that is not known still gets a row, under the general
  // title.
  const Chart unknown = chartOf({fmtChunk(), dataChunk(), chunk("zzzz", Bytes().text("abcd").data())});
  EXPECT_EQ(chunkRow(unknown, "zzzz")->chunkTitle().key, "ChunkChartEntry_unknown_title");
}

}  // namespace
}  // namespace auscult::test::wave

// -- AIFF markers, loops and comments

namespace auscult::test {
namespace {

// An AIFF file of FRAMES mono 16-bit frames at 44100 Hz, CHUNKS between COMM
// and SSND, or before COMM when COMM_LAST.
ByteList aiffMarkedFile(uint32_t frames, const std::vector<ByteList>& chunks, bool commLast = false)
{
  std::vector<ByteList> all = chunks;
  const ByteList comm = chunk("COMM", commData(1, frames));
  // With COMM_LAST the markers are read before the sample rate and the frame count are known. SSND
  // is added afterwards and so stays last either way.
  all.insert(commLast ? all.end() : all.begin(), comm);
  // FRAMES is widened before the multiplication, so a large count does not wrap at 32 bits.
  all.push_back(chunk("SSND", ssndData(size_t{frames} * 2)));
  return formFile("AIFF", all);
}

// Looks through every chunk with this ID and goes on to the next when one lacks the row. No value
// means that either the chunk or the row is missing, so a comparison with a text fails in both
// cases.
std::optional<std::string> aiffValue(const AIFFDiagnosis& diagnosis, std::string_view id, const LocalizedText& name)
{
  for (const auto& entry : diagnosis.chart) {
    const auto chunk = std::dynamic_pointer_cast<ChunkChartEntry>(entry);
    if (!chunk || stringWithFourCharCode(chunk->code()) != id)
      continue;
    for (const ChartEntryContent& row : chunk->contents()) {
      if (row.name() == name)
        return row.plainValue();
    }
  }
  return std::nullopt;
}

// Returns the plain texts, as the expected notes below are built with QORLocalizedFormat and are
// plain strings too.
std::vector<std::string> pastAudioNotes(const Chart& chart)
{
  std::vector<std::string> descriptions;
  for (const auto& entry : chart) {
    const auto note = std::dynamic_pointer_cast<NoteChartEntry>(entry);
    if (note && note->title().key == "Doctor_note_positionsPastAudio_title")
      descriptions.push_back(note->description().text);
  }
  return descriptions;
}

// Marker 1 at frame 100, marker 2 at frame 30000; the sustain loop runs
// between them and a comment sits on marker 2.
TEST(AIFFMarkers, LoopsAndCommentsShowTheirMarkersPlaceAndPastTheAudioIsANote)
{
  Instrument instrument;
  instrument.sustainLoopStart = 1;
  instrument.sustainLoopEnd = 2;
  instrument.releaseLoopStart = 9;  // no such marker: its finding says so
  // At 44100 Hz frame 100 is at 0.002 seconds and frame 30000 at 0.680, the times every reference
  // to these markers must repeat.
  const ByteList mark = chunk("MARK", markData({{1, 100, pascalString("a")}, {2, 30000, pascalString("b")}}));
  const ByteList inst = chunk("INST", instrument.data());
  // The second comment has marker ID 0, which means no marker, so its row shows a bare 0.
  const ByteList comt = chunk("COMT", comtData({{0, 2, "on 2"}, {0, 0, "none"}}));
  struct Case {
    const char* name;
    uint32_t frames;
    bool commLast;
    std::vector<std::string> notes;
  };
  const auto note = [](const char* id, uint64_t past, uint32_t frames) {
    return QORLocalizedFormat("Doctor_note_positionsPastAudio_description", past, id, frames);
  };
  // With 20000 frames only marker 2 is past the audio. MARK counts it once, and INST counts it
  // once through the end of the sustain loop. The release loop's missing marker 9 has no position
  // to count, and the comment on marker 2 makes no note of its own.
  const Case cases[] = {
      {"within the audio", 44100, false, {}},
      {"marker 2 at the audio's end is not past it", 30000, false, {}},
      {"marker 2 past the audio", 20000, false, {note("MARK", 1, 20000), note("INST", 1, 20000)}},
      {"COMM after the markers", 20000, true, {note("MARK", 1, 20000), note("INST", 1, 20000)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // INST and COMT hold only marker IDs; the positions come from MARK and the times from the rate
    // in COMM, so the values below depend on up to three chunks.
    const auto diagnosis = diagnoseAIFF(aiffMarkedFile(c.frames, {mark, inst, comt}, c.commLast));
    ASSERT_TRUE(diagnosis->completes);
    EXPECT_EQ(pastAudioNotes(diagnosis->chart), c.notes);
    EXPECT_EQ(aiffValue(*diagnosis, "MARK", localizedFormat("AIFFDoctor_MARKChunk_contentItem_markerPosition", 2)),
              "30000 (00:00:00.680)");
    EXPECT_EQ(aiffValue(*diagnosis, "INST", localized("AIFFDoctor_INSTChunk_contentItem_sustainLoopStartMarkerID")),
              QORLocalizedFormat("Doctor_markerReference_value", 1, "100 (00:00:00.002)"));
    EXPECT_EQ(aiffValue(*diagnosis, "INST", localized("AIFFDoctor_INSTChunk_contentItem_sustainLoopEndMarkerID")),
              QORLocalizedFormat("Doctor_markerReference_value", 2, "30000 (00:00:00.680)"));
    // No marker 9 exists, so the row shows the number alone, without a position or a time.
    EXPECT_EQ(aiffValue(*diagnosis, "INST", localized("AIFFDoctor_INSTChunk_contentItem_releaseLoopStartMarkerID")),
              "9");
    EXPECT_EQ(aiffValue(*diagnosis, "INST", localized("AIFFDoctor_INSTChunk_contentItem_releaseLoopEndMarkerID")), "0");
    EXPECT_EQ(aiffValue(*diagnosis, "COMT", localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentMarkerID", 1)),
              QORLocalizedFormat("Doctor_markerReference_value", 2, "30000 (00:00:00.680)"));
    EXPECT_EQ(aiffValue(*diagnosis, "COMT", localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentMarkerID", 2)),
              "0");
  }
}

// The AIFF clock counts seconds from 1904-01-01 in 32 bits: it runs out in 2040.
TEST(AIFFMarkers, CommentTimestampsReadAsDates)
{
  struct Case {
    uint32_t seconds;
    const char* date;
  };
  // The 59 days are January's 31 and 28 of February, which lands on 29 February in the leap years
  // 1904 and 2000; 3661 seconds are one hour, one minute and one second. 2082844800 is the
  // distance from 1904 to the Unix epoch, and values from there on must not turn negative. The
  // last case is the largest 32-bit value.
  const Case cases[] = {
      {0, "1904-01-01 00:00:00 UTC"},
      {59 * 86400 + 3661, "1904-02-29 01:01:01 UTC"},
      {2082844800, "1970-01-01 00:00:00 UTC"},
      {3029529600u + 59 * 86400, "2000-02-29 00:00:00 UTC"},
      {0xFFFFFFFFu, "2040-02-06 06:28:15 UTC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const auto diagnosis = diagnoseAIFF(aiffMarkedFile(4, {chunk("COMT", comtData({{c.seconds, 0, "ab"}}))}));
    // The row keeps the stored number and adds the date in brackets, so the first case reads "0
    // (1904-01-01 00:00:00 UTC)".
    EXPECT_EQ(aiffValue(*diagnosis, "COMT", localizedFormat("AIFFDoctor_COMTChunk_contentItem_commentTimestamp", 1)),
              fmt::format("{} ({})", c.seconds, c.date));
  }
}

}  // namespace
}  // namespace auscult::test
