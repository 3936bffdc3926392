#pragma once

#include "app/RawAudioEncoding.h"
#include "chart/ByteRange.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace auscult {

// The audio of a file reduced to a thumbnail: for each of a number of
// columns spread evenly over the frames, the lowest and highest sample of
// each channel, from −1 to 1. Decoded by libsndfile from the audio's bytes
// as raw data, so a damaged header does not matter. Long audio is read
// sparsely: at most kBlocksPerColumn blocks of kFramesPerBlock frames a
// column, spread over it, so a file of gigabytes reads about as fast as one
// of megabytes.
struct WaveformSummary {
  static constexpr int kBlocksPerColumn = 4;
  static constexpr int64_t kFramesPerBlock = 256;

  struct Column {
    float minimum = 0.0f;
    float maximum = 0.0f;
  };
  // channels[c][i]: column i of channel c.
  std::vector<std::vector<Column>> channels;
  uint64_t frames = 0;
  // Empty when the summary was made; otherwise why not (libsndfile's words).
  std::string failure;

  // Summarizes FRAMES frames of AUDIO (the bytes of FILE) as ENCODING with
  // CHANNELS channels at RATE into COLUMNS columns. Stops early, with a
  // failure, when STOP is set.
  static WaveformSummary of(const std::filesystem::path& file, ByteRange audio, const RawAudioEncoding& encoding,
                            int channels, int rate, int columns, const std::atomic<bool>& stop);
};

}  // namespace auscult
