#include "salvage/RawAudioGuess.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace auscult {
namespace {

// Floats no recorder writes: beyond this, or so small and not zero that
// they are integer bits read as a float.
constexpr double kLargestFloat = 1.0e3;
constexpr double kSmallestFloat = 1.0e-30;
// A share of such floats that rules the float reading out.
constexpr double kMostTinyFloats = 0.02;
// A reading of more channels is a little less likely than one of fewer
// that looks as smooth.
constexpr double kChannelPrior = 0.005;
// Where the bytes read alike from two offsets (8-bit sound stored in wider
// samples reads the same little-endian from the first byte as big-endian
// from the last), the nearer offset is a little likelier.
constexpr double kOffsetPrior = 0.005;
// A channel that never changes is less likely than a wider encoding.
constexpr double kConstantChannelFactor = 0.97;
// The low half of a wide integer sample reads this smoothly only when it is
// a sample of its own (two narrow channels read as one wide one).
constexpr double kSmoothLowHalf = 1.5;

// The samples of one block, decoded from OFFSET on; false when the block
// holds floats no recorder writes.
bool decodeBlock(const std::vector<uint8_t>& block, RawEncoding encoding, uint64_t offset, std::vector<double>& samples,
                 size_t& tinyFloats)
{
  const uint32_t width = bytesPerSample(encoding);
  samples.clear();
  if (block.size() < offset + width)
    return true;
  const size_t count = (block.size() - offset) / width;
  samples.reserve(count);
  const bool isFloat = traitsOf(encoding).kind == SampleKind::floatingPoint;
  for (size_t i = 0; i < count; ++i) {
    const double value = decodeRawSample(encoding, block.data() + offset + i * width);
    if (isFloat) {
      const double magnitude = std::fabs(value);
      if (!std::isfinite(value) || magnitude > kLargestFloat)
        return false;
      if (magnitude != 0.0 && magnitude < kSmallestFloat)
        ++tinyFloats;
    }
    samples.push_back(value);
  }
  return true;
}

// The low half of each sample of a 16- or 32-bit integer encoding, as a
// signed number of half the width.
double lowHalf(RawEncoding encoding, const uint8_t* bytes)
{
  const RawEncodingTraits& traits = traitsOf(encoding);
  const uint32_t half = traits.bytesPerSample / 2;
  const uint8_t* low = traits.byteOrder == ByteOrder::little ? bytes : bytes + half;
  uint64_t value = 0;
  for (uint32_t i = 0; i < half; ++i) {
    const uint32_t index = traits.byteOrder == ByteOrder::big ? i : half - 1 - i;
    value = (value << 8) | low[index];
  }
  const uint32_t shift = 64 - half * 8;
  return static_cast<double>(static_cast<int64_t>(value << shift) >> shift);
}

// Sums over the samples of one reading, channel by channel.
struct ChannelSums {
  std::array<double, 2 * RawAudioGuess::kMostChannels> phaseDifference{};  // by position in two frames
  std::array<uint64_t, 2 * RawAudioGuess::kMostChannels> phaseCount{};
  std::array<double, RawAudioGuess::kMostChannels> difference{};  // squared, frame to frame
  std::array<double, RawAudioGuess::kMostChannels> curvature{};   // the squared second difference
  std::array<double, RawAudioGuess::kMostChannels> sum{};
  std::array<double, RawAudioGuess::kMostChannels> squares{};
  std::array<uint64_t, RawAudioGuess::kMostChannels> count{};
  std::array<uint64_t, RawAudioGuess::kMostChannels> differences{};
  // The channel's first sample, which the sums are taken from so that
  // large constant parts do not swamp the variance; its least and greatest.
  std::array<std::optional<double>, RawAudioGuess::kMostChannels> origin{};
  std::array<double, RawAudioGuess::kMostChannels> least{};
  std::array<double, RawAudioGuess::kMostChannels> greatest{};

  void add(const std::vector<double>& samples, uint32_t channels)
  {
    for (size_t n = 0; n < samples.size(); ++n) {
      const size_t channel = n % channels;
      if (!origin[channel]) {
        origin[channel] = samples[n];
        least[channel] = greatest[channel] = samples[n];
      }
      least[channel] = std::min(least[channel], samples[n]);
      greatest[channel] = std::max(greatest[channel], samples[n]);
      const double x = samples[n] - *origin[channel];
      sum[channel] += x;
      squares[channel] += x * x;
      ++count[channel];
      if (n < channels)
        continue;
      const double d = samples[n] - samples[n - channels];
      difference[channel] += d * d;
      ++differences[channel];
      if (n >= 2 * channels) {
        const double c = d - (samples[n - channels] - samples[n - 2 * channels]);
        curvature[channel] += c * c;
      }
      const size_t phase = n % (2 * channels);
      phaseDifference[phase] += d * d;
      ++phaseCount[phase];
    }
  }

  double variance(size_t channel) const
  {
    if (count[channel] == 0)
      return 0.0;
    const double mean = sum[channel] / count[channel];
    return std::max(0.0, squares[channel] / count[channel] - mean * mean);
  }

  // How much each channel jumps from frame to frame, against its variance,
  // averaged over the channels that change: the first difference (2 for
  // noise, near 0 for smooth sound) and the second (6 for noise), which
  // shows fine noise, such as bytes of one sample read with another's,
  // that a loud smooth signal hides from the first. Every channel counts
  // alike, so a loud channel cannot hide a noisy one. Nothing when every
  // channel is constant.
  struct Roughness {
    double first = 0.0;
    double second = 0.0;
  };
  std::optional<Roughness> roughness(uint32_t channels, uint32_t& constantChannels) const
  {
    Roughness total;
    uint32_t changing = 0;
    constantChannels = 0;
    for (uint32_t channel = 0; channel < channels; ++channel) {
      const double v = variance(channel);
      if (least[channel] == greatest[channel] || v <= 0.0 || differences[channel] < 2) {
        ++constantChannels;
        continue;
      }
      total.first += std::min(2.0, difference[channel] / differences[channel] / v);
      total.second += std::min(6.0, curvature[channel] / (differences[channel] - 1) / v);
      ++changing;
    }
    if (changing == 0)
      return std::nullopt;
    return Roughness{total.first / changing, total.second / changing};
  }

  // How differently the same channel changes in the first and the second of
  // two frames: none for a true reading; much where the frame is really
  // twice as wide (two channels read as one alternate).
  double phasePenalty(uint32_t channels) const
  {
    double penalty = 0.0;
    for (uint32_t p = 0; p < channels; ++p) {
      if (phaseCount[p] == 0 || phaseCount[p + channels] == 0)
        continue;
      const double first = phaseDifference[p] / phaseCount[p];
      const double second = phaseDifference[p + channels] / phaseCount[p + channels];
      const double floor = 1.0e-12 + 1.0e-6 * std::max(first, second);
      penalty += std::fabs(std::log((first + floor) / (second + floor)));
    }
    return penalty / channels;
  }
};

double scoreOfSums(const ChannelSums& sums, uint32_t channels, std::optional<double> lowHalfRoughness)
{
  uint32_t constantChannels = 0;
  const auto roughness = sums.roughness(channels, constantChannels);
  if (!roughness)
    return 0.0;
  double score = (1.0 - std::sqrt(roughness->first / 2.0)) * (1.0 - std::sqrt(roughness->second / 6.0));
  score *= std::exp(-sums.phasePenalty(channels));
  score *= std::pow(kConstantChannelFactor, constantChannels);
  score *= 1.0 - kChannelPrior * (channels - 1);
  if (lowHalfRoughness && *lowHalfRoughness < kSmoothLowHalf)
    score *= *lowHalfRoughness / kSmoothLowHalf;
  return std::clamp(score, 0.0, 1.0);
}

bool splitsInHalves(RawEncoding encoding)
{
  const RawEncodingTraits& traits = traitsOf(encoding);
  return traits.kind == SampleKind::signedInteger && (traits.bytesPerSample == 2 || traits.bytesPerSample == 4);
}

// Sums of one encoding read from OFFSET (less than a sample) for every
// channel count; false when the encoding is impossible for these bytes.
struct EncodingSums {
  std::array<ChannelSums, RawAudioGuess::kMostChannels> byChannels;
  std::array<ChannelSums, RawAudioGuess::kMostChannels> lowHalves;
  bool splits = false;

  bool add(const RawAudioSample& sample, RawEncoding encoding, uint64_t offset, uint32_t firstChannels,
           uint32_t lastChannels)
  {
    splits = splitsInHalves(encoding);
    std::vector<double> samples;
    std::vector<double> halves;
    size_t tiny = 0;
    size_t total = 0;
    const uint32_t width = bytesPerSample(encoding);
    for (const std::vector<uint8_t>& block : sample.blocks()) {
      if (!decodeBlock(block, encoding, offset, samples, tiny))
        return false;
      total += samples.size();
      for (uint32_t channels = firstChannels; channels <= lastChannels; ++channels)
        byChannels[channels - 1].add(samples, channels);
      if (!splits)
        continue;
      halves.resize(samples.size());
      for (size_t i = 0; i < samples.size(); ++i)
        halves[i] = lowHalf(encoding, block.data() + offset + i * width);
      for (uint32_t channels = firstChannels; channels <= lastChannels; ++channels)
        lowHalves[channels - 1].add(halves, channels);
    }
    return total > 0 && static_cast<double>(tiny) <= kMostTinyFloats * static_cast<double>(total);
  }

  double score(uint32_t channels) const
  {
    std::optional<double> low;
    uint32_t constant = 0;
    if (splits)
      if (const auto halves = lowHalves[channels - 1].roughness(channels, constant))
        low = halves->first;
    return scoreOfSums(byChannels[channels - 1], channels, low);
  }
};

}  // namespace

RawAudioSample RawAudioSample::of(QORFileReader& file, uint64_t begin, uint64_t end)
{
  RawAudioSample sample;
  end = std::min(end, file.length());
  // Blocks start on multiples of every frame size, counted from the file's start.
  const uint64_t first = (begin + kFrameMultiple - 1) / kFrameMultiple * kFrameMultiple;
  if (begin >= end)
    return sample;
  if (first + kBlockSize > end) {
    // Too short to spread: one block from BEGIN.
    std::vector<uint8_t> block;
    if (file.setPosition(begin) && file.getData(block, std::min(kBlockSize, end - begin))) {
      sample.blocks_.push_back(std::move(block));
      sample.base_ = begin % kFrameMultiple;
    }
    return sample;
  }
  const uint64_t span = end - first;
  const uint64_t slots = span / kFrameMultiple;
  const size_t blocks = static_cast<size_t>(std::min<uint64_t>(kBlocks, std::max<uint64_t>(1, slots)));
  uint64_t last = UINT64_MAX;
  for (size_t i = 0; i < blocks; ++i) {
    const uint64_t slot = slots == 0 ? 0 : slots * i / blocks;
    const uint64_t position = first + slot * kFrameMultiple;
    if (position == last)
      continue;
    last = position;
    std::vector<uint8_t> block;
    const uint64_t length = std::min(kBlockSize, end - position);
    if (!file.setPosition(position) || !file.getData(block, length))
      continue;
    sample.blocks_.push_back(std::move(block));
  }
  return sample;
}

RawAudioSample RawAudioSample::ofBytes(std::vector<uint8_t> bytes)
{
  RawAudioSample sample;
  if (!bytes.empty())
    sample.blocks_.push_back(std::move(bytes));
  return sample;
}

std::vector<RawReading> RawAudioGuess::of(const RawAudioSample& sample)
{
  std::vector<RawReading> readings;
  uint64_t bytes = 0;
  for (const std::vector<uint8_t>& block : sample.blocks())
    bytes += block.size();
  if (bytes < kFewestBytes)
    return readings;
  for (const RawEncodingTraits& traits : kRawEncodings) {
    for (uint64_t offset = 0; offset < traits.bytesPerSample; ++offset) {
      EncodingSums sums;
      if (!sums.add(sample, traits.encoding, offset, 1, kMostChannels))
        continue;
      // The offset counted from the file's first byte.
      const uint64_t inFile = (sample.base() + offset) % traits.bytesPerSample;
      for (uint32_t channels = 1; channels <= kMostChannels; ++channels) {
        const double score = sums.score(channels) * (1.0 - kOffsetPrior * static_cast<double>(inFile));
        if (score > 0.0)
          readings.push_back(RawReading{traits.encoding, channels, inFile, score});
      }
    }
  }
  // Sorted by score; equal scores keep the list's order (fewer channels,
  // the earlier encoding), so the ranking is the same every time.
  std::stable_sort(readings.begin(), readings.end(),
                   [](const RawReading& a, const RawReading& b) { return a.confidence > b.confidence; });
  if (readings.size() > kReadingsListed)
    readings.resize(kReadingsListed);
  return readings;
}

double RawAudioGuess::scoreOf(const RawAudioSample& sample, const RawReading& reading)
{
  if (reading.channels < 1 || reading.channels > kMostChannels)
    return 0.0;
  EncodingSums sums;
  // Channels change places with the offset's whole samples; only the part
  // within a sample changes what the bytes read as.
  const uint64_t width = bytesPerSample(reading.encoding);
  const uint64_t inBlock = (reading.offset % width + width - sample.base() % width) % width;
  if (!sums.add(sample, reading.encoding, inBlock, reading.channels, reading.channels))
    return 0.0;
  return sums.score(reading.channels);
}

}  // namespace auscult
