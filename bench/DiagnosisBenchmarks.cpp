// Admission and diagnosis of files in memory: what a library of many files
// costs a file, and how the cost grows with the number of chunks and records.
#include "Fixtures.h"

#include "chart/SummaryChartEntry.h"
#include "clinic/Clinic.h"
#include "doctors/DoctorTable.h"
#include "platform/QORFileReader.h"

#include <benchmark/benchmark.h>

namespace auscult::bench {
namespace {

// Recognises and diagnoses BYTES as the clinic does; the chart's row count.
size_t diagnose(const ByteList& bytes)
{
  auto patient = QORFileReader::fromBytes(bytes);
  std::unique_ptr<Doctor> doctor;
  for (const DoctorClass& doctorClass : doctorClasses()) {
    if (doctorClass.canDiagnosePatient != nullptr && doctorClass.canDiagnosePatient(*patient)) {
      doctor = doctorClass.create();
      break;
    }
  }
  if (!doctor)
    return 0;
  Chart chart;
  doctor->setChart(&chart);
  doctor->setPatient(patient.get());
  doctor->diagnose();
  chart.push_back(SummaryChartEntry::entry());
  return chart.size();
}

void runDiagnosis(benchmark::State& state, const ByteList& bytes)
{
  size_t rows = 0;
  for (auto _ : state) {
    rows = diagnose(bytes);
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// A few chunks, each format: the per-file cost of a library of small files.
void BM_DiagnoseFewChunks_WAVE(benchmark::State& state) { runDiagnosis(state, waveFile()); }
void BM_DiagnoseFewChunks_Wave64(benchmark::State& state) { runDiagnosis(state, wave64File()); }
void BM_DiagnoseFewChunks_AIFF(benchmark::State& state) { runDiagnosis(state, aiffFile()); }
void BM_DiagnoseFewChunks_AIFC(benchmark::State& state) { runDiagnosis(state, aiffFile(true)); }
void BM_DiagnoseFewChunks_AU(benchmark::State& state) { runDiagnosis(state, auFile()); }
void BM_DiagnoseFewChunks_CAF(benchmark::State& state) { runDiagnosis(state, cafFile()); }
BENCHMARK(BM_DiagnoseFewChunks_WAVE);
BENCHMARK(BM_DiagnoseFewChunks_Wave64);
BENCHMARK(BM_DiagnoseFewChunks_AIFF);
BENCHMARK(BM_DiagnoseFewChunks_AIFC);
BENCHMARK(BM_DiagnoseFewChunks_AU);
BENCHMARK(BM_DiagnoseFewChunks_CAF);

// Thousands of chunks: the cost should grow with the count, linearly.
void BM_DiagnoseManyChunks_WAVE(benchmark::State& state)
{
  runDiagnosis(state, waveFile(waveJunkChunks(static_cast<size_t>(state.range(0)))));
  state.SetComplexityN(state.range(0));
}
void BM_DiagnoseManyChunks_Wave64(benchmark::State& state)
{
  runDiagnosis(state, wave64File(static_cast<size_t>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
void BM_DiagnoseManyChunks_AIFF(benchmark::State& state)
{
  runDiagnosis(state, aiffFile(false, static_cast<size_t>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
void BM_DiagnoseManyChunks_CAF(benchmark::State& state)
{
  runDiagnosis(state, cafFile(static_cast<size_t>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DiagnoseManyChunks_WAVE)->RangeMultiplier(4)->Range(256, 4096)->Complexity(benchmark::oN);
BENCHMARK(BM_DiagnoseManyChunks_Wave64)->RangeMultiplier(4)->Range(256, 4096)->Complexity(benchmark::oN);
BENCHMARK(BM_DiagnoseManyChunks_AIFF)->RangeMultiplier(4)->Range(256, 4096)->Complexity(benchmark::oN);
BENCHMARK(BM_DiagnoseManyChunks_CAF)->RangeMultiplier(4)->Range(256, 4096)->Complexity(benchmark::oN);

// One cue chunk with many points: records, not chunks.
void BM_DiagnoseCuePoints(benchmark::State& state)
{
  runDiagnosis(state, waveFile(waveCueChunk(static_cast<uint32_t>(state.range(0)))));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DiagnoseCuePoints)->RangeMultiplier(8)->Range(64, 32768)->Complexity(benchmark::oN);

// A damaged file through the clinic, with the trials of its treatments and
// without: what the trials cost. A power-loss file needs a plan of two steps.
void runClinic(benchmark::State& state, const ByteList& bytes)
{
  SilentWindow window;
  Clinic clinic(window);
  clinic.setTrialsEnabled(state.range(0) != 0);
  auto patient = QORFileReader::fromBytes(bytes);
  for (auto _ : state) {
    clinic.diagnosePatient(*patient);
    benchmark::DoNotOptimize(clinic.treatments().size());
  }
  state.counters["treatments"] = static_cast<double>(clinic.treatments().size());
}

void BM_DiagnoseDamaged_WAVE(benchmark::State& state) { runClinic(state, sizesNeverWritten(waveFile(), "data")); }
void BM_DiagnoseDamaged_AIFF(benchmark::State& state) { runClinic(state, sizesNeverWritten(aiffFile(), "SSND")); }
void BM_DiagnoseDamagedManyChunks_WAVE(benchmark::State& state)
{
  runClinic(state, sizesNeverWritten(waveFile(waveJunkChunks(1024)), "data"));
}
// Argument: 1 with trials, 0 without.
BENCHMARK(BM_DiagnoseDamaged_WAVE)->Arg(0)->Arg(1);
BENCHMARK(BM_DiagnoseDamaged_AIFF)->Arg(0)->Arg(1);
BENCHMARK(BM_DiagnoseDamagedManyChunks_WAVE)->Arg(0)->Arg(1);

}  // namespace
}  // namespace auscult::bench
