#pragma once

#include "chart/ByteRange.h"

#include <cstdint>

namespace auscult {

// Where a chart row's bytes lie in the file, clamped to its end: a chunk's
// header, data and pad byte one after the other. A finding that stands in a
// chunk's place has its chunk's region.
struct FileRegion {
  uint64_t start = 0;
  uint64_t headerLength = 0;
  uint64_t dataLength = 0;
  uint64_t padLength = 0;

  uint64_t length() const { return headerLength + dataLength + padLength; }
  uint64_t end() const { return start + length(); }
  ByteRange whole() const { return {start, length()}; }
  ByteRange data() const { return {start + headerLength, dataLength}; }

  // The region of a chunk at START in a file of FILE_LENGTH bytes, each part
  // cut where the file ends.
  static FileRegion clamped(uint64_t start, uint64_t headerLength, uint64_t dataLength, uint64_t padLength,
                            uint64_t fileLength)
  {
    FileRegion region;
    region.start = start < fileLength ? start : fileLength;
    uint64_t left = fileLength - region.start;
    const auto take = [&left](uint64_t wanted) {
      const uint64_t taken = wanted < left ? wanted : left;
      left -= taken;
      return taken;
    };
    region.headerLength = take(headerLength);
    region.dataLength = take(dataLength);
    region.padLength = take(padLength);
    return region;
  }

  bool operator==(const FileRegion&) const = default;
};

}  // namespace auscult
