// The window's views of a 4 GB sparse WAVE file: what admission with its
// chunk map costs, and what the waveform's sparse reading costs. Both should
// stay well under a second whatever the file's size. And the folder's list
// of 100,000 files: what a sort, a filter and the batches that arrive cost
// the window's thread.
#include "app/ChunkMapSegments.h"
#include "app/FolderModel.h"
#include "app/WaveformSummary.h"
#include "clinic/Clinic.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace auscult::bench {
namespace {

constexpr uint64_t kFileLength = 4'000'000'000;

void putLE(std::ofstream& out, uint64_t value, int width)
{
  for (int i = 0; i < width; ++i)
    out.put(static_cast<char>(value >> (8 * i)));
}

// A RIFF WAVE of 16-bit stereo at 48 kHz whose data chunk runs to 4 GB of
// holes: nothing is stored, every read is of zeros.
// Removed when the program ends.
struct SparseFile {
  std::filesystem::path path;
  ~SparseFile() { std::filesystem::remove(path); }
};

const std::filesystem::path& sparseFile()
{
  static const SparseFile made{[] {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "auscult-view-bench.wav";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write("RIFF", 4);
    putLE(out, kFileLength - 8, 4);
    out.write("WAVEfmt ", 8);
    putLE(out, 16, 4);
    putLE(out, 1, 2);           // PCM
    putLE(out, 2, 2);           // channels
    putLE(out, 48000, 4);       // rate
    putLE(out, 48000 * 4, 4);   // bytes per second
    putLE(out, 4, 2);           // block alignment
    putLE(out, 16, 2);          // bits
    out.write("data", 4);
    putLE(out, kFileLength - 44, 4);
    out.close();
    std::filesystem::resize_file(file, kFileLength);
    return file;
  }()};
  return made.path;
}

void BM_AdmitAndMapSparse4GB(benchmark::State& state)
{
  SilentWindow window;
  Clinic clinic(window);
  size_t segments = 0;
  for (auto _ : state) {
    clinic.admitPatient(sparseFile());
    segments = chunkMapSegments(clinic.chart(), kFileLength, clinic.audioFacts()).size();
    benchmark::DoNotOptimize(segments);
  }
  state.counters["segments"] = static_cast<double>(segments);
}

void BM_WaveformOfSparse4GB(benchmark::State& state)
{
  const std::atomic<bool> stop = false;
  SilentWindow window;
  Clinic clinic(window);
  clinic.admitPatient(sparseFile());
  const std::optional<RawAudioEncoding> encoding = RawAudioEncoding::of(clinic.audioFacts());
  if (!encoding) {
    state.SkipWithError("no raw encoding for the file's audio");
    return;
  }
  for (auto _ : state) {
    WaveformSummary summary =
        WaveformSummary::of(sparseFile(), {44, kFileLength - 44}, *encoding, 2, 48000, 2048, stop);
    benchmark::DoNotOptimize(summary.frames);
  }
}

constexpr int kListedFiles = 100'000;

// A card's checks: every tenth file repairable, the names and sizes spread out.
std::vector<FileCheck> listedChecks(int first, int count)
{
  std::vector<FileCheck> checks;
  checks.reserve(static_cast<size_t>(count));
  for (int i = first; i < first + count; ++i) {
    FileCheck check;
    check.relative = "day " + std::to_string(i % 37) + "/take " + std::to_string(i * 7919 % kListedFiles) + ".wav";
    check.path = "/card" / check.relative;
    check.size = static_cast<uint64_t>(i) * 104729 % 1'000'000'000;
    check.verdict = i % 10 == 0 ? "repairable" : "done";
    check.facts.container = FileContainer::WAVE;
    check.facts.sampleKind = SampleKind::signedInteger;
    check.facts.bitsPerSample = i % 2 == 0 ? 16 : 24;
    check.facts.sampleRate = 48000;
    check.facts.channels = 2;
    check.facts.frames = check.size / 6;
    checks.push_back(std::move(check));
  }
  return checks;
}

// 100,000 files arriving in batches of 1000 into a list sorted by size.
void BM_FolderListArrivesSorted100k(benchmark::State& state)
{
  for (auto _ : state) {
    FolderModel model;
    model.sort(FolderModel::SizeColumn, Qt::DescendingOrder);
    for (int first = 0; first < kListedFiles; first += 1000)
      model.append(listedChecks(first, 1000));
    benchmark::DoNotOptimize(model.rowCount());
  }
}

// A click on a column's header and a filter typed over 100,000 files.
void BM_FolderListSortAndFilter100k(benchmark::State& state)
{
  FolderModel model;
  model.append(listedChecks(0, kListedFiles));
  for (auto _ : state) {
    model.sort(FolderModel::FormatColumn, Qt::AscendingOrder);
    model.setFilter(FolderModel::Show::needsAttention, QStringLiteral("day 3"));
    model.setFilter(FolderModel::Show::all, QString());
    model.sort(FolderModel::FileColumn, Qt::AscendingOrder);
    benchmark::DoNotOptimize(model.rowCount());
  }
}

BENCHMARK(BM_AdmitAndMapSparse4GB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderListArrivesSorted100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderListSortAndFilter100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveformOfSparse4GB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace auscult::bench
