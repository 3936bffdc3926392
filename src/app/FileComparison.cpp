/*
 * Compares two files at equal offsets and gathers where they differ. FileComparison::of chooses
 * the blocks to read, scans each for stretches of unequal bytes and hands them to addRun, which
 * needs them in ascending order to join near neighbours. A file that cannot be opened, sought or
 * read in full ends the work with readable false, and the differences gathered by then are only
 * partial.
 */
#include "app/FileComparison.h"

#include "app/ClinicDialogs.h"

#include <QFile>

#include <algorithm>

namespace auscult {
namespace {

void addRun(FileComparison& comparison, uint64_t start, uint64_t length)
{
  comparison.differingBytes += length;
  auto& runs = comparison.differences;
  // A run ending at 10 and a new one starting at 70 join, as 70 <= 10 + 64. The gap becomes part
  // of the run, but differingBytes counts only the bytes that differ.
  if (!runs.empty() && start <= runs.back().end() + FileComparison::kJoinDistance) {
    runs.back().length = std::max(runs.back().end(), start + length) - runs.back().start;
    return;
  }
  runs.push_back({start, length});
}

}  // namespace

FileComparison FileComparison::of(const std::filesystem::path& first, const std::filesystem::path& second)
{
  FileComparison comparison;
  QFile a(qStringFromPath(first));
  QFile b(qStringFromPath(second));
  if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) {
    comparison.readable = false;
    return comparison;
  }
  const auto lengthA = static_cast<uint64_t>(a.size());
  const auto lengthB = static_cast<uint64_t>(b.size());
  const uint64_t common = std::min(lengthA, lengthB);
  // Rounded up, so a partial last block counts; an empty common part gives no blocks.
  const uint64_t blocks = (common + kBlockSize - 1) / kBlockSize;

  std::vector<uint64_t> chosen;
  if (common <= kMostBytesCompared) {
    for (uint64_t i = 0; i < blocks; ++i)
      chosen.push_back(i);
  } else {
    comparison.sampled = true;
    // Integer division spreads the picks from the first block to the last: of 300 blocks, i = 1
    // gives 299 / 63 = 4 and i = 63 gives 299.
    for (uint64_t i = 0; i < kSampleBlocks; ++i)
      chosen.push_back(i * (blocks - 1) / (kSampleBlocks - 1));
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  }
  for (const uint64_t block : chosen) {
    const uint64_t start = block * kBlockSize;
    const auto length = static_cast<qint64>(std::min(kBlockSize, common - start));
    if (!a.seek(static_cast<qint64>(start)) || !b.seek(static_cast<qint64>(start))) {
      comparison.readable = false;
      return comparison;
    }
    const QByteArray bytesA = a.read(length);
    const QByteArray bytesB = b.read(length);
    if (bytesA.size() != length || bytesB.size() != length) {
      comparison.readable = false;
      return comparison;
    }
    for (qint64 i = 0; i < length;) {
      if (bytesA[i] == bytesB[i]) {
        ++i;
        continue;
      }
      qint64 end = i + 1;
      while (end < length && bytesA[end] != bytesB[end])
        ++end;
      addRun(comparison, start + static_cast<uint64_t>(i), static_cast<uint64_t>(end - i));
      i = end;
    }
  }
  // Lengths 100 and 130 add a run of 30 at offset 100, which may join the run before it.
  if (lengthA != lengthB)
    addRun(comparison, common, std::max(lengthA, lengthB) - common);
  return comparison;
}

}  // namespace auscult
