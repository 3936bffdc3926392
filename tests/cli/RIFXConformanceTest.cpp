// RIFX files (RIFF WAVE with every number big-endian) from independent
// writers, made at test time and diagnosed by auscult-cli: libsndfile's API
// asked for WAV in big-endian byte order, and SoX asked for big-endian
// output (-B) to a ".wav" name. Every one is sound, so every one must
// diagnose clean; libsndfile reads back each it can read.
//
// What the writers put in them: libsndfile a plain format chunk for every
// encoding (it writes no WAVE_FORMAT_EXTENSIBLE in RIFX), a fact chunk for
// the encodings that are not PCM and a PEAK chunk for float; SoX
// WAVE_FORMAT_EXTENSIBLE for 24 and 32 bits, with a subformat GUID whose
// first two bytes alone are swapped, which libsndfile does not read.
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/TemporaryFolder.h"
#include "support/WriterCases.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <map>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct WriterCase {
  const char* what;
  Writer writer;
  int encoding;                      // libsndfile: the SF_FORMAT_ subtype
  std::vector<std::string> options;  // SoX: the encoding options
  std::vector<std::string> chunks;
  bool libsndfileReads = true;
};

using test::PrintTo;

const std::vector<std::string> kPlain = {"fmt ", "data"};
const std::vector<std::string> kWithFact = {"fmt ", "fact", "data"};
const std::vector<std::string> kWithPeak = {"fmt ", "fact", "PEAK", "data"};

const WriterCase kWriterCases[] = {
    {"libsndfile unsigned 8-bit", Writer::libsndfile, SF_FORMAT_PCM_U8, {}, kPlain},
    {"libsndfile 16-bit", Writer::libsndfile, SF_FORMAT_PCM_16, {}, kPlain},
    {"libsndfile 24-bit", Writer::libsndfile, SF_FORMAT_PCM_24, {}, kPlain},
    {"libsndfile 32-bit", Writer::libsndfile, SF_FORMAT_PCM_32, {}, kPlain},
    {"libsndfile 32-bit float", Writer::libsndfile, SF_FORMAT_FLOAT, {}, kWithPeak},
    {"libsndfile 64-bit float", Writer::libsndfile, SF_FORMAT_DOUBLE, {}, kWithPeak},
    {"libsndfile u-law", Writer::libsndfile, SF_FORMAT_ULAW, {}, kWithFact},
    {"libsndfile A-law", Writer::libsndfile, SF_FORMAT_ALAW, {}, kWithFact},
    {"libsndfile IMA ADPCM", Writer::libsndfile, SF_FORMAT_IMA_ADPCM, {}, kWithFact},
    {"libsndfile MS ADPCM", Writer::libsndfile, SF_FORMAT_MS_ADPCM, {}, kWithFact},
    {"libsndfile G.721 ADPCM", Writer::libsndfile, SF_FORMAT_G721_32, {}, kWithFact},
    {"libsndfile GSM 6.10", Writer::libsndfile, SF_FORMAT_GSM610, {}, kWithFact},
    {"libsndfile NMS ADPCM", Writer::libsndfile, SF_FORMAT_NMS_ADPCM_24, {}, kWithFact},
    {"SoX 8-bit", Writer::sox, 0, {"-b", "8"}, kPlain},
    {"SoX 16-bit", Writer::sox, 0, {"-b", "16"}, kPlain},
    {"SoX 24-bit", Writer::sox, 0, {"-b", "24"}, kWithFact, false},
    {"SoX 32-bit", Writer::sox, 0, {"-b", "32"}, kWithFact, false},
    {"SoX 32-bit float", Writer::sox, 0, {"-e", "floating-point", "-b", "32"}, kWithFact},
    {"SoX 64-bit float", Writer::sox, 0, {"-e", "floating-point", "-b", "64"}, kWithFact},
    {"SoX u-law", Writer::sox, 0, {"-e", "u-law"}, kWithFact},
    {"SoX A-law", Writer::sox, 0, {"-e", "a-law"}, kWithFact},
    {"SoX IMA ADPCM", Writer::sox, 0, {"-e", "ima-adpcm"}, kWithFact},
    {"SoX MS ADPCM", Writer::sox, 0, {"-e", "ms-adpcm"}, kWithFact},
    {"SoX GSM 6.10", Writer::sox, 0, {"-e", "gsm-full-rate"}, kWithFact},
};

bool make(const WriterCase& c, const fs::path& out)
{
  if (c.writer == Writer::libsndfile) {
    // libsndfile writes GSM, G.721 and NMS ADPCM in mono only.
    const int channels = c.encoding == SF_FORMAT_GSM610 || c.encoding == SF_FORMAT_G721_32 ||
                                 c.encoding == SF_FORMAT_NMS_ADPCM_24
                             ? 1
                             : 2;
    return writeWithLibsndfile(out, SF_FORMAT_WAV | SF_ENDIAN_BIG | c.encoding, channels);
  }
  std::vector<std::string> options = {"-B", "-c", "1"};
  options.insert(options.end(), c.options.begin(), c.options.end());
  return writeWithSox(out, options);
}

// The value of each field row of the first chunk row with CODE, by its key.
std::map<std::string, std::string> fieldsOfChunk(const json& chart, const std::string& code)
{
  std::map<std::string, std::string> fields;
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] != "chunk" || entry["code"] != code)
      continue;
    for (const json& field : entry["fields"]) {
      if (field["nameKey"].is_string())
        fields[field["nameKey"]] = field["value"];
    }
    break;
  }
  return fields;
}

class RIFXConformance : public ::testing::TestWithParam<WriterCase> {};

TEST_P(RIFXConformance, ASoundFileDiagnosesClean)
{
  const WriterCase& c = GetParam();
  if (c.writer == Writer::sox && !findProgram("sox"))
    GTEST_SKIP() << "sox is not installed";
  TemporaryFolder folder;
  const fs::path file = folder / "take.wav";
  ASSERT_TRUE(make(c, file)) << c.what;

  const json chart = expectDiagnosedClean(file, "RIFX");
  std::vector<std::string> codes;
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] == "chunk")
      codes.push_back(entry["code"]);
  }
  EXPECT_EQ(codes, c.chunks);
  // The format's fields read big-endian: little-endian, 44100 would read 1152122880.
  const std::string rate = c.writer == Writer::libsndfile ? "44100" : "48000";
  EXPECT_EQ(fieldsOfChunk(chart, "fmt ")["WAVEDoctor_fmtChunk_contentItem_sampleRate"], rate);
  if (c.libsndfileReads) {
    EXPECT_TRUE(readWithLibsndfile(file)) << "libsndfile cannot open " << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, RIFXConformance, ::testing::ValuesIn(kWriterCases), writerCaseName<WriterCase>);

}  // namespace
}  // namespace auscult::test
