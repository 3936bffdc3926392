// A container size (RIFF, FORM, Wave64 file size) that disagrees with the
// file: its finding leads the chart, the chunks of the whole file are listed
// after it, and the first treatment writes a copy that diagnoses done and
// holds every frame of the take, as libsndfile reads it. A Wave64 file size
// below the file's length is no defect, so Wave64 has no rows of a size too
// small.
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/ContainerBytes.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace auscult::test {
namespace {

using nlohmann::json;

constexpr uint32_t kFrames = 6;  // stereo, 16-bit: 24 bytes of sound

// A take of kFrames frames at 44100 Hz whose sound ends the file.
ByteList take(Container c)
{
  switch (c) {
  case Container::WAVE: return RIFFFile().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", steppedSound(kFrames));
  case Container::Wave64: return Wave64File().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", steppedSound(kFrames));
  case Container::AIFF:
    return AIFFFile().chunk("COMM", commFields(2, kFrames, 16)).chunk("SSND", ssndFields(steppedSound(kFrames)));
  case Container::RF64:
  case Container::AU:
  case Container::CAF:
  case Container::RIFX: break;
  }
  return {};
}

using Damage = std::function<void(ByteList& file, Container c)>;

// The container size DELTA bytes off the file's length.
Damage sizeOff(int64_t delta)
{
  return [delta](ByteList& file, Container c) {
    setFormSize(file, c, formSizeOf(c, file.size()) + static_cast<uint64_t>(delta));
  };
}

// The container size set to VALUE, as a recorder left it.
Damage sizeAt(uint64_t value)
{
  return [value](ByteList& file, Container c) { setFormSize(file, c, value); };
}

// Five bytes after the last chunk that the container size does not count.
void strayBytes(ByteList& file, Container)
{
  file.insert(file.end(), {'J', 'U', 'N', 'K', '!'});
}

// The rows between the identification and the summary: a finding by its
// title key, a chunk by its code (Wave64's rows carry none: by their title).
std::vector<std::string> rowsOf(const json& chart)
{
  std::vector<std::string> rows;
  const json& entries = chart["entries"];
  for (size_t i = 2; i + 1 < entries.size(); ++i) {
    const json& entry = entries[i];
    const std::string code = entry.value("code", "");
    rows.push_back(entry["kind"] != "chunk" ? entry["titleKey"].get<std::string>()
                                            : !code.empty() ? code : entry["title"].get<std::string>());
  }
  return rows;
}

struct Case {
  const char* what;
  Container container;
  Damage damage;
  std::vector<std::string> rows;
  const char* firstTreatment;  // its description key
};

const char* const kRIFFTooSmall = "WAVEDoctor_error_iffSizeTooSmall_title";
const char* const kRIFFTooBig = "WAVEDoctor_error_iffSizeTooBig_title";
const char* const kFORMTooSmall = "AIFFDoctor_error_iffSizeTooSmall_title";
const char* const kFORMTooBig = "AIFFDoctor_error_iffSizeTooBig_title";
const char* const kFileSizeTooBig = "WAV64Doctor_error_badFileSize_title";

const Case kCases[] = {
    // The declared end cuts into the sound: the size that keeps it comes first.
    {"WAVE, RIFF size 6 bytes short", Container::WAVE, sizeOff(-6), {kRIFFTooSmall, "fmt ", "data"},
     "WAVEDoctor_treatment_iffSizeTooSmall_extend_description"},
    {"WAVE, RIFF size 0, never written", Container::WAVE, sizeAt(0), {kRIFFTooSmall, "fmt ", "data"},
     "WAVEDoctor_treatment_iffSizeTooSmall_extend_description"},
    // Bytes after the chunks: the cut loses nothing and comes first.
    {"WAVE, five stray bytes past the RIFF size", Container::WAVE, strayBytes, {kRIFFTooSmall, "fmt ", "data"},
     "WAVEDoctor_treatment_iffSizeTooSmall_truncate_description"},
    {"WAVE, RIFF size 100 bytes past the end", Container::WAVE, sizeOff(100), {kRIFFTooBig, "fmt ", "data"},
     "WAVEDoctor_treatment_iffSizeTooBig_description"},
    {"WAVE, RIFF size 0xFFFFFFFF", Container::WAVE, sizeAt(0xFFFFFFFF), {kRIFFTooBig, "fmt ", "data"},
     "WAVEDoctor_treatment_iffSizeTooBig_description"},
    {"AIFF, FORM size 6 bytes short", Container::AIFF, sizeOff(-6), {kFORMTooSmall, "COMM", "SSND"},
     "AIFFDoctor_treatment_iffSizeTooSmall_extend_description"},
    {"AIFF, FORM size 0, never written", Container::AIFF, sizeAt(0), {kFORMTooSmall, "COMM", "SSND"},
     "AIFFDoctor_treatment_iffSizeTooSmall_extend_description"},
    // Too few for a chunk header, the stray bytes are a finding of their own.
    {"AIFF, five stray bytes past the FORM size", Container::AIFF, strayBytes,
     {kFORMTooSmall, "COMM", "SSND", "AIFFDoctor_error_lastChunkTooShort_title"},
     "AIFFDoctor_treatment_iffSizeTooSmall_truncate_description"},
    {"AIFF, FORM size 100 bytes past the end", Container::AIFF, sizeOff(100), {kFORMTooBig, "COMM", "SSND"},
     "AIFFDoctor_treatment_iffSizeTooBig_description"},
    {"AIFF, FORM size 0xFFFFFFFF", Container::AIFF, sizeAt(0xFFFFFFFF), {kFORMTooBig, "COMM", "SSND"},
     "AIFFDoctor_treatment_iffSizeTooBig_description"},
    {"Wave64, file size 4096 bytes past the end", Container::Wave64, sizeOff(4096),
     {kFileSizeTooBig, "Format", "Audio data"}, "WAV64Doctor_treatment_badFileSize_description"},
    {"Wave64, file size 2^64 - 1", Container::Wave64, sizeAt(~uint64_t{0}), {kFileSizeTooBig, "Format", "Audio data"},
     "WAV64Doctor_treatment_badFileSize_description"},
};

void PrintTo(const Case& c, std::ostream* out)
{
  *out << c.what;
}

class ContainerSize : public ::testing::TestWithParam<Case> {};

TEST_P(ContainerSize, TheChunksAreListedAndTheFirstTreatmentKeepsEveryFrame)
{
  const Case& c = GetParam();
  const std::string extension = c.container == Container::AIFF   ? ".aiff"
                                : c.container == Container::WAVE ? ".wav"
                                                                 : ".w64";
  TemporaryFolder folder;
  const auto clean = folder.write("clean" + extension, take(c.container));
  const std::optional<DecodedAudio> cleanAudio = readWithLibsndfile(clean);
  ASSERT_TRUE(cleanAudio.has_value());
  ASSERT_EQ(cleanAudio->frames, kFrames);

  ByteList damaged = take(c.container);
  c.damage(damaged, c.container);
  const auto source = folder.write("damaged" + extension, damaged);
  const json chart = diagnose(source);
  EXPECT_EQ(chart["doctor"], doctorOf(c.container));
  EXPECT_EQ(rowsOf(chart), c.rows);
  EXPECT_EQ(chart["verdict"], "repairable");
  ASSERT_FALSE(chart["treatments"].empty());
  EXPECT_EQ(chart["treatments"][0]["descriptionKey"], c.firstTreatment);
  // The size finding's treatments lead the list.
  EXPECT_EQ(chart["entries"][2]["treatments"][0], 0);

  const auto copy = folder / ("copy" + extension);
  const ProcessResult repaired = repair(source, 1, copy);
  ASSERT_EQ(repaired.status, 0) << repaired.out << repaired.err;
  expectClean(copy, doctorOf(c.container));
  const std::optional<DecodedAudio> audio = readWithLibsndfile(copy);
  ASSERT_TRUE(audio.has_value());
  EXPECT_EQ(audio->frames, kFrames);
  EXPECT_EQ(audio->samples, cleanAudio->samples);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
  std::string name;
  for (const char* p = info.param.what; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Damaged, ContainerSize, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace auscult::test
