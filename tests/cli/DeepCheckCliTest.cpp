// `--deep` as a black box: the fingerprint against md5sum of the audio
// bytes found independently, metadata edits and repairs that keep it,
// MD5 chunks verified and added, lost sectors in real recordings (and none
// in their digital silence), and the memory a large file's reading takes.
#include "platform/QORLocalizedString.h"
#include "support/AIFFFile.h"
#include "support/Bytes.h"
#include "support/CliRun.h"
#include "support/HostileFiles.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <sstream>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

ByteList readFile(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  return ByteList(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& file, const ByteList& bytes)
{
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t le32(const ByteList& bytes, size_t at)
{
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Where the data chunk's payload of a RIFF WAVE file lies: the walk written
// out again here, so that the program's own walk is not its own witness.
struct Span {
  size_t offset = 0;
  size_t length = 0;
};
std::optional<Span> waveAudio(const ByteList& file)
{
  for (size_t at = 12; file.size() - at >= 8 && at < file.size();) {
    const uint32_t size = le32(file, at + 4);
    if (std::string(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at) + 4) == "data")
      return Span{at + 8, std::min<size_t>(size, file.size() - at - 8)};
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// md5sum of BYTES, through a file in FOLDER.
std::string md5sum(const TemporaryFolder& folder, const ByteList& bytes)
{
  const fs::path file = folder.write("audio-bytes", bytes);
  const std::optional<ProcessResult> result = runTool("md5sum", {file.string()});
  if (!result || result->status != 0)
    return "md5sum failed";
  return result->out.substr(0, 32);
}

json deepChart(const fs::path& file, std::vector<std::string> extra = {})
{
  std::vector<std::string> args = {"--json", "--deep"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(file.string());
  return json::parse(runCli(args).out);
}

bool hasRow(const json& chart, const std::string& titleKey)
{
  for (const json& entry : chart["entries"])
    if (entry["titleKey"] == titleKey)
      return true;
  return false;
}

const json* rowWithKey(const json& chart, const std::string& titleKey)
{
  for (const json& entry : chart["entries"])
    if (entry["titleKey"] == titleKey)
      return &entry;
  return nullptr;
}

// A real recording written by SoX: pink noise, shaped by EFFECTS.
bool soxRecording(const fs::path& out, const std::vector<std::string>& format, const std::vector<std::string>& effects,
                  const std::string& seconds = "3")
{
  std::vector<std::string> args = {"-n"};
  args.insert(args.end(), format.begin(), format.end());
  args.insert(args.end(), {out.string(), "synth", seconds, "pinknoise", "vol", "0.5"});
  args.insert(args.end(), effects.begin(), effects.end());
  const std::optional<ProcessResult> result = runTool("sox", args);
  return result && result->status == 0;
}

// The first frame of the loudest 10 ms of FILE between FROM and TO seconds,
// as libsndfile decodes it.
size_t loudestFrame(const fs::path& file, double from, double to)
{
  const std::optional<DecodedAudio> audio = readWithLibsndfile(file);
  if (!audio)
    return 0;
  const auto window = static_cast<size_t>(audio->sampleRate / 100);
  const auto channels = static_cast<size_t>(audio->channels);
  size_t loudest = 0;
  double most = -1;
  for (auto frame = static_cast<size_t>(from * audio->sampleRate); frame + window < static_cast<size_t>(to * audio->sampleRate);
       frame += window) {
    double squares = 0;
    for (size_t i = frame * channels; i < (frame + window) * channels; ++i)
      squares += audio->samples[i] * audio->samples[i];
    if (squares > most) {
      most = squares;
      loudest = frame;
    }
  }
  return loudest;
}

// A clean WAVE file written by SoX.
fs::path soxWave(const TemporaryFolder& folder, const std::string& name)
{
  const fs::path file = folder / name;
  if (!soxRecording(file, {"-r", "44100", "-c", "2", "-b", "16"}, {}, "0.5"))
    return {};
  return file;
}

// FILE with CHUNK appended and its RIFF size grown to match.
ByteList withChunkAppended(ByteList file, const ByteList& chunk)
{
  file.insert(file.end(), chunk.begin(), chunk.end());
  const auto size = static_cast<uint32_t>(file.size() - 8);
  for (int i = 0; i < 4; ++i)
    file[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  return file;
}

TEST(DeepCheckCli, WithoutDeepTheFingerprintIsNull)
{
  TemporaryFolder folder;
  const fs::path file = soxWave(folder, "take.wav");
  if (file.empty())
    GTEST_SKIP() << "sox is not installed";
  const json chart = diagnose(file);
  ASSERT_TRUE(chart.contains("audio_md5"));
  EXPECT_TRUE(chart["audio_md5"].is_null());
  EXPECT_FALSE(chart.contains("source_audio_md5"));
  EXPECT_FALSE(hasRow(chart, "DeepCheck_fingerprint_title"));
}

// The fingerprint is md5sum of the data chunk's payload, found by a walk of
// its own; a metadata edit leaves it as it was; a repair that keeps every
// audio byte shows it equal on both sides.
TEST(DeepCheckCli, FingerprintIsTheAudioBytesMD5AndSurvivesMetadataEditsAndRepairs)
{
  TemporaryFolder folder;
  const fs::path file = soxWave(folder, "take.wav");
  if (file.empty())
    GTEST_SKIP() << "sox is not installed";
  const ByteList bytes = readFile(file);
  const std::optional<Span> audio = waveAudio(bytes);
  ASSERT_TRUE(audio);
  const std::string expected = md5sum(folder, ByteList(bytes.begin() + static_cast<std::ptrdiff_t>(audio->offset),
                                                       bytes.begin() + static_cast<std::ptrdiff_t>(audio->offset + audio->length)));
  const json chart = deepChart(file);
  EXPECT_EQ(chart["audio_md5"], expected);
  EXPECT_EQ(chart["verdict"], "done");
  EXPECT_TRUE(hasRow(chart, "DeepCheck_fingerprint_title"));

  const fs::path edited = folder / "edited.wav";
  writeFile(edited, withChunkAppended(bytes, riffChunk("LIST", Bytes().text("INFOINAM").u32le(6).text("Take 1").data())));
  EXPECT_EQ(deepChart(edited)["audio_md5"], expected);

  // A RIFF size too small: the repair patches the header and keeps the audio.
  ByteList damaged = bytes;
  damaged[4] = static_cast<uint8_t>(damaged[4] - 2);
  const fs::path source = folder / "damaged.wav";
  writeFile(source, damaged);
  const fs::path copy = folder / "copy.wav";
  const ProcessResult repaired = runCli({"repair", source.string(), "--output", copy.string(), "--deep", "--json"});
  ASSERT_EQ(repaired.status, 0) << repaired.err;
  const json copyChart = json::parse(repaired.out);
  EXPECT_EQ(copyChart["source_audio_md5"], expected);
  EXPECT_EQ(copyChart["audio_md5"], expected);

  fs::remove(copy);
  const ProcessResult text = runCli({"repair", source.string(), "--output", copy.string(), "--deep"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("source  " + expected), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("copy    " + expected), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("equal: every audio byte was kept"), std::string::npos) << text.out;
}

// MD5 chunks in either byte order verify and say which; one changed audio
// byte is a finding without treatment, the file flawed.
TEST(DeepCheckCli, StoredChecksumsAreVerified)
{
  TemporaryFolder folder;
  const fs::path file = soxWave(folder, "take.wav");
  if (file.empty())
    GTEST_SKIP() << "sox is not installed";
  const ByteList bytes = readFile(file);
  std::string md5 = deepChart(file)["audio_md5"];
  std::transform(md5.begin(), md5.end(), md5.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const ByteList digest = bytesOfHex(md5);
  const ByteList reversed(digest.rbegin(), digest.rend());
  const std::optional<Span> audio = waveAudio(bytes);
  ASSERT_TRUE(audio);
  ByteList changed = bytes;
  changed[audio->offset + audio->length / 2] ^= 0x10;

  struct Case {
    const char* name;
    ByteList file;
    const char* storedAs;  // the order named, or null for a mismatch
  };
  const Case cases[] = {
      {"little-endian number", withChunkAppended(bytes, riffChunk("MD5 ", reversed)),
       "DeepCheck_checksum_order_littleEndianNumber"},
      {"digest order", withChunkAppended(bytes, riffChunk("MD5 ", digest)), "DeepCheck_checksum_order_digestOrder"},
      {"audio changed", withChunkAppended(changed, riffChunk("MD5 ", reversed)), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path tested = folder / "tested.wav";
    writeFile(tested, c.file);
    const json plain = diagnose(tested);
    EXPECT_EQ(plain["verdict"], "done");  // without reading the audio nothing can be told
    const json chart = deepChart(tested);
    if (c.storedAs != nullptr) {
      EXPECT_EQ(chart["verdict"], "done");
      const json* verified = rowWithKey(chart, "DeepCheck_checksumVerified_title");
      ASSERT_NE(verified, nullptr) << chart.dump();
      EXPECT_EQ((*verified)["fields"][1]["value"], QORLocalizedString(c.storedAs));
    } else {
      EXPECT_EQ(chart["verdict"], "flawed");
      EXPECT_EQ(findings(chart), std::vector<std::string>{"DeepCheck_error_checksumChanged_title"});
      EXPECT_EQ(chart["treatments"], json::array());
    }
  }
}

// --add-md5 writes a copy with only the chunk added, which then verifies
// and reads back sample for sample; it never replaces a stored checksum
// that does not match, and refuses other containers.
TEST(DeepCheckCli, AddMD5GivesTheCopyAChecksumThatVerifies)
{
  TemporaryFolder folder;
  const fs::path file = soxWave(folder, "take.wav");
  if (file.empty())
    GTEST_SKIP() << "sox is not installed";
  const fs::path copy = folder / "with-md5.wav";
  const ProcessResult added = runCli({"repair", file.string(), "--output", copy.string(), "--add-md5", "--deep", "--json"});
  ASSERT_EQ(added.status, 0) << added.err;
  const json chart = json::parse(added.out);
  EXPECT_EQ(chart["verdict"], "done");
  EXPECT_EQ(chart["audio_md5"], chart["source_audio_md5"]);
  const json* verified = rowWithKey(chart, "DeepCheck_checksumVerified_title");
  ASSERT_NE(verified, nullptr) << added.out;
  EXPECT_EQ((*verified)["fields"][1]["value"], QORLocalizedString("DeepCheck_checksum_order_littleEndianNumber"));
  // Only the chunk was added: the source's bytes lead the copy unchanged but
  // for the RIFF size.
  const ByteList source = readFile(file);
  const ByteList written = readFile(copy);
  ASSERT_EQ(written.size(), source.size() + 24);
  EXPECT_TRUE(std::equal(source.begin() + 8, source.end(), written.begin() + 8));
  EXPECT_EQ(le32(written, 4), written.size() - 8);
  const auto original = readWithLibsndfile(file);
  const auto readBack = readWithLibsndfile(copy);
  ASSERT_TRUE(original && readBack);
  EXPECT_EQ(readBack->samples, original->samples);

  // A second --add-md5 finds the checksum there already.
  const fs::path again = folder / "again.wav";
  EXPECT_EQ(runCli({"repair", copy.string(), "--output", again.string(), "--add-md5"}).status, 74);
  EXPECT_FALSE(fs::exists(again));

  // The audio changed since the checksum was stored: no copy, exit 74.
  ByteList changed = written;
  const std::optional<Span> audio = waveAudio(changed);
  ASSERT_TRUE(audio);
  changed[audio->offset + 10] ^= 0x01;
  const fs::path tampered = folder / "tampered.wav";
  writeFile(tampered, changed);
  const fs::path refused = folder / "refused.wav";
  const ProcessResult refusal = runCli({"repair", tampered.string(), "--output", refused.string(), "--add-md5"});
  EXPECT_EQ(refusal.status, 74);
  EXPECT_NE(refusal.err.find("does not match its audio"), std::string::npos) << refusal.err;
  EXPECT_FALSE(fs::exists(refused));

  // The chunk is a WAVE convention.
  const fs::path aiff = folder / "take.aiff";
  writeFile(aiff, AIFFFile().chunk("COMM", commFields(1, 100, 16)).chunk("SSND", ssndFields(ByteList(200, 1))));
  const fs::path aiffCopy = folder / "copy.aiff";
  EXPECT_EQ(runCli({"repair", aiff.string(), "--output", aiffCopy.string(), "--add-md5"}).status, 64);
  EXPECT_FALSE(fs::exists(aiffCopy));
}

// A repair and --add-md5 together: the copy is repaired and checksummed.
TEST(DeepCheckCli, AddMD5FollowsARepair)
{
  TemporaryFolder folder;
  const fs::path file = soxWave(folder, "take.wav");
  if (file.empty())
    GTEST_SKIP() << "sox is not installed";
  ByteList damaged = readFile(file);
  damaged[4] = static_cast<uint8_t>(damaged[4] + 6);  // a RIFF size too large
  const fs::path source = folder / "damaged.wav";
  writeFile(source, damaged);
  const fs::path copy = folder / "copy.wav";
  const ProcessResult result = runCli({"repair", source.string(), "--output", copy.string(), "--add-md5", "--deep", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json chart = json::parse(result.out);
  EXPECT_EQ(chart["verdict"], "done") << result.out;
  EXPECT_TRUE(hasRow(chart, "DeepCheck_checksumVerified_title")) << result.out;
  EXPECT_EQ(chart["audio_md5"], chart["source_audio_md5"]);
}

// Real recordings written by SoX: blocks zeroed inside sound are found at
// their time; their own digital silence (padding, fades, hard mutes, a
// silent file, µ-law silence, which is 0xFF) never is.
TEST(DeepCheckCli, LostSectorsInRealRecordingsAndNoneInTheirSilence)
{
  TemporaryFolder folder;
  const fs::path probe = folder / "probe.wav";
  if (!soxRecording(probe, {"-r", "8000"}, {}, "0.1"))
    GTEST_SKIP() << "sox is not installed";
  const std::vector<std::string> cd = {"-r", "44100", "-c", "2", "-b", "16"};
  const std::vector<std::string> hires = {"-r", "96000", "-c", "2", "-b", "24"};
  const std::vector<std::string> floating = {"-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32"};
  const std::vector<std::string> muLaw = {"-r", "8000", "-c", "1", "-e", "u-law"};
  struct Recording {
    const char* name;
    const char* file;
    std::vector<std::string> format;
    std::vector<std::string> effects;
  };
  const Recording silences[] = {
      {"silence before and after", "padded.wav", cd, {"pad", "0.5", "0.5"}},
      {"silence between takes", "takes.wav", hires, {"pad", "0.75@1.2"}},
      {"hard mutes", "muted.wav", cd, {"pad", "0.3@0.5", "0.41@1.7"}},
      {"faded in and out", "faded.wav", floating, {"fade", "t", "0.5", "3", "0.8", "pad", "0.4", "0.4"}},
      {"gated", "gated.wav", cd, {"pad", "0.05@0.3", "0.05@0.6", "0.2@0.9", "0.02@2"}},
      {"silent", "silent.wav", cd, {"vol", "0"}},
      {"µ-law with silence", "ulaw.au", muLaw, {"pad", "0.5@1", "1"}},
      {"µ-law silence", "ulaw-silent.au", muLaw, {"vol", "0"}},
  };
  for (const Recording& recording : silences) {
    SCOPED_TRACE(recording.name);
    const fs::path file = folder / recording.file;
    ASSERT_TRUE(soxRecording(file, recording.format, recording.effects));
    const json chart = deepChart(file);
    EXPECT_FALSE(chart["audio_md5"].is_null());
    EXPECT_EQ(findings(chart), std::vector<std::string>{}) << chart.dump();
  }

  // Blocks lost where the take is loud: a take that swells and fades as
  // phrases do (tremolo), so that its quiet level lies well below its sound.
  struct Loss {
    const char* name;
    std::vector<std::string> format;
    size_t bytes;
    uint8_t fill;
  };
  const Loss losses[] = {
      {"16-bit stereo, zeros", cd, 4096, 0x00},
      {"24-bit stereo, 0xFF", hires, 512, 0xFF},
      {"float mono, zeros", floating, 8192, 0x00},
  };
  for (const Loss& loss : losses) {
    SCOPED_TRACE(loss.name);
    const fs::path file = folder / "lost.wav";
    ASSERT_TRUE(soxRecording(file, loss.format, {"tremolo", "1.25", "100"}));
    ByteList bytes = readFile(file);
    const std::optional<Span> audio = waveAudio(bytes);
    ASSERT_TRUE(audio);
    const json plain = deepChart(file);
    EXPECT_EQ(findings(plain), std::vector<std::string>{});
    const double rate = std::stod(loss.format[1]);
    const size_t frameBytes = audio->length / static_cast<size_t>(3 * rate);
    const size_t at = (audio->offset + loudestFrame(file, 1.0, 2.5) * frameBytes + 511) / 512 * 512;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), loss.bytes, loss.fill);
    writeFile(file, bytes);
    const json chart = deepChart(file);
    ASSERT_EQ(findings(chart), std::vector<std::string>{"DeepCheck_error_lostSectors_title"}) << chart.dump();
    EXPECT_EQ(chart["verdict"], "flawed");
    const json* lost = rowWithKey(chart, "DeepCheck_error_lostSectors_title");
    ASSERT_EQ((*lost)["fields"].size(), 1u);
    const std::string run = (*lost)["fields"][0]["value"];
    const double seconds = static_cast<double>((at - audio->offset) / frameBytes) / rate;
    char clock[32];
    std::snprintf(clock, sizeof clock, "00:00:%06.3f", seconds);
    EXPECT_NE(run.find(clock), std::string::npos) << run;
    EXPECT_NE(run.find(std::to_string(at) + " to " + std::to_string(at + loss.bytes - 1)), std::string::npos) << run;
    EXPECT_NE(plain["audio_md5"], chart["audio_md5"]);
  }
}

// A 256 MB file is read in bounded memory.
TEST(DeepCheckCli, ALargeFileIsReadInBoundedMemory)
{
  TemporaryFolder folder;
  constexpr uint64_t kAudioBytes = 256ull << 20;
  const ByteList head = RIFFFile()
                            .riffSize(static_cast<uint32_t>(kAudioBytes + 36))
                            .chunk("fmt ", fmtPCM(2, 48000, 16))
                            .raw(Bytes().text("data").u32le(static_cast<uint32_t>(kAudioBytes)).data());
  const fs::path file = writeSparse(folder, "large.wav", head, head.size() + kAudioBytes);
  ::malloc_trim(0);
  const ProcessResult result = runCli({"--json", "--deep", file.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const json chart = json::parse(result.out);
  EXPECT_EQ(chart["audio_md5"].get<std::string>().size(), 32u);
  // ru_maxrss counts the forked copy of this process too: an upper bound.
  EXPECT_LT(result.usage.ru_maxrss, 64 * 1024) << "KB";
}

// check --deep: the fingerprint in the JSON line and in the CSV's last
// column, which stays empty without --deep; both workers at work.
TEST(DeepCheckCli, CheckWritesTheFingerprintInTheLastColumn)
{
  TemporaryFolder folder;
  const fs::path first = soxWave(folder, "a.wav");
  if (first.empty())
    GTEST_SKIP() << "sox is not installed";
  soxWave(folder, "b.wav");
  const std::string expected = deepChart(first)["audio_md5"];
  const fs::path deepReport = folder / "deep.csv";
  const fs::path plainReport = folder / "plain.csv";
  const ProcessResult deep = runCli({"check", "--deep", "-j", "2", "--csv", deepReport.string(), "--json", folder.path().string()});
  ASSERT_EQ(deep.status, 0) << deep.err;
  EXPECT_EQ(runCli({"check", "--csv", plainReport.string(), folder.path().string()}).status, 0);
  std::istringstream lines(deep.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(json::parse(line)["audio_md5"], expected);

  const auto rows = [](const fs::path& report) {
    std::vector<std::string> all;
    std::istringstream in(std::string(reinterpret_cast<const char*>(readFile(report).data()), readFile(report).size()));
    for (std::string row; std::getline(in, row);)
      all.push_back(row.substr(0, row.size() - 1));  // without the CR
    return all;
  };
  const std::vector<std::string> deepRows = rows(deepReport);
  const std::vector<std::string> plainRows = rows(plainReport);
  ASSERT_EQ(deepRows.size(), 3u);
  EXPECT_TRUE(deepRows[0].ends_with(",duration,audio_md5"));
  EXPECT_TRUE(deepRows[1].ends_with("," + expected)) << deepRows[1];
  EXPECT_TRUE(plainRows[1].ends_with(",")) << plainRows[1];
  EXPECT_EQ(plainRows[1] + expected, deepRows[1]);
}

}  // namespace
}  // namespace auscult::test
