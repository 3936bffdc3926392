// auscult-cli --json on crafted files, each run in a child process under a
// CPU-time limit the kernel enforces: a hang ends in SIGXCPU, not in a
// stopwatch. From wait4's resource use, each run must have exited on its own
// and kept its peak memory under the bound. A bound on hostile input, not a
// measure of speed: nothing here is timed.
#include "support/CliRun.h"
#include "support/HostileFiles.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>

namespace auscult::test {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define AUSCULT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define AUSCULT_SANITIZED 1
#endif
#endif

#ifdef AUSCULT_SANITIZED
// Sanitized builds run several times slower and keep shadow memory and a
// quarantine of freed blocks: the bounds widen, the checks stay.
constexpr rlim_t kCPUSeconds = 10;
constexpr long kMostKilobytes = 1024 * 1024;
#else
// Any file is diagnosed within 2 s of CPU and 256 MB.
constexpr rlim_t kCPUSeconds = 2;
constexpr long kMostKilobytes = 256 * 1024;
#endif

struct HostileFile {
  const char* name;
  ByteList bytes;
  uint64_t length = 0;  // sparse length; 0 leaves the file as written
};

// A WAVE file of COUNT empty JUNK chunks after its fmt chunk, written in
// pieces so that this process stays small: a chart of millions of rows.
std::filesystem::path writeChunkFlood(const TemporaryFolder& folder, uint32_t count)
{
  const ByteList fmt = waveFmt();
  const auto file = folder / "flood.wav";
  std::ofstream out(file, std::ios::binary);
  const uint32_t riffSize = 4 + static_cast<uint32_t>(fmt.size()) + 8 * count;  // below 2^32 for the counts used
  const ByteList head = RIFFFile().raw(fmt).riffSize(riffSize);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  Bytes chunks;
  for (int i = 0; i < 4096; ++i)
    chunks.bytes(riffChunk("JUNK", {}));  // ID, size 0
  const ByteList& block = chunks.data();
  for (uint32_t written = 0; written < count; written += 4096)
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(8 * std::min<uint32_t>(4096, count - written)));
  return file;
}

// A CAF file whose info chunk holds 1000 pairs of strings of 64 KB each,
// written in pieces: 128 MB of text the rows could keep.
std::filesystem::path writeLongStrings(const TemporaryFolder& folder)
{
  constexpr uint32_t kPairs = 1000;
  constexpr uint64_t kStringLength = 65536;  // and its zero
  const auto file = folder / "strings.caf";
  std::ofstream out(file, std::ios::binary);
  const uint64_t infoSize = 4 + kPairs * 2 * (kStringLength + 1);
  const ByteList head = CAFFile().chunk("desc", Desc()).chunk("info", infoSize, Bytes().u32be(kPairs));
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::string string(kStringLength, 'a');
  string += '\0';
  for (uint32_t i = 0; i < 2 * kPairs; ++i)
    out.write(string.data(), static_cast<std::streamsize>(string.size()));
  const ByteList data = cafChunk("data", soundData(4));  // edit count, frames
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return file;
}

std::vector<HostileFile> hostileFiles()
{
  const uint64_t fiveGigabytes = 5 * kGigabyte;
  const uint64_t sixGigabytes = 6 * kGigabyte;
  const ByteList wave64Head = wave64Chunk("fmt ", fmtPCM(2, 44100, 16));
  const uint64_t cafListSize = fiveGigabytes - 52 - 12;  // after the header, desc and the list's own header
  const auto cafList = [cafListSize](std::string_view id, const ByteList& fields) {
    return Bytes().bytes(cafHeadAndDesc()).bytes(cafChunk(id, fields, cafListSize)).data();
  };
  std::vector<HostileFile> files = {
      // One sparse file of several gigabytes in each of the five formats.
      {"WAVE, sparse 6 GB, data size 0xFFFFFFFF", wave(0xFFFFFFFF, riffChunkWithSize("data", 0xFFFFFFFF, {})),
       sixGigabytes},
      {"WAVE, sparse 4 GB cue chunk, count 0xFFFFFFFF",
       wave(0xFFFFFFFE, riffChunkWithSize("cue ", 0xFFFFFFDA, Bytes().u32le(0xFFFFFFFF))), 0xFFFFFFFEull + 8},
      {"WAVE, sparse 6 GB, LIST size 0xFFFFFFFF",
       wave(0xFFFFFFFF, riffChunkWithSize("LIST", 0xFFFFFFFF, Bytes().text("INFO"))), sixGigabytes},
      {"Wave64, sparse 6 GB, data size 2^64 - 1",
       Wave64File().raw(wave64Head).raw(wave64DataOf(~0ull)).fileSize(~0ull), sixGigabytes},
      {"Wave64, sparse 5 GB marker chunk, count 0xFFFFFFFF",
       Wave64File()
           .raw(wave64Head)
           .raw(wave64Chunk(wave64MarkerGUID(), Bytes().u32le(0xFFFFFFFF), fiveGigabytes - 40 - wave64Head.size(),
                            kNoPadding))
           .fileSize(fiveGigabytes),
       fiveGigabytes},
      {"AIFF, sparse 4 GB MARK chunk, 65535 markers",
       aiff(aiffChunkWithSize("MARK", 0xFFFFFFC4, Bytes().u16be(65535)), 0xFFFFFFFE), 0xFFFFFFFEull + 8},
      {"AIFF, sparse 6 GB, FORM size 0xFFFFFFFF", aiff({}, 0xFFFFFFFF), sixGigabytes},
      {"CAF, sparse 6 GB, data size 2^64 - 1",
       Bytes().bytes(cafHeadAndDesc()).bytes(cafChunk("data", {}, ~0ull)).data(), sixGigabytes},
      {"CAF, sparse 5 GB mark chunk, count 0xFFFFFFFF", cafList("mark", Bytes().u32be(0).u32be(0xFFFFFFFF).data()),
       fiveGigabytes},
      {"CAF, sparse 5 GB regn chunk, count 0xFFFFFFFF", cafList("regn", Bytes().u32be(0).u32be(0xFFFFFFFF).data()),
       fiveGigabytes},
      {"CAF, sparse 5 GB info chunk, count 0xFFFFFFFF", cafList("info", Bytes().u32be(0xFFFFFFFF).data()),
       fiveGigabytes},
      {"CAF, sparse 5 GB strg chunk, count 0xFFFFFFFF", cafList("strg", Bytes().u32be(0xFFFFFFFF).data()),
       fiveGigabytes},
      {"AU, sparse 6 GB, data size 0xFFFFFFFF", auWithDataSize(0xFFFFFFFF), sixGigabytes},
      {"AU, sparse 6 GB, header size 0xFFFFFFF0", auWithDataSize(0xFFFFFFFF).headerSize(0xFFFFFFF0), sixGigabytes},
      // Huge chunks of valid records, and counts far beyond them.
      {"WAVE, 5000 cue points, count 10^9", waveFile(cuePoints(1000000000, 5000))},
      {"WAVE, 5000 loops", waveFile(smplLoops(5000))},
      {"AIFF, 65535 markers and 65535 comments naming them",
       aiff(Bytes().bytes(markMarkers(65535)).bytes(comtComments(65535)).bytes(instLoop()).data())},
      {"AIFF, 65535 comments naming missing markers", aiff(comtComments(65535))},
      {"Wave64, 5000 markers, count 10^9", wave64Markers(1000000000, 5000)},
      {"CAF, 5000 markers, regions, entries and strings",
       cafWith(Bytes().bytes(cafMarks(5000)).bytes(cafRegions(5000)).bytes(cafInfo(5000)).bytes(cafStrings(5000)).data())},
  };
  return files;
}

struct LimitedRun {
  ProcessResult result;
  long peakKilobytes = 0;
  double cpuSeconds = 0;
};

LimitedRun diagnoseUnderLimits(const std::filesystem::path& file)
{
  // The child starts as a copy of this process, whose size its peak then
  // includes: what this process freed goes back to the system first.
  ::malloc_trim(0);
  LimitedRun run;
  run.result = runCli({"--json", file.string()}, [] {
    // SIGXCPU at the soft limit, SIGKILL a second later.
    const rlimit cpu = {kCPUSeconds, kCPUSeconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
  });
  // ru_maxrss, in kilobytes, counts the forked copy of this process before
  // the exec too: an upper bound on the command's own peak.
  run.peakKilobytes = run.result.usage.ru_maxrss;
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  run.cpuSeconds = seconds(run.result.usage.ru_utime) + seconds(run.result.usage.ru_stime);
  return run;
}

void expectWithinBounds(const std::string& name, const LimitedRun& run, LimitedRun& worst)
{
  SCOPED_TRACE(name);
  std::printf("[ limits   ] %s: peak %ld KB, CPU %.3f s\n", name.c_str(), run.peakKilobytes, run.cpuSeconds);
  // Exit statuses 0 to 2 are verdicts; 128 and above a signal, such as the CPU limit's.
  EXPECT_LE(run.result.status, 2) << run.result.err;
  EXPECT_LT(run.peakKilobytes, kMostKilobytes);
  // Checked without building the document, which would leave this process,
  // and so the next child's starting size, large.
  EXPECT_TRUE(nlohmann::json::accept(run.result.out)) << run.result.out.substr(0, 200);
  EXPECT_NE(run.result.out.find("\"verdict\""), std::string::npos);
  if (run.peakKilobytes > worst.peakKilobytes)
    worst.peakKilobytes = run.peakKilobytes;
  worst.cpuSeconds = std::max(worst.cpuSeconds, run.cpuSeconds);
}

TEST(HostileFileLimits, EveryFileIsDiagnosedWithinTheCPUAndMemoryBounds)
{
  TemporaryFolder folder;
  LimitedRun worst;
  for (const HostileFile& hostile : hostileFiles()) {
    const auto file = writeSparse(folder, "hostile", hostile.bytes, hostile.length);
    expectWithinBounds(hostile.name, diagnoseUnderLimits(file), worst);
    std::filesystem::remove(file);
  }
  {
    // 8 million chunks in 64 MB: the chart, not a list, grows with the file.
    const auto file = writeChunkFlood(folder, 8 * 1024 * 1024);
    expectWithinBounds("WAVE, 8 million empty chunks", diagnoseUnderLimits(file), worst);
    std::filesystem::remove(file);
  }
  {
    const auto file = writeLongStrings(folder);
    expectWithinBounds("CAF, 2000 strings of 64 KB", diagnoseUnderLimits(file), worst);
    std::filesystem::remove(file);
  }
  RecordProperty("worstPeakKilobytes", std::to_string(worst.peakKilobytes));
  RecordProperty("worstCPUMilliseconds", std::to_string(static_cast<long>(worst.cpuSeconds * 1000)));
}

}  // namespace
}  // namespace auscult::test
