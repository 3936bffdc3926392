// `auscult-cli check --policy` and `auscult-cli policy`: the shipped
// policies on corpus files and on a master built in code that passes them
// all, the failed rules named in JSON, CSV and text, the exit statuses, a
// malformed policy refused before any file is read, and a policy written
// from a reference file.
#include "support/Bytes.h"
#include "support/CliRun.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

fs::path shippedPolicy(const std::string& name)
{
  return fs::path(AUSCULT_SOURCE_DIR) / "policies" / (name + ".toml");
}

// NAME may hold a folder: "AudioKit__AudioKit/Organ.wav" resolves below the corpus's files/
// folder.
fs::path corpusFile(const std::string& name)
{
  return fs::path(AUSCULT_CORPUS_DIR) / "files" / name;
}

// Pads TEXT with NUL bytes to exactly WIDTH, as fields of fixed width need: "2024-05-17" at width
// 11 becomes its ten characters and one NUL. A longer text is cut at WIDTH without a word, so a
// new value has to be counted against its field.
ByteList fixedText(std::string_view text, size_t width)
{
  ByteList bytes(text.begin(), text.end());
  bytes.resize(width);
  return bytes;
}

// A bext chunk of version 2 filled as an archive wants it.
ByteList archivalBext()
{
  // The fields have no names in the file, only offsets, so each has to keep its exact width: one
  // byte more or less moves everything after it. The widths up to the coding history add up to
  // 602. Negative loudness values are stored as two's complement, in hundredths: -2300 is written
  // as 63236 and means -23.00. The coding history repeats the rate, depth and channels that
  // archivalMaster() puts in its fmt chunk.
  return Bytes()
      .bytes(fixedText("Interview, reel 1", 256))      // 0: description
      .bytes(fixedText("US, Library", 32))             // 256: originator
      .bytes(fixedText("USLOC0001", 32))               // 288: originator reference
      .text("2024-05-17")                              // 320: origination date
      .text("06:30:00")                                // 330: origination time
      .u64le(172824000)                                // 338: time reference
      .u16le(2)                                        // 346: version
      .zeros(64)                                       // 348: UMID
      .u16le(static_cast<uint16_t>(-2300))             // 412: loudness value
      .u16le(500)                                      // 414: loudness range
      .u16le(static_cast<uint16_t>(-100))              // 416: max true peak
      .u16le(static_cast<uint16_t>(-1800))             // 418: max momentary
      .u16le(static_cast<uint16_t>(-2000))             // 420: max short term
      .zeros(180)                                      // 422: reserved
      .text("A=PCM,F=48000,W=24,M=stereo,T=Recorder\r\n")  // 602: coding history
      .data();
}

ByteList infoList()
{
  // Only the body of the LIST chunk; archivalMaster() adds its ID and size. Both widths are one
  // more than the text, which leaves each value a closing NUL.
  return Bytes()
      .text("INFO")
      .bytes(riffChunk("ICRD", fixedText("2024-05-17", 11)))
      .bytes(riffChunk("IARL", fixedText("US, Library", 12)))
      .data();
}

// The timestamp is split into two 32-bit halves, HI * 2^32 + LO, here 0 + 172824000. That is the
// time reference archivalBext() writes, 3600.5 seconds at 48 kHz, and the field-recorder policy
// has a rule that the two are equal: change one and the other must follow. Rate and depth likewise
// repeat the fmt chunk.
const std::string kIXML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BWFXML><PROJECT>Oral history</PROJECT>"
                          "<SCENE>12A</SCENE><TAKE>3</TAKE><SPEED><FILE_SAMPLE_RATE>48000</FILE_SAMPLE_RATE>"
                          "<AUDIO_BIT_DEPTH>24</AUDIO_BIT_DEPTH>"
                          "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>0</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>"
                          "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>172824000</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>"
                          "</SPEED></BWFXML>\n";

// 24-bit 48 kHz stereo WAVE with bext, INFO and iXML: every shipped policy passes it.
ByteList archivalMaster()
{
  // A frame is 2 channels of 3 bytes, so the 600 bytes of audio are 100 whole frames; another
  // length should stay a multiple of 6. The fmt chunk stands ahead of the data because broadcast
  // delivery has a rule on that order.
  return RIFFFile()
      .chunk("fmt ", fmtPCM(2, 48000, 24))
      .chunk("bext", archivalBext())
      .chunk("LIST", infoList())
      .chunk("iXML", ByteList(kIXML.begin(), kIXML.end()))
      .chunk("data", ByteList(600, 0x11));
}

// Each JSON line of OUT.
std::vector<json> charts(const std::string& out)
{
  // Empty output gives an empty list, so callers assert the number of lines before they index into
  // it. A line that is not JSON makes the parser throw, which GoogleTest reports as a failure of
  // the running test.
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(json::parse(line));
  return lines;
}

// The names of the rules of POLICY that failed at level "fail".
std::vector<std::string> failedRules(const json& policy)
{
  // The names keep the order of the rules in the JSON, and the tests compare them as ordered
  // lists. A rule with any other result is left out, and a policy whose rules all hold gives an
  // empty list.
  std::vector<std::string> names;
  for (const json& rule : policy["rules"]) {
    if (rule["result"] == "fail")
      names.push_back(rule["name"]);
  }
  return names;
}

void skipWithoutCorpus()
{
  if (!fs::is_directory(fs::path(AUSCULT_CORPUS_DIR) / "files"))
    GTEST_SKIP() << "no corpus at " << AUSCULT_CORPUS_DIR;
}

// One run of one policy on one file. The names in the list have to stand in the order the policy
// reports its rules, since the comparison is of whole vectors.
struct PolicyCase {
  const char* policy;
  const char* file;  // below the corpus's files/, or "" for the master built in code
  std::vector<std::string> failed;  // the rules of level fail it fails; none: it passes
};

TEST(PolicyCli, EachShippedPolicyPassesAndFailsFilesNamingTheFailedRules)
{
  skipWithoutCorpus();
  // Each of the four policies has a row with the built master, which must fail nothing, and at
  // least one corpus file that fails rules. The AIFF row shows that a failed container rule does
  // not end the judging: the rules on rate, depth and channels are still reported after it.
  const PolicyCase cases[] = {
      {"broadcast-delivery", "", {}},
      {"broadcast-delivery", "AudioKit__AudioKit/Organ.wav", {"48 kHz", "24-bit"}},
      {"broadcast-delivery", "AudioKit__AudioKit/a50.aif",
       {"WAVE or RF64", "Linear PCM", "48 kHz", "24-bit", "Stereo", "fmt before data"}},
      {"broadcast-delivery", "Zeugma440__atldotnet/broadcastwave_bext_iXML.wav",
       {"24-bit", "Stereo", "Clean verdict"}},
      {"bwf-masters-fadgi", "", {}},
      {"bwf-masters-fadgi", "Zeugma440__atldotnet/broadcastwave_bext_info.wav",
       {"CodingHistory lines A=,F=,W=,M=,T="}},
      {"bwf-masters-fadgi", "openpreserve__jhove/bwf-v0-pcm-44khz-8bit-mono-populated.wav",
       {"bext version 1 or later", "CodingHistory lines A=,F=,W=,M=,T="}},
      {"ebu-r128-loudness", "", {}},
      {"ebu-r128-loudness", "Zeugma440__atldotnet/broadcastwave_bext.wav", {}},
      {"ebu-r128-loudness", "openpreserve__jhove/bwf-v1-pcm-44khz-8bit-mono-populated.wav",
       {"bext version 2", "LoudnessValue set", "LoudnessRange set", "MaxTruePeakLevel set",
        "MaxMomentaryLoudness set", "MaxShortTermLoudness set"}},
      {"ebu-r128-loudness", "AudioKit__AudioKit/Organ.wav",
       {"bext chunk present", "bext version 2", "LoudnessValue set", "LoudnessRange set", "MaxTruePeakLevel set",
        "MaxMomentaryLoudness set", "MaxShortTermLoudness set"}},
      {"field-recorder-takes", "", {}},
      {"field-recorder-takes", "Zeugma440__atldotnet/broadcastwave_bext_iXML.wav",
       {"bext time reference equals the iXML timestamp"}},
      {"field-recorder-takes", "csound__manual/MathewsNoise.wav",
       {"iXML chunk present", "SCENE not empty", "TAKE not empty", "bext time reference equals the iXML timestamp"}},
  };
  TemporaryFolder folder;
  const fs::path master = folder.write("master.wav", archivalMaster());
  for (const PolicyCase& row : cases) {
    const fs::path file = *row.file == '\0' ? master : corpusFile(row.file);
    SCOPED_TRACE(std::string(row.policy) + " on " + file.string());
    const ProcessResult run = runCli({"check", "--json", "--policy", shippedPolicy(row.policy).string(), file.string()});
    const std::vector<json> lines = charts(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    // The run names one policy and one file, so the first entry of the first line is the one
    // wanted; the assertion above has made sure that there is a line.
    const json& policy = lines[0]["policies"][0];
    EXPECT_EQ(failedRules(policy), row.failed) << policy.dump(1);
    // A policy passes exactly when no rule has the result "fail"; a rule with another result does
    // not change it.
    EXPECT_EQ(policy["pass"], row.failed.empty());
    // The exit status is tied to the policy only where the file's own verdict is done: 0 when it
    // passes, 1 when a rule failed. With another verdict the status need not come from the policy
    // alone, so nothing is asserted about it.
    if (lines[0]["verdict"] == "done") {
      EXPECT_EQ(run.status, row.failed.empty() ? 0 : 1);
    }
  }
}

TEST(PolicyCli, TheFailedRulesAreInTheTextAndInTheReportsLastColumns)
{
  TemporaryFolder folder;
  folder.write("master.wav", archivalMaster());
  // This file breaks just two of the broadcast rules: 44100 instead of 48 kHz and 16 instead of 24
  // bits. It is stereo PCM like the master, and its 400 bytes are 100 frames of 4 bytes.
  folder.write("cd.wav", RIFFFile().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", ByteList(400, 0)));
  const fs::path report = folder / "report.csv";
  const ProcessResult run = runCli({"check", "-j", "1", "--csv", report.string(), "--policy",
                                    shippedPolicy("broadcast-delivery").string(), folder.path().string()});
  EXPECT_EQ(run.status, 1) << run.err;  // both files are clean; one fails the policy
  // The text is matched as one piece, line breaks and indent included, so it also pins the order
  // of the two rules and that they follow their file's name directly.
  EXPECT_NE(run.out.find("cd.wav\n            fail  Broadcast delivery: 48 kHz (found 44100)\n"
                         "            fail  Broadcast delivery: 24-bit (found 16)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("master.wav\n"), std::string::npos);
  EXPECT_EQ(run.out.find("master.wav\n    "), std::string::npos) << "a passing file has no rule lines";

  std::ifstream in(report);
  std::string header, first, second;
  std::getline(in, header);
  std::getline(in, first);
  std::getline(in, second);
  // std::getline takes off only the line feed, so the carriage return of the report's CRLF line
  // ends stays and has to be part of each expected ending. Only the two ends of the header are
  // pinned; columns in between may change without breaking this test.
  EXPECT_TRUE(header.starts_with("path,size,doctor,verdict,")) << header;
  EXPECT_TRUE(header.ends_with(",audio_md5,policy_pass,policy_failed\r")) << header;
  EXPECT_TRUE(first.ends_with(",false,48 kHz;24-bit\r")) << first;   // cd.wav comes first
  EXPECT_TRUE(second.ends_with(",true,\r")) << second;
}

TEST(PolicyCli, ACheckWithoutPolicyKeepsItsJsonAndColumns)
{
  TemporaryFolder folder;
  const fs::path master = folder.write("master.wav", archivalMaster());
  const fs::path report = folder / "report.csv";
  const ProcessResult run = runCli({"check", "--json", "--csv", report.string(), master.string()});
  // The whole output is parsed at once, which works because a single file gives a single JSON
  // document; a second file would make the parser throw.
  EXPECT_FALSE(json::parse(run.out).contains("policies"));
  std::ifstream in(report);
  std::string header;
  std::getline(in, header);
  EXPECT_TRUE(header.ends_with(",audio_md5\r")) << header;
}

TEST(PolicyCli, SeveralPoliciesNameTheirRulesWithThePolicy)
{
  TemporaryFolder folder;
  const fs::path cd = folder.write("cd.wav", RIFFFile().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", ByteList(400, 0)));
  const fs::path report = folder / "report.csv";
  const ProcessResult run =
      runCli({"check", "--json", "--csv", report.string(), "--policy", shippedPolicy("broadcast-delivery").string(),
              "--policy", shippedPolicy("field-recorder-takes").string(), cd.string()});
  const json chart = json::parse(run.out);
  ASSERT_EQ(chart["policies"].size(), 2u);
  EXPECT_EQ(chart["policies"][1]["name"], "Field-recorder takes");
  // Picked by position: the fifth rule of the shipped field-recorder policy, the one comparing the
  // time reference with the iXML timestamp. A rule added or moved ahead of it there shifts this
  // index.
  const json& timeReference = chart["policies"][1]["rules"][4];
  EXPECT_EQ(timeReference["result"], "fail");
  EXPECT_TRUE(timeReference["found"].is_null());  // the file has no bext
  std::ifstream in(report);
  std::string row;
  std::getline(in, row);
  // The second read overwrites the header, which leaves the row of cd.wav.
  std::getline(in, row);
  // With two policies each failed rule carries its policy's name, "Broadcast delivery: 48 kHz",
  // where a run with one policy writes just "48 kHz". Both policies share the one pass column and
  // the one list, in the order they were given.
  EXPECT_NE(row.find(",false,Broadcast delivery: 48 kHz;Broadcast delivery: 24-bit;Field-recorder takes: iXML chunk "
                     "present;"),
            std::string::npos)
      << row;
}

TEST(PolicyCli, AMalformedPolicyChecksNoFileAndSaysWhereItIsWrong)
{
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"syntax error", "[[rule]\nfield = 'bits'\n", ":1:"},
      {"unknown field", "[[rule]]\nfield = 'bitrate'\nis = 24\n", ":2:9: unknown field \"bitrate\""},
      {"bad regular expression", "[[rule]]\nfield = 'bext.originator'\nmatches = '(['\n", ":3:11: the regular expression"},
      {"wrong value type", "[[rule]]\nfield = 'bits'\nis = 'twenty-four'\n", ":3:6: is on bits (number) takes a number"},
  };
  TemporaryFolder folder;
  const fs::path audio = folder.write("take.wav", archivalMaster());
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the command line starts. Opening it again for the next case empties the file first.
    std::ofstream(folder / "bad.toml") << row.text;
    const fs::path report = folder / "report.csv";
    // The first policy is a good one: a single malformed policy among several is enough to refuse
    // the whole run.
    const ProcessResult run = runCli({"check", "--csv", report.string(), "--policy", shippedPolicy("broadcast-delivery").string(),
                                      "--policy", (folder / "bad.toml").string(), audio.string()});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find((folder / "bad.toml").string() + row.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(report)) << "no report is begun";
  }
  // A policy that does not exist ends with the same status as a malformed one.
  const ProcessResult missing = runCli({"check", "--policy", (folder / "none.toml").string(), audio.string()});
  EXPECT_EQ(missing.status, 64);
  EXPECT_NE(missing.err.find("none.toml: cannot read the policy"), std::string::npos) << missing.err;
}

TEST(PolicyCli, TheFieldsAreListedAndAReferenceFileWritesAPolicyItPasses)
{
  const ProcessResult fields = runCli({"policy", "--fields"});
  EXPECT_EQ(fields.status, 0);
  // The break put in front of both strings ties each name to the start of a line, the first line
  // of the output included. The space after each name keeps it from matching a longer name that
  // begins alike.
  for (const char* field : {"verdict ", "sample_rate ", "chunk.ID ", "bext.coding_history ", "ixml.timestamp_samples ",
                            "info.ID ", "id3.ID ", "md5.verified "})
    EXPECT_NE(("\n" + fields.out).find(std::string("\n") + field), std::string::npos) << field;

  TemporaryFolder folder;
  const fs::path master = folder.write("master.wav", archivalMaster());
  const ProcessResult written = runCli({"policy", "--from", master.string()});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_NE(written.out.find("field = \"chunk.iXML\"\npresent = true"), std::string::npos) << written.out;
  std::ofstream(folder / "like.toml") << written.out;
  const fs::path cd = folder.write("cd.wav", RIFFFile().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", ByteList(400, 0)));
  // The policy is judged from both sides: the file it was written from has to pass it, and one of
  // another rate and depth has to fail, so a policy that accepts everything would not get through.
  // The results are expected in the order the files were given.
  const ProcessResult judged =
      runCli({"check", "--json", "--policy", (folder / "like.toml").string(), master.string(), cd.string()});
  const std::vector<json> lines = charts(judged.out);
  ASSERT_EQ(lines.size(), 2u) << judged.err;
  EXPECT_EQ(lines[0]["policies"][0]["name"], "Like master.wav");
  EXPECT_EQ(lines[0]["policies"][0]["pass"], true);
  EXPECT_EQ(lines[1]["policies"][0]["pass"], false);

  // The statuses differ by what is wrong: 66 for a reference file that is not there, 64 for a
  // policy command given neither option.
  EXPECT_EQ(runCli({"policy", "--from", (folder / "none.wav").string()}).status, 66);
  EXPECT_EQ(runCli({"policy"}).status, 64);
}

TEST(PolicyCli, EveryCorpusFileHasItsFailedRulesInJsonAndCsvAlike)
{
  skipWithoutCorpus();
  TemporaryFolder folder;
  const fs::path report = folder / "report.csv";
  const ProcessResult run = runCli({"check", "--json", "--csv", report.string(), "--policy",
                                    shippedPolicy("bwf-masters-fadgi").string(), (fs::path(AUSCULT_CORPUS_DIR) / "files").string()});
  const std::vector<json> lines = charts(run.out);
  // A lower bound, so that the loop below cannot pass by having compared little or nothing.
  ASSERT_GT(lines.size(), 200u);
  std::ifstream in(report);
  std::string row;
  std::getline(in, row);
  size_t compared = 0;
  for (const json& chart : lines) {
    // Charts and rows are paired by position, one row read for each JSON line, so the report has
    // to list the files in the same order as the output. The header was read off before the loop.
    ASSERT_TRUE(std::getline(in, row));
    ASSERT_EQ(chart["policies"].size(), 1u) << chart["file"];
    std::string joined;
    for (const std::string& name : failedRules(chart["policies"][0]))
      joined += (joined.empty() ? "" : ";") + name;
    EXPECT_FALSE(joined.empty()) << chart["file"] << " passes: no corpus file is a FADGI master";
    // A CSV field that holds a comma is put in quotes, and the rule "CodingHistory lines
    // A=,F=,W=,M=,T=" holds several. Whether a row is quoted depends on which rules its file
    // failed, so either form is accepted.
    EXPECT_TRUE(row.ends_with(",false," + joined + "\r") || row.ends_with(",false,\"" + joined + "\"\r")) << row;
    ++compared;
  }
  EXPECT_EQ(compared, lines.size());
}

}  // namespace
}  // namespace auscult::test
