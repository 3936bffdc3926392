/*
 * Checks that rewriting a damaged WAVE, AIFF, CAF or Wave64 file keeps every sample. A table pairs
 * a way of writing a clean file with a function that adds or stretches a chunk, and the fixture
 * turns each entry into a tone, a clean file and a damaged file in its own temporary folder. One
 * test runs the treatment directly, the other goes through the diagnosis and the command line, and
 * both compare what libsndfile decodes from the clean file and from the copy. makeFiles() has to
 * succeed before anything else, since the paths are empty until then; when it fails the test is
 * skipped.
 */
#include "repair/TreatmentOperation.h"

#include "support/AudioTools.h"
#include "support/Bytes.h"
#include "support/CliRun.h"
#include "support/ContainerBytes.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// FILE with MORE just before its Wave64 data chunk: libsndfile takes a
// Wave64 data chunk to run to the end of the file, so the data stays last.
ByteList beforeWave64Data(const ByteList& file, const ByteList& more)
{
  // The result of the search is dereferenced at once, so FILE must have a data chunk.
  return insertedAt(file, Container::Wave64, *findChunk(file, Container::Wave64, "data"), more);
}

// A layout of stereo by its tag that lacks its description count: tag, bitmap.
const ByteList kStereoLayoutWithoutCount = Bytes().u32be(0x650002).u32be(0).data();

// One encoding together with one kind of damage; each entry is run by both tests below.
struct RewriteCase {
  const char* name;
  // "sox" selects SoX, and any other value selects sndfile-convert.
  const char* program;                // writes the clean file from a tone
  // SoX gets all of them after the rate and channel options. sndfile-convert gets only the first,
  // so the list must not be empty for it.
  std::vector<std::string> options;   // before the input and output
  const char* extension;
  // Tells the second test which doctor should find the copy clean.
  Container container;
  std::function<ByteList(const ByteList&)> damage;  // what the doctors offer a rewrite for
};

// GoogleTest prints a parameter through this operator when a test fails, so the message shows the
// case's name.
std::ostream& operator<<(std::ostream& out, const RewriteCase& c)
{
  return out << c.name;
}

// The names state the damage. Cases without a pad append a chunk of odd length, such as 13
// letters, and stop there; cases with a nonzero pad also pass the pad byte, 0x41 or 0xFF. The
// others have a chunk of unusual length. In the Wave64 entry, 346 letters and 154 zeros make the
// 500 bytes of bext; with the 24-byte chunk header that is 524, and four more zeros reach 528, the
// next multiple of 8 where the data chunk may start.
const RewriteCase kCases[] = {
    {"WAVE_16_odd_LIST_at_the_end_without_pad", "sox", {"-b", "16"}, "wav", Container::WAVE,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::WAVE, makeChunk(Container::WAVE, "LIST", letters(13), true)); }},
    {"WAVE_24_odd_LIST_at_the_end_with_a_nonzero_pad", "sox", {"-b", "24"}, "wav", Container::WAVE,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::WAVE, makeChunk(Container::WAVE, "LIST", letters(13), true), 0x41); }},
    {"WAVE_float_inst_of_8_bytes", "sox", {"-e", "floating-point", "-b", "32"}, "wav", Container::WAVE,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::WAVE, makeChunk(Container::WAVE, "inst", {60, 0, 0, 0, 127, 1, 127, 0}, true)); }},
    {"WAVE_ulaw_smpl_of_30_bytes", "sndfile-convert", {"-ulaw"}, "wav", Container::WAVE,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::WAVE, makeChunk(Container::WAVE, "smpl", ByteList(30, 0), true)); }},
    {"WAVE_IMA_ADPCM_odd_iXML_at_the_end_without_pad", "sndfile-convert", {"-ima-adpcm"}, "wav", Container::WAVE,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::WAVE, makeChunk(Container::WAVE, "iXML", letters(7), true)); }},
    {"AIFF_16_odd_ANNO_at_the_end_without_pad", "sox", {"-b", "16"}, "aiff", Container::AIFF,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::AIFF, makeChunk(Container::AIFF, "ANNO", letters(11), true)); }},
    {"AIFF_24_COMM_of_300_bytes", "sndfile-convert", {"-pcm24"}, "aiff", Container::AIFF,
     [](const ByteList& f) { return grownChunk(f, Container::AIFF, "COMM", 300); }},
    {"AIFF_16_INST_of_18_bytes", "sox", {"-b", "16"}, "aiff", Container::AIFF,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::AIFF, makeChunk(Container::AIFF, "INST", ByteList(18, 0), true)); }},
    {"AIFC_float_odd_NAME_at_the_end_with_a_nonzero_pad", "sndfile-convert", {"-float32"}, "aifc", Container::AIFF,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::AIFF, makeChunk(Container::AIFF, "NAME", letters(5), true), 0xFF); }},
    {"CAF_16_chan_of_8_bytes", "sndfile-convert", {"-pcm16"}, "caf", Container::CAF,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::CAF, makeChunk(Container::CAF, "chan", kStereoLayoutWithoutCount, true)); }},
    {"CAF_ALAC_umid_of_60_bytes", "sndfile-convert", {"-alac16"}, "caf", Container::CAF,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::CAF, makeChunk(Container::CAF, "umid", letters(60), true)); }},
    {"CAF_float_inst_of_26_bytes", "sndfile-convert", {"-float32"}, "caf", Container::CAF,
     [](const ByteList& f) { return appendedAfterChunks(f, Container::CAF, makeChunk(Container::CAF, "inst", ByteList(26, 0), true)); }},
    // Text up to the version field, then zeros: version 0, no UMID.
    {"Wave64_24_bext_of_500_bytes", "sndfile-convert", {"-pcm24"}, "w64", Container::Wave64,
     [](const ByteList& f) { return beforeWave64Data(f, joined({makeChunk(Container::Wave64, "bext", joined({letters(346), ByteList(154, 0)}), true), ByteList(4, 0)})); }},
};

class RewriteRepair : public ::testing::TestWithParam<RewriteCase> {
protected:
  // Writes the clean file and its damaged copy; false when a tool is missing.
  bool makeFiles()
  {
    // Written for SoX cases too, although only sndfile-convert reads it, so the number of files in
    // the folder is the same for each case.
    const fs::path tone = folder_ / "tone.wav";
    if (!writeWithSox(tone, {"-r", "44100", "-c", "2", "-b", "16"}, "0.25"))
      return false;
    const RewriteCase& c = GetParam();
    clean_ = folder_ / (std::string("clean.") + c.extension);
    if (std::string(c.program) == "sox") {
      // For the first entry the full list is -r 44100 -c 2 -b 16: the table gives only the
      // encoding, and rate and channels are common to all SoX cases.
      std::vector<std::string> options = {"-r", "44100", "-c", "2"};
      options.insert(options.end(), c.options.begin(), c.options.end());
      if (!writeWithSox(clean_, options, "0.25"))
        return false;
    } else if (!writeWithSndfileConvert(tone, clean_, c.options.front())) {
      return false;
    }
    damaged_ = folder_ / (std::string("damaged.") + c.extension);
    // The damage function receives the clean bytes and returns new ones, so the clean file stays
    // as the reference.
    folder_.write(damaged_.filename().string(), c.damage(TemporaryFolder::read(clean_)));
    return true;
  }

  // Every sample of the clean file comes back from COPY.
  void expectSameAudio(const fs::path& copy)
  {
    // The clean file is the reference, not the tone. Lossy encodings such as u-law and IMA ADPCM
    // can therefore be compared exactly: both sides went through the same encoder, and the rewrite
    // must not encode again with other results.
    const std::optional<DecodedAudio> expected = readWithLibsndfile(clean_);
    ASSERT_TRUE(expected) << "libsndfile cannot read the clean file";
    const std::optional<DecodedAudio> got = readWithLibsndfile(copy);
    ASSERT_TRUE(got) << "libsndfile cannot read the rebuilt file";
    // Two empty decodings would be equal, so at least one frame is required.
    EXPECT_GT(expected->frames, 0);
    EXPECT_EQ(got->channels, expected->channels);
    EXPECT_EQ(got->sampleRate, expected->sampleRate);
    EXPECT_EQ(got->frames, expected->frames);
    // The comparison is reduced to a bool, which keeps a failure from printing the contents of
    // both sample vectors.
    EXPECT_TRUE(got->samples == expected->samples) << "the samples differ";
  }

  TemporaryFolder folder_;
  fs::path clean_;
  fs::path damaged_;
};

TEST_P(RewriteRepair, TheRebuiltCopyHoldsEverySampleOfTheSource)
{
  if (!makeFiles())
    GTEST_SKIP() << "sox or sndfile-convert is not installed";
  const fs::path copy = folder_ / (std::string("copy.") + GetParam().extension);
  // The treatment asks for a rewrite and nothing else, so this test does not depend on a doctor
  // offering one.
  auto treatment = std::make_shared<Treatment>();
  treatment->setRewrite(true);
  TreatmentOperation operation(damaged_, copy, treatment);
  operation.run();
  ASSERT_FALSE(operation.error()) << operation.error()->localizedDescription();
  expectSameAudio(copy);
  // A temporary file left behind by the operation would make this five.
  EXPECT_EQ(folder_.entries().size(), 4u) << "tone, clean, damaged, copy and nothing else";
}

TEST_P(RewriteRepair, TheCommandLineRewriteGivesACopyThatDiagnosesClean)
{
  if (!makeFiles())
    GTEST_SKIP() << "sox or sndfile-convert is not installed";
  const json chart = diagnose(damaged_);
  // The number is looked up in the chart because the command line takes treatments by number; 0
  // means that no rewrite is on offer.
  const int number = treatmentNumber(chart, "rewrite", true);
  if (number == 0)
    GTEST_SKIP() << "the " << (chart["doctor"].is_null() ? std::string("missing") : chart["doctor"].get<std::string>())
                 << " doctor offers no rewrite for this damage in this build (verdict " << chart["verdict"] << ")";

  const fs::path copy = folder_ / (std::string("copy.") + GetParam().extension);
  // Works from the damaged file and the number found in the diagnosis, so the chart and the
  // command have to agree on the numbering.
  const ProcessResult result = repair(damaged_, number, copy);
  ASSERT_EQ(result.status, 0) << result.err;
  const json repaired = json::parse(result.out);
  EXPECT_EQ(repaired["verdict"], "done") << result.out;
  // The copy must satisfy the doctor of its container as well as libsndfile, which may overlook a
  // faulty chunk that carries no audio.
  expectClean(copy, doctorOf(GetParam().container));
  expectSameAudio(copy);
}

INSTANTIATE_TEST_SUITE_P(Damage, RewriteRepair, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace auscult::test
