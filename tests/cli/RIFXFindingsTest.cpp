// RIFX files written by libsndfile and then damaged the way recorders and
// copies damage files: each defect is found in the big-endian fields, and the
// repair plan writes a copy that diagnoses done, is RIFX still, and that
// libsndfile reads sample for sample as the file before the damage (as far
// as the damaged file still held its frames).
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/ContainerBytes.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr Container kRIFX = Container::RIFX;
// Both takes are stereo, so this is 441 * 4 = 1764 bytes of 16-bit sound or 441 * 8 = 3528 of
// float. The cuts at 200 and 100 frames must stay below it.
constexpr int64_t kFrames = 441;

// The encoding libsndfile writes for the case. It also fixes the frame size a cut must pass: 4
// bytes for pcm16, 8 for float32.
enum class Take { pcm16, float32 };

// Binary mode matters: text mode on Windows would change line-end bytes inside the audio. A file
// that cannot be opened gives an empty list.
ByteList fileBytes(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  return ByteList(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The damaged bytes, and the whole frames they still hold (nothing: all).
struct Damaged {
  ByteList bytes;
  std::optional<int64_t> framesHeld;
};
using Damage = std::function<Damaged(ByteList)>;

// Turns an offset within the format chunk's data into one from the start of the file, by skipping
// the chunk's header. The file must have a "fmt " chunk, as the result of the search is
// dereferenced unchecked.
size_t fmtField(const ByteList& file, size_t offset)
{
  return *findChunk(file, kRIFX, "fmt ") + kRIFXLayout.headerSize() + offset;
}

Damage formSizeOff(int64_t delta)
{
  return [delta](ByteList file) {
    // The delta counts from the size that fits the file's length, not from the stored one. A
    // negative delta works through unsigned wraparound: adding -6 cast to uint64_t takes 6 away.
    setFormSize(file, kRIFX, formSizeOf(kRIFX, file.size()) + static_cast<uint64_t>(delta));
    return Damaged{file, std::nullopt};
  };
}

// Puts one value in both size fields and leaves the audio bytes alone, so the repaired copy is
// still expected to hold all 441 frames.
Damage sizesLeftAt(uint64_t value)
{
  return [value](ByteList file) {
    setChunkSize(file, kRIFX, *findChunk(file, kRIFX, "data"), value);
    setFormSize(file, kRIFX, value);
    return Damaged{file, std::nullopt};
  };
}

Damage dataSizeOff(int64_t delta)
{
  return [delta](ByteList file) {
    const size_t data = *findChunk(file, kRIFX, "data");
    // Here the delta counts from the size stored in the chunk: 1764 bytes of 16-bit audio plus
    // 1000 gives 2764.
    setChunkSize(file, kRIFX, data, chunkSize(file, kRIFX, data) + static_cast<uint64_t>(delta));
    return Damaged{file, std::nullopt};
  };
}

Damage cutInsideAudio(int64_t frames, size_t bytesPerFrame, size_t extra)
{
  return [=](ByteList file) {
    // With 200 frames of 4 bytes and 3 extra, 803 bytes of audio remain. The 3 are part of a
    // frame, so framesHeld leaves them out. The size fields keep their old values and now reach
    // past the end. The cut must lie inside the audio, since resize would otherwise lengthen the
    // file with zeros.
    file.resize(audioStart(file, kRIFX) + static_cast<size_t>(frames) * bytesPerFrame + extra);
    return Damaged{file, frames};
  };
}

Damage strayBytesAtTheEnd()
{
  return [](ByteList file) {
    // Five bytes are fewer than a chunk header's eight, and the RIFF size is left as it was, so it
    // does not cover them.
    file.insert(file.end(), {'J', 'U', 'N', 'K', '!'});
    return Damaged{file, std::nullopt};
  };
}

// The chunk comes from a function of the file, so that a case can insert a copy of one the file
// already holds, as the second fmt case does.
Damage chunkInsertedBefore(const char* before, std::function<ByteList(const ByteList&)> chunk)
{
  return [=](ByteList file) { return Damaged{insertedAt(file, kRIFX, *findChunk(file, kRIFX, before), chunk(file)), std::nullopt}; };
}

// The format chunk moved after the audio, as a streaming writer leaves it.
Damage formatAfterAudio()
{
  return [](ByteList file) {
    const size_t at = *findChunk(file, kRIFX, "fmt ");
    // Copied before the erase, which removes exactly as many bytes as the copy has. file.size() is
    // read after it, so the chunk lands at the very end.
    const ByteList fmt = chunkAt(file, kRIFX, at);
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + fmt.size()));
    return Damaged{insertedAt(file, kRIFX, file.size(), fmt), std::nullopt};
  };
}

Damage overwritten(const char* chunkID, size_t at, ByteList bytes)
{
  return [=](ByteList file) {
    // A null chunkID counts from the start of the file: offset 8 is then the form type, after the
    // 4-byte ID and 4-byte size. Otherwise offset 0 is the chunk's own ID.
    const size_t base = chunkID == nullptr ? 0 : *findChunk(file, kRIFX, chunkID);
    // Overwrites in place and never grows the file, so the bytes must fit before its end.
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(base + at));
    return Damaged{file, std::nullopt};
  };
}

// The fmt field at OFFSET (from the chunk's data) set to VALUE, big-endian.
Damage fmtFieldSet(size_t offset, size_t width, uint64_t value)
{
  return [=](ByteList file) {
    writeNumber(file, fmtField(file, offset), width, ByteOrder::big, value);
    return Damaged{file, std::nullopt};
  };
}

struct Case {
  const char* what;
  Take take;
  Damage damage;
  const char* finding;  // the title key of an error row that reports it
};

// GoogleTest finds this by argument-dependent lookup and shows the description in its messages
// instead of the object's raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
  *out << c.what;
}

const Case kCases[] = {
    {"RIFF size 100 bytes past the end", Take::pcm16, formSizeOff(100), "WAVEDoctor_error_iffSizeTooBig_title"},
    {"RIFF size 6 bytes short", Take::pcm16, formSizeOff(-6), "WAVEDoctor_error_iffSizeTooSmall_title"},
    {"five stray bytes after the last chunk", Take::pcm16, strayBytesAtTheEnd(),
     "WAVEDoctor_error_iffSizeTooSmall_title"},
    {"RIFF and data sizes 0, never written after a power loss", Take::pcm16, sizesLeftAt(0),
     "WAVEDoctor_error_iffSizeTooSmall_title"},
    {"RIFF and data sizes 0xFFFFFFFF, left by a streaming writer", Take::float32, sizesLeftAt(0xFFFFFFFF),
     "WAVEDoctor_error_iffSizeTooBig_title"},
    {"data size 1000 bytes past the end", Take::pcm16, dataSizeOff(1000), "Doctor_error_title"},
    {"data cut 200 frames and 3 bytes into the audio", Take::pcm16, cutInsideAudio(200, 4, 3),
     "WAVEDoctor_error_iffSizeTooBig_title"},
    {"float data cut 100 frames into the audio", Take::float32, cutInsideAudio(100, 8, 0),
     "WAVEDoctor_error_iffSizeTooBig_title"},
    {"odd chunk before the audio without its pad byte", Take::pcm16,
     chunkInsertedBefore("data", [](const ByteList&) { return makeChunk(kRIFX, "iXML", textBytes("<a></a>"), true); }),
     "Doctor_padMissing_midFile_title"},
    {"odd chunk before the audio with a blank as its pad byte", Take::pcm16,
     chunkInsertedBefore("data",
                         [](const ByteList&) {
                           // The text has 13 bytes, an odd number, so the chunk's last byte is its
                           // pad byte, which the next line overwrites.
                           ByteList chunk = makeChunk(kRIFX, "iXML", textBytes("<a>abcdef</a>"));
                           chunk.back() = ' ';
                           return chunk;
                         }),
     "Doctor_error_title"},
    {"fmt with a wrong block alignment", Take::pcm16, fmtFieldSet(12, 2, 3), "Doctor_fmtChunk_error_frameFields_title"},
    {"fmt with a wrong byte rate", Take::float32, fmtFieldSet(8, 4, 1000), "Doctor_fmtChunk_error_frameFields_title"},
    {"fmt after the audio", Take::pcm16, formatAfterAudio(), "Doctor_formatAfterAudio_title"},
    {"second fmt chunk before the audio", Take::pcm16,
     chunkInsertedBefore("data", [](const ByteList& file) { return chunkAt(file, kRIFX, *findChunk(file, kRIFX, "fmt ")); }),
     "Doctor_duplicateChunk_title"},
    {"PEAK chunk ID overwritten with zeros", Take::float32, overwritten("PEAK", 0, {0, 0, 0, 0}),
     "WAVEDoctor_error_badChunkName_title"},
    {"form type WAVE overwritten with zeros", Take::pcm16, overwritten(nullptr, 8, {0, 0, 0, 0}),
     "WAVEDoctor_error_badRIFFType_title"},
};

class RIFXFindings : public ::testing::TestWithParam<Case> {};

// Writes a sound file and decodes it as the reference, damages its bytes, then diagnoses, repairs
// and decodes the copy. The reference must be read from the undamaged file, as the expected
// samples come from it.
TEST_P(RIFXFindings, TheRepairPlansCopyIsRIFXAndHoldsEveryFrame)
{
  const Case& c = GetParam();
  TemporaryFolder folder;
  const fs::path clean = folder / "clean.wav";
  const int encoding = c.take == Take::pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT;
  ASSERT_TRUE(writeWithLibsndfile(clean, SF_FORMAT_WAV | SF_ENDIAN_BIG | encoding, 2, kFrames));
  const std::optional<DecodedAudio> cleanAudio = readWithLibsndfile(clean);
  ASSERT_TRUE(cleanAudio.has_value());

  const Damaged damaged = c.damage(fileBytes(clean));
  const fs::path source = folder.write("damaged.wav", damaged.bytes);
  const json chart = diagnose(source);
  EXPECT_EQ(chart["doctor"], "RIFX");
  EXPECT_EQ(chart["verdict"], "repairable") << chart.dump();
  const std::vector<std::string> found = findings(chart);
  // Only the presence of the case's finding is asked for, because one damage can give several: a
  // cut leaves both the RIFF and the data size too large.
  EXPECT_NE(std::find(found.begin(), found.end(), c.finding), found.end()) << chart.dump();

  const fs::path copy = folder / "copy.wav";
  // No treatment is named, so the command applies its plan rather than one chosen repair.
  const ProcessResult repaired = runCli({"repair", source.string(), "--output", copy.string(), "--json"});
  ASSERT_EQ(repaired.status, 0) << repaired.out << repaired.err;
  expectClean(copy, "RIFX");
  const std::optional<DecodedAudio> audio = readWithLibsndfile(copy);
  ASSERT_TRUE(audio.has_value());
  const int64_t frames = damaged.framesHeld.value_or(kFrames);
  EXPECT_EQ(audio->frames, frames);
  // Samples are interleaved, two to a frame, so a file cut at 200 frames is compared with the
  // first 400 samples of the reference.
  const std::vector<double> expected(cleanAudio->samples.begin(),
                                     cleanAudio->samples.begin() + static_cast<std::ptrdiff_t>(frames * 2));
  // Exact equality of doubles holds because unchanged sample bytes decode to the same values.
  EXPECT_EQ(audio->samples, expected);
}

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique,
// so two descriptions may not differ in punctuation alone. "fmt after the audio" becomes
// "fmt_after_the_audio".
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
  std::string name;
  for (const char* p = info.param.what; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Damaged, RIFXFindings, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace auscult::test
