#pragma once

#include "chart/ByteRange.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace auscult {

// Where two files differ byte for byte at the same offsets: runs of differing
// bytes, and the tail the longer file has beyond the shorter. Files up to
// kMostBytesCompared are compared whole; longer ones in kSampleBlocks blocks
// spread over them, with their first and last blocks, where headers and
// trailing chunks live.
struct FileComparison {
  static constexpr uint64_t kBlockSize = 1 << 20;
  static constexpr uint64_t kMostBytesCompared = 256ull << 20;
  static constexpr uint64_t kSampleBlocks = 64;
  // Runs closer than this are joined, so a map shows a few marks, not thousands.
  static constexpr uint64_t kJoinDistance = 64;

  std::vector<ByteRange> differences;
  uint64_t differingBytes = 0;
  bool sampled = false;
  bool readable = true;

  static FileComparison of(const std::filesystem::path& first, const std::filesystem::path& second);
};

}  // namespace auscult
