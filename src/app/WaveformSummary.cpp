/*
 * Splits the frames of a sound evenly into columns, reads each column's stretch through one
 * RawAudioReader and folds the samples into a lowest and a highest value per channel. The columns
 * share one reader and one buffer of interleaved samples. A reader that does not open, or a stop
 * request, ends the work with failure set; a short read only leaves its column with what was read.
 */
#include "app/WaveformSummary.h"

#include "app/RawAudioReader.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace auscult {

WaveformSummary WaveformSummary::of(const std::filesystem::path& file, ByteRange audio,
                                    const RawAudioEncoding& encoding, int channels, int rate, int columns,
                                    const std::atomic<bool>& stop)
{
  WaveformSummary summary;
  RawAudioReader sound(file, audio, encoding, channels, rate);
  if (!sound.isOpen()) {
    summary.failure = sound.failure();
    return summary;
  }
  summary.frames = sound.frames();
  summary.channels.assign(static_cast<size_t>(channels), std::vector<Column>(static_cast<size_t>(columns)));
  if (summary.frames == 0 || columns <= 0)
    return summary;

  std::vector<float> block(static_cast<size_t>(kFramesPerBlock * channels));
  const auto frames = static_cast<double>(summary.frames);
  for (int column = 0; column < columns; ++column) {
    // Looked at once a column, so a stop waits for one column's reads at most; the columns done so
    // far go back with the failure.
    if (stop.load(std::memory_order_relaxed)) {
      summary.failure = "stopped";
      return summary;
    }
    const auto first = static_cast<int64_t>(frames * column / columns);
    // At least one frame a column, so with fewer frames than columns neighbours repeat a frame: 2
    // frames over 4 columns read 0, 0, 1, 1.
    const auto end = std::max<int64_t>(first + 1, static_cast<int64_t>(frames * (column + 1) / columns));
    const int64_t span = end - first;
    // A short column is read whole; a long one in blocks spread over it.
    const int blocks = span <= kFramesPerBlock * kBlocksPerColumn ? 1 : kBlocksPerColumn;
    std::vector<Column>* lanes = summary.channels.data();
    std::vector<float> lows(static_cast<size_t>(channels), std::numeric_limits<float>::max());
    std::vector<float> highs(static_cast<size_t>(channels), std::numeric_limits<float>::lowest());
    for (int b = 0; b < blocks; ++b) {
      // A span of 10000 starts its 4 blocks 0, 2500, 5000 and 7500 frames in and reads 256 at
      // each.
      const int64_t start = first + span * b / blocks;
      int64_t wanted = blocks == 1 ? span : std::min<int64_t>(kFramesPerBlock, end - start);
      if (!sound.seek(static_cast<uint64_t>(start)))
        break;
      while (wanted > 0) {
        const auto chunk = static_cast<uint64_t>(std::min<int64_t>(wanted, kFramesPerBlock));
        const auto got = static_cast<int64_t>(sound.read(block.data(), chunk));
        if (got <= 0)
          break;
        for (int64_t f = 0; f < got; ++f) {
          for (int c = 0; c < channels; ++c) {
            const float sample = block[static_cast<size_t>(f * channels + c)];
            lows[static_cast<size_t>(c)] = std::min(lows[static_cast<size_t>(c)], sample);
            highs[static_cast<size_t>(c)] = std::max(highs[static_cast<size_t>(c)], sample);
          }
        }
        wanted -= got;
      }
    }
    for (int c = 0; c < channels; ++c) {
      // The bounds are still reversed when nothing was read; such a column keeps its zeros.
      if (lows[static_cast<size_t>(c)] <= highs[static_cast<size_t>(c)])
        lanes[c][static_cast<size_t>(column)] = {lows[static_cast<size_t>(c)], highs[static_cast<size_t>(c)]};
    }
  }
  return summary;
}

}  // namespace auscult
