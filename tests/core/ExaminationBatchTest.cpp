// The batch's hand-over on real folders: every file once, in the walk's
// order whatever the number of workers, never more than a small window in
// hand, the inspection on the clinic that diagnosed the file, and a cancel
// that ends the run with the files before it; the CSV report's quoting.
#include "clinic/CSVReport.h"
#include "clinic/Clinic.h"
#include "clinic/ExaminationBatch.h"
#include "platform/FolderWalk.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fmt/format.h>
#include <sstream>

namespace auscult::test {
namespace {

namespace fs = std::filesystem;

ByteList waveWithFrames(size_t frames)
{
  return RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("data", ByteList(frames * 2, 1));
}

// FILES WAVE files in FOLDER, named 000.wav on, file I holding I frames.
void writeTakes(const TemporaryFolder& folder, size_t files)
{
  for (size_t i = 0; i < files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03zu.wav", i);
    folder.write(name, waveWithFrames(i));
  }
}

TEST(ExaminationBatch, HandsBackEveryFileInWalkOrderWithinTheWindow)
{
  TemporaryFolder folder;
  constexpr size_t kFiles = 150;
  writeTakes(folder, kFiles);
  for (const unsigned workers : {1u, 2u, 7u}) {
    SCOPED_TRACE(workers);
    ExaminationBatch batch(AudioFileChoice(), workers);
    std::atomic<size_t> inspected{0};
    batch.setInspection([&](Clinic& clinic, FileCheck& check) {
      // The clinic is the one that has just diagnosed this file.
      EXPECT_EQ(clinic.patientURL(), check.path);
      check.chart = clinic.doctorName();
      ++inspected;
    });
    FolderWalk walk({folder.path()});
    size_t delivered = 0;
    batch.run(walk, [&](FileCheck& check) {
      EXPECT_EQ(check.relative, fs::path(fmt::format("{:03}.wav", delivered)));
      EXPECT_EQ(check.verdict, "done");
      EXPECT_EQ(check.facts.frames, delivered);
      EXPECT_EQ(check.chart, "WAVE");
      ++delivered;
      EXPECT_LE(batch.found() - delivered, ExaminationBatch::kFilesInHandPerWorker * workers);
    });
    EXPECT_EQ(delivered, kFiles);
    EXPECT_EQ(inspected, kFiles);
  }
}

TEST(ExaminationBatch, CancelEndsTheRunWithTheFilesInHand)
{
  TemporaryFolder folder;
  writeTakes(folder, 200);
  ExaminationBatch batch(AudioFileChoice(), 2);
  FolderWalk walk({folder.path()});
  std::vector<fs::path> delivered;
  batch.run(walk, [&](FileCheck& check) {
    delivered.push_back(check.relative);
    if (delivered.size() == 3)
      batch.cancel();
  });
  ASSERT_GE(delivered.size(), 3u);
  EXPECT_LE(delivered.size(), 3 + ExaminationBatch::kFilesInHandPerWorker * 2);
  for (size_t i = 0; i < delivered.size(); ++i)
    EXPECT_EQ(delivered[i], fs::path(fmt::format("{:03}.wav", i)));
}

TEST(CSVReport, QuotesOnlyWhatNeedsIt)
{
  struct Case {
    const char* field;
    const char* written;
  };
  const Case cases[] = {
      {"plain name.wav", "plain name.wav"},
      {"a,b.wav", "\"a,b.wav\""},
      {"say \"hi\".wav", "\"say \"\"hi\"\".wav\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CSVReport::quoted(c.field), c.written) << c.field;
}

TEST(CSVReport, EveryRowHasEveryColumn)
{
  std::ostringstream out;
  CSVReport report(out);
  FileCheck skipped = FileCheck::skippedFile("/x/pipe.wav", "pipe.wav", "a named pipe (FIFO)");
  report.write(skipped);
  FileCheck diagnosed;
  diagnosed.path = "/x/take.wav";
  diagnosed.verdict = "done";
  diagnosed.facts.container = FileContainer::WAVE;
  diagnosed.facts.encoding = 3;
  diagnosed.facts.sampleRate = 48000;
  diagnosed.facts.frames = 24000;
  report.write(diagnosed);
  diagnosed.audioMD5 = "0123456789abcdef0123456789abcdef";  // read with --deep
  report.write(diagnosed);
  EXPECT_EQ(out.str(),
            "path,size,doctor,verdict,findings,first_finding_key,first_finding_title,treatments,best_treatment,"
            "best_prognosis,format,channels,sample_rate,bits,frames,duration,audio_md5\r\n"
            "/x/pipe.wav,,,skipped,,,a named pipe (FIFO),,,,,,,,,,\r\n"
            "/x/take.wav,0,,done,0,,,0,,,WAVE 0x0003,,48000,,24000,0.500000,\r\n"
            "/x/take.wav,0,,done,0,,,0,,,WAVE 0x0003,,48000,,24000,0.500000,0123456789abcdef0123456789abcdef\r\n");
}

}  // namespace
}  // namespace auscult::test
