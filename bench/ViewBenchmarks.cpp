// The window's views of a 4 GB sparse WAVE file: what admission with its
// chunk map costs, and what the waveform's sparse reading costs. Both should
// stay well under a second whatever the file's size.
#include "app/ChunkMapSegments.h"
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

BENCHMARK(BM_AdmitAndMapSparse4GB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveformOfSparse4GB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace auscult::bench
