// What the chart costs once a file is diagnosed: the hex strings of its
// field rows, the detail pages, the command line's JSON, and a whole
// admission of a file on disk.
#include "Fixtures.h"

#include "chart/ChartEntry.h"
#include "cli/ChartJson.h"
#include "cli/ConsoleWindow.h"
#include "clinic/Clinic.h"
#include "platform/FileURL.h"
#include "support/ChartJsonOracle.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace auscult::bench {
namespace {

void BM_HexStringForData(benchmark::State& state)
{
  const ByteList data(static_cast<size_t>(state.range(0)), 0xA5);
  for (auto _ : state)
    benchmark::DoNotOptimize(ChartEntry::hexStringForData(data));
}
BENCHMARK(BM_HexStringForData)->Arg(4)->Arg(16)->Arg(1 << 20);

void BM_HexStringForIntValue(benchmark::State& state)
{
  int32_t value = 0x12345678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ChartEntry::hexStringForIntValue(value));
    ++value;
  }
}
BENCHMARK(BM_HexStringForIntValue);

void BM_HexStringForDoubleValue(benchmark::State& state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(ChartEntry::hexStringForDoubleValue(44100.0));
}
BENCHMARK(BM_HexStringForDoubleValue);

void BM_HexStringForString(benchmark::State& state)
{
  const std::string text = "Recorded in the small hall";
  for (auto _ : state)
    benchmark::DoNotOptimize(ChartEntry::hexStringForString(text));
}
BENCHMARK(BM_HexStringForString);

// BYTES written to a file of its own in the temporary folder and admitted by
// a clinic, as auscult-cli admits each file it is given.
class AdmittedFile {
public:
  explicit AdmittedFile(const ByteList& bytes)
      : path_(FileURL::temporaryDirectory() / ("auscult-bench-" + std::to_string(::getpid()) + ".wav")),
        clinic_(window_)
  {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    clinic_.admitPatient(path_);
  }
  ~AdmittedFile() { std::filesystem::remove(path_); }

  const std::filesystem::path& path() const { return path_; }
  Clinic& clinic() { return clinic_; }
  uint64_t size() const { return window_.particulars().size; }
  std::optional<int64_t> modified() const { return nanosecondsSinceEpoch(window_.particulars().modificationDate); }

private:
  std::filesystem::path path_;
  ConsoleWindow window_;
  Clinic clinic_;
};

// Every detail page of the chart, built as the window builds one on a click.
void runPages(benchmark::State& state, const ByteList& bytes)
{
  AdmittedFile file(bytes);
  size_t characters = 0;
  for (auto _ : state) {
    for (const auto& entry : file.clinic().chart()) {
      if (entry->hasDetails())
        if (auto page = entry->details())
          characters += page->size();
    }
    benchmark::DoNotOptimize(characters);
  }
}
void BM_DetailPages_FewChunks(benchmark::State& state) { runPages(state, waveFile()); }
void BM_DetailPages_CuePoints(benchmark::State& state) { runPages(state, waveFile(waveCueChunk(1024))); }
BENCHMARK(BM_DetailPages_FewChunks);
BENCHMARK(BM_DetailPages_CuePoints);

// The JSON auscult-cli --json prints: written directly, and through the
// tests' oracle, the library's tree, for comparison.
void BM_ChartJsonText_FewChunks(benchmark::State& state)
{
  AdmittedFile file(waveFile());
  for (auto _ : state)
    benchmark::DoNotOptimize(chartJsonText(file.clinic(), file.size(), file.modified()));
}
void BM_ChartJsonTree_FewChunks(benchmark::State& state)
{
  AdmittedFile file(waveFile());
  for (auto _ : state)
    benchmark::DoNotOptimize(test::chartJson(file.clinic(), file.size(), file.modified()).dump());
}
void BM_ChartJsonText_CuePoints(benchmark::State& state)
{
  AdmittedFile file(waveFile(waveCueChunk(1024)));
  for (auto _ : state)
    benchmark::DoNotOptimize(chartJsonText(file.clinic(), file.size(), file.modified()));
}
void BM_ChartJsonTree_CuePoints(benchmark::State& state)
{
  AdmittedFile file(waveFile(waveCueChunk(1024)));
  for (auto _ : state)
    benchmark::DoNotOptimize(test::chartJson(file.clinic(), file.size(), file.modified()).dump());
}
BENCHMARK(BM_ChartJsonText_FewChunks);
BENCHMARK(BM_ChartJsonTree_FewChunks);
BENCHMARK(BM_ChartJsonText_CuePoints);
BENCHMARK(BM_ChartJsonTree_CuePoints);

// A whole admission from disk: the checks of the path, open, read, diagnose.
void BM_AdmitFileFromDisk(benchmark::State& state)
{
  AdmittedFile file(waveFile());
  for (auto _ : state) {
    file.clinic().admitPatient(file.path());
    benchmark::DoNotOptimize(file.clinic().chart().size());
  }
}
BENCHMARK(BM_AdmitFileFromDisk);

}  // namespace
}  // namespace auscult::bench
