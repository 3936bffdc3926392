#include "app/WaveformSummary.h"

#include "app/ClinicDialogs.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace auscult {
namespace {

// The audio's bytes as a file of their own, for libsndfile's virtual I/O.
struct AudioWindow {
  QFile file;
  ByteRange range;
  sf_count_t position = 0;
};

sf_count_t windowLength(void* user)
{
  return static_cast<sf_count_t>(static_cast<AudioWindow*>(user)->range.length);
}

sf_count_t windowSeek(sf_count_t offset, int whence, void* user)
{
  auto* window = static_cast<AudioWindow*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR)
    base = window->position;
  else if (whence == SEEK_END)
    base = static_cast<sf_count_t>(window->range.length);
  window->position = std::clamp<sf_count_t>(base + offset, 0, static_cast<sf_count_t>(window->range.length));
  return window->position;
}

sf_count_t windowRead(void* buffer, sf_count_t count, void* user)
{
  auto* window = static_cast<AudioWindow*>(user);
  const sf_count_t left = static_cast<sf_count_t>(window->range.length) - window->position;
  const sf_count_t wanted = std::clamp<sf_count_t>(count, 0, left);
  if (wanted == 0 || !window->file.seek(static_cast<qint64>(window->range.start) + window->position))
    return 0;
  const qint64 got = window->file.read(static_cast<char*>(buffer), wanted);
  if (got <= 0)
    return 0;
  window->position += got;
  return got;
}

sf_count_t windowWrite(const void*, sf_count_t, void*)
{
  return 0;
}

sf_count_t windowTell(void* user)
{
  return static_cast<AudioWindow*>(user)->position;
}

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

WaveformSummary WaveformSummary::of(const std::filesystem::path& file, ByteRange audio,
                                    const RawAudioEncoding& encoding, int channels, int rate, int columns,
                                    const std::atomic<bool>& stop)
{
  WaveformSummary summary;
  AudioWindow window;
  window.file.setFileName(qStringFromPath(file));
  window.range = audio;
  if (!window.file.open(QIODevice::ReadOnly)) {
    summary.failure = window.file.errorString().toStdString();
    return summary;
  }
  SF_VIRTUAL_IO io{windowLength, windowSeek, windowRead, windowWrite, windowTell};
  SF_INFO info{};
  info.format = encoding.sndfileFormat;
  info.channels = channels;
  info.samplerate = rate > 0 ? rate : 8000;
  const std::unique_ptr<SNDFILE, SndfileCloser> sound(sf_open_virtual(&io, SFM_READ, &info, &window));
  if (!sound) {
    summary.failure = sf_strerror(nullptr);
    return summary;
  }
  summary.frames = static_cast<uint64_t>(std::max<sf_count_t>(info.frames, 0));
  summary.channels.assign(static_cast<size_t>(channels), std::vector<Column>(static_cast<size_t>(columns)));
  if (summary.frames == 0 || columns <= 0)
    return summary;

  std::vector<float> block(static_cast<size_t>(kFramesPerBlock * channels));
  const auto frames = static_cast<double>(summary.frames);
  for (int column = 0; column < columns; ++column) {
    if (stop.load(std::memory_order_relaxed)) {
      summary.failure = "stopped";
      return summary;
    }
    const auto first = static_cast<sf_count_t>(frames * column / columns);
    const auto end = std::max<sf_count_t>(first + 1, static_cast<sf_count_t>(frames * (column + 1) / columns));
    const sf_count_t span = end - first;
    // A short column is read whole; a long one in blocks spread over it.
    const int blocks = span <= kFramesPerBlock * kBlocksPerColumn ? 1 : kBlocksPerColumn;
    std::vector<Column>* lanes = summary.channels.data();
    std::vector<float> lows(static_cast<size_t>(channels), std::numeric_limits<float>::max());
    std::vector<float> highs(static_cast<size_t>(channels), std::numeric_limits<float>::lowest());
    for (int b = 0; b < blocks; ++b) {
      const sf_count_t start = first + span * b / blocks;
      sf_count_t wanted = blocks == 1 ? span : std::min<sf_count_t>(kFramesPerBlock, end - start);
      if (sf_seek(sound.get(), start, SEEK_SET) < 0)
        break;
      while (wanted > 0) {
        const sf_count_t chunk = std::min<sf_count_t>(wanted, kFramesPerBlock);
        const sf_count_t got = sf_readf_float(sound.get(), block.data(), chunk);
        if (got <= 0)
          break;
        for (sf_count_t f = 0; f < got; ++f) {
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
      if (lows[static_cast<size_t>(c)] <= highs[static_cast<size_t>(c)])
        lanes[c][static_cast<size_t>(column)] = {lows[static_cast<size_t>(c)], highs[static_cast<size_t>(c)]};
    }
  }
  return summary;
}

}  // namespace auscult
