#pragma once

#include "platform/QORFileReader.h"

#include <cstdint>
#include <optional>

namespace auscult::riff {

// A 32-bit RIFF size holds 2^32 values: a file longer than that plus the 8
// bytes of "RIFF" and its size, or a chunk of that many bytes, cannot be
// described and needs RF64's ds64 chunk. Writers that know no RF64 keep
// writing RIFF: their sizes wrap (hold the low 32 bits), stick at
// 0xFFFFFFFF, or stay 0 when a crash stopped them. The doctors and the
// rebuild read such files by the rules below.

// The values a 32-bit size field holds: 2^32. Only tests lower it, so that
// the files past it stay small.
uint64_t sizeFieldReach();

// Lowers the reach for the lifetime of the object; tests only.
class ScopedSizeFieldReach {
public:
  explicit ScopedSizeFieldReach(uint64_t reach);
  ~ScopedSizeFieldReach();
  ScopedSizeFieldReach(const ScopedSizeFieldReach&) = delete;
  ScopedSizeFieldReach& operator=(const ScopedSizeFieldReach&) = delete;

private:
  uint64_t previous_;
};

// A file of FILE_LENGTH bytes whose RIFF size cannot say how long it is.
bool isPastSizeFieldReach(uint64_t fileLength);

// How the 32-bit RIFF size S of a file past the reach stands to its true
// size: the low bits of it (S + k × 2^32), its largest value, 0, or none of
// these.
enum class OversizedField { wrapped, stuck, zero, other };
OversizedField oversizedField(uint64_t field, uint64_t trueSize);

// The data length of the chunk at POSITION whose 32-bit size field holds
// SIZE_FIELD, in FILE past the reach: the first SIZE_FIELD + k × 2^32
// (k = 0, 1, …) after which chunks follow one another to the end of the
// file exactly, or the file ends; failing that (a field stuck or left at 0),
// the length up to the earliest place in the file's last MiB from which
// chunks run to its end. Nothing where none does: the data then run to the
// end of the file. FILE's position is left where it was.
std::optional<uint64_t> chunkLengthPastReach(QORFileReader& file, uint64_t position, uint32_t sizeField);

}  // namespace auscult::riff
