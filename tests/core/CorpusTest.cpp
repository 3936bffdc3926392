// Real files from recorders, DAWs, editors and other libraries' test suites,
// with a MANIFEST.tsv saying what their source says of each: a file its
// source calls valid must diagnose "done"; one it calls invalid or truncated
// must not. Every file that does otherwise is a row of kExceptions, with the
// bytes that make the source wrong or the reason the verdict is not yet true.
#include "chart/SummaryChartEntry.h"
#include "clinic/Clinic.h"
#include "core/RecordingWindow.h"
#include "support/CorpusManifest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace auscult {
namespace {

namespace fs = std::filesystem;

struct Exception {
  const char* path;
  const char* evidence;
};

const Exception kExceptions[] = {
    // The source is wrong.
    {"Serial-ATA__lofty-rs/zero.aiff",
     "a tag test file: its SSND size is 0 (bytes 0x3C-0x3F), below the 8 bytes of offset and block size, while "
     "COMM declares 68546 frames; no audio is there"},
    {"AudioKit__AudioKit/guitar.wav",
     "an AIFF named .wav (it starts with \"FORM\"...\"AIFF\"); as the AIFF it is, it is sound"},
    // The source calls an odd last chunk that ends the file without its pad
    // byte a defect: nothing follows it for a reader to misplace, and readers
    // read every frame. A note says so, and the verdict is done.
    {"ebu__ebu_adm_renderer/24bit_missing_padding.wav",
     "the odd data chunk (3 bytes at 38) ends the file at 49 without its pad byte, and the RIFF size 41 is the file's length less 8; the source's reader warns and reads it"},
    {"cryptix__wav/24bit.wav", "a 3-byte data chunk at 36 ends the 47-byte file without its pad byte; the RIFF size 39 is the file's length less 8"},
    {"cryptix__wav/u8bit.wav", "a 1-byte data chunk at 36 ends the 45-byte file without its pad byte; the RIFF size 37 is the file's length less 8"},
    {"ealva-com__ealvatag/test126.wav",
     "the last chunk, id3 of 25 bytes at 926264, ends the file without its pad byte; the RIFF size 926289 is the "
     "file's length less 8"},
    {"adium__adium/Knock-Knock.aif",
     "the last chunk, ID3 of 2077 bytes at 14110, ends the file without its pad byte; the FORM size 16187 is "
     "the file's length less 8; shipped and played as a working sound"},
    {"ddiakopoulos__libnyquist/test.wav",
     "a recorder's take (bext): the odd data chunk, 224091 bytes at 646, ends the file without its pad byte; "
     "the RIFF size 224737 is the file's length less 8"},
    {"CareDailyAI__caredaily-cocoa/camera_shutter.wav",
     "an afconvert file: the odd data chunk, 24957 bytes at 4088, ends the file without its pad byte; the "
     "RIFF size 29045 is the file's length less 8"},
    // Defects not yet found.
    {"openpreserve__jhove/wf-pcm-44khz-8bit-mono-chunk-id-above-valid-ascii.wav",
     "the last 8 bytes are a chunk header with the ID \"BAD\\x7F\", taken as trailing bytes"},
    {"openpreserve__jhove/wf-pcm-44khz-8bit-mono-chunk-id-below-valid-ascii.wav",
     "the last 8 bytes are a chunk header with the ID \"BAD\\x1F\", taken as trailing bytes"},
    {"openpreserve__jhove/wf-pcm-44khz-8bit-mono-chunk-id-embedded-space.wav",
     "a chunk ID holding a blank between letters: printable, and readers skip it as an unknown chunk"},
    {"openpreserve__jhove/wf-pcm-44khz-8bit-mono-chunk-id-leading-space.wav",
     "a chunk ID starting with a blank: printable, and readers skip it as an unknown chunk"},
    {"openpreserve__jhove/wf-pcm-44khz-8bit-mono-fmt-chunk-2-unrecognized-bytes.wav",
     "a PCM fmt chunk of 18 bytes whose extension size is not 0; not yet a finding"},
    {"openpreserve__jhove/wf-pcm-44khz-8bit-mono-non-chunk-data-before-riff-end-of-2-bytes.wav",
     "2 bytes after the last chunk inside the RIFF size, too few for a chunk; taken as trailing bytes"},
    {"openpreserve__jhove/wf-pcm-44khz-8bit-mono-non-chunk-data-before-riff-end-of-2-null-bytes.wav",
     "2 zero bytes after the last chunk inside the RIFF size, too few for a chunk; taken as trailing bytes"},
};

fs::path corpusFolder()
{
  return fs::path(AUSCULT_CORPUS_DIR);
}

std::string verdictOf(const Clinic& clinic)
{
  for (const auto& entry : clinic.chart()) {
    if (const auto* summary = dynamic_cast<const SummaryChartEntry*>(entry.get()))
      return std::string(nameOfVerdict(summary->verdict()));
  }
  return "failed";
}

TEST(Corpus, EveryFileMeetsItsSourceOrIsAListedException)
{
  const fs::path folder = corpusFolder();
  if (!fs::exists(folder / "MANIFEST.tsv")) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true")
      FAIL() << "no corpus at " << folder;
    GTEST_SKIP() << "no corpus at " << folder;
  }
  std::map<std::string, const char*> exceptions;
  for (const Exception& exception : kExceptions)
    exceptions[exception.path] = exception.evidence;

  RecordingWindow window;
  Clinic clinic(window);
  size_t checked = 0;
  for (const auto& [path, status] : test::corpusManifest(folder / "MANIFEST.tsv")) {
    if (status != "valid" && status != "invalid" && status != "truncated")
      continue;  // the source says nothing either way
    SCOPED_TRACE(path + " (" + status + ")");
    clinic.admitPatient(folder / "files" / path);
    const std::string verdict = verdictOf(clinic);
    const bool meets = (status == "valid") == (verdict == "done");
    const auto exception = exceptions.find(path);
    if (exception == exceptions.end()) {
      EXPECT_TRUE(meets) << "verdict " << verdict;
    } else {
      EXPECT_FALSE(meets) << "listed as an exception (" << exception->second << ") but meets its source now";
      exceptions.erase(exception);
    }
    ++checked;
  }
  EXPECT_GT(checked, 200u);
  for (const auto& [path, evidence] : exceptions)
    ADD_FAILURE() << "the exception " << path << " names no file of the manifest";
}

}  // namespace
}  // namespace auscult
