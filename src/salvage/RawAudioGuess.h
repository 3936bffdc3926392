#pragma once

#include "platform/QORFileReader.h"
#include "salvage/RawEncoding.h"

#include <cstdint>
#include <vector>

namespace auscult {

// One way to read bytes as audio: the encoding, the channels, and where
// frames start (the offset within one frame from the file's first byte:
// frames start at OFFSET, OFFSET + frame size, ...).
struct RawReading {
  RawEncoding encoding = RawEncoding::s16le;
  uint32_t channels = 1;
  uint64_t offset = 0;
  double confidence = 0.0;  // 0 to 1

  uint64_t frameSize() const { return static_cast<uint64_t>(bytesPerSample(encoding)) * channels; }
};

// Bytes sampled from a stretch of a file: a bounded number of blocks spread
// over it, each starting where a frame of every reading starts.
class RawAudioSample {
public:
  static constexpr size_t kBlocks = 16;
  static constexpr uint64_t kBlockSize = 8192;
  // A multiple of every frame size (1 to 8 bytes a sample, 1 to 8 channels).
  static constexpr uint64_t kFrameMultiple = 20160;

  // The blocks of FILE's bytes from BEGIN to END; empty when none can be read.
  static RawAudioSample of(QORFileReader& file, uint64_t begin, uint64_t end);
  static RawAudioSample ofBytes(std::vector<uint8_t> bytes);  // one block at the file's start

  const std::vector<std::vector<uint8_t>>& blocks() const { return blocks_; }
  bool empty() const { return blocks_.empty(); }
  // Where the blocks start in the file, modulo kFrameMultiple: 0 when they
  // are spread, the start of the one block of a short stretch otherwise.
  uint64_t base() const { return base_; }

private:
  std::vector<std::vector<uint8_t>> blocks_;
  uint64_t base_ = 0;
};

// Ranks the readings of raw audio bytes by how much they look like sound:
// a sound's successive samples in each channel are close to each other
// (its energy lies well below the Nyquist frequency), while a wrong
// encoding, byte order, channel count or offset gives samples that jump
// like noise. Bytes that read as noise, a constant, or samples no recorder
// writes (infinite or huge floats) get no confident reading.
class RawAudioGuess {
public:
  static constexpr uint32_t kMostChannels = 8;
  static constexpr size_t kReadingsListed = 10;
  // Fewer bytes than this are not guessed at all.
  static constexpr uint64_t kFewestBytes = 256;

  // The readings, the likeliest first; at most kReadingsListed, none when
  // every reading is a constant or impossible.
  static std::vector<RawReading> of(const RawAudioSample& sample);

  // How much the samples of READING (whose confidence is ignored) look
  // like sound, 0 to 1.
  static double scoreOf(const RawAudioSample& sample, const RawReading& reading);
};

}  // namespace auscult
