/*
 * Finds blocks overwritten with one byte value inside sound, in two stages. While the audio is
 * fed, each piece goes to a block scan, which gathers runs of filled blocks as candidates, and to
 * a level meter, which sorts 10 ms levels into a histogram. Judgement then takes a threshold from
 * the histogram and reads the file again around each candidate. Pieces must follow one another
 * without gaps, because an open run, a split frame and a part-filled level block carry over from
 * one piece to the next.
 */
#include "clinic/LostSectorSearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace auscult {
namespace {

// Sound starts above this level, whatever the recording's quiet level.
constexpr double kSilenceCeiling = 0.001;  // -60 dBFS
// The sound around a run must stand this far above the quiet level.
constexpr double kAboveQuietLevel = 8.0;
// An edge is abrupt where the frame next to the run still peaks at this
// fraction of its window's RMS; a fade reaches the run near zero.
constexpr double kAbruptEdge = 0.1;
constexpr double kWindowSeconds = 0.010;

// Both constants must agree with kLevelBins: -200 to +40 dB in half-decibel steps takes 240 * 2 +
// 1 = 481 bins.
constexpr double kLowestLevelDB = -200.0;
constexpr double kBinsPerDB = 2.0;

// Whether the block of kBlockSize bytes at BLOCK holds FILL in every byte.
bool isFilledWith(const uint8_t* block, uint8_t fill)
{
  if (block[0] != fill || block[LostSectorSearch::kBlockSize - 1] != fill)
    return false;
  // Only 0x00 and 0xFF may be asked for, since any other fill would be compared with all ones.
  const uint64_t pattern = fill == 0 ? 0 : ~uint64_t{0};
  for (uint64_t i = 0; i < LostSectorSearch::kBlockSize; i += sizeof(uint64_t)) {
    uint64_t word = 0;
    // Copied rather than cast, because the block may start at an address not aligned for a 64-bit
    // read.
    std::memcpy(&word, block + i, sizeof word);
    if (word != pattern)
      return false;
  }
  return true;
}

}  // namespace

// A rate of 44100 gives windows of 441 frames. The minimum of one matters: with zero,
// measureFrames would take no frames per turn and never end.
LostSectorSearch::LostSectorSearch(const AudioSampleDecoder& decoder, double rate, uint64_t audioOffset,
                                   uint64_t audioLength)
    : decoder_(decoder),
      rate_(rate),
      audioOffset_(audioOffset),
      audioEnd_(audioOffset + audioLength),
      windowFrames_(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(rate * kWindowSeconds))))
{
}

void LostSectorSearch::feed(uint64_t position, std::span<const uint8_t> bytes)
{
  scanBlocks(position, bytes);
  measureFrames(bytes);
}

void LostSectorSearch::scanBlocks(uint64_t position, std::span<const uint8_t> bytes)
{
  const uint64_t end = position + bytes.size();
  // Rounds up to a block edge counted from the start of the file, not of the audio: position 1000
  // gives 1024.
  uint64_t block = (position + kBlockSize - 1) / kBlockSize * kBlockSize;
  if (block != position)
    closeCandidate();  // a part block: no whole block of fill runs through it
  // A short piece can leave the block beyond the end (1000 plus 10 bytes ends at 1010, before
  // 1024); the subtraction then wraps to a huge number and the second test stops the loop.
  for (; end - block >= kBlockSize && block < end; block += kBlockSize) {
    const uint8_t* bytesOfBlock = bytes.data() + (block - position);
    const uint8_t fill = bytesOfBlock[0];
    if ((fill != 0x00 && fill != 0xFF) || !isFilledWith(bytesOfBlock, fill)) {
      closeCandidate();
      continue;
    }
    // An open run survives from one piece to the next and grows only by a touching block of the
    // same fill; a change from 0x00 to 0xFF starts a new candidate.
    if (open_ && open_->fill == fill && open_->end == block) {
      open_->end += kBlockSize;
      continue;
    }
    closeCandidate();
    open_ = Candidate{block, block + kBlockSize, fill};
  }
  if (block < end)
    closeCandidate();  // the audio ends inside a block
}

// Does nothing when no run is open. Once the list is full, further runs are dropped.
void LostSectorSearch::closeCandidate()
{
  if (open_ && candidates_.size() < kMostCandidates)
    candidates_.push_back(*open_);
  open_.reset();
}

void LostSectorSearch::measureFrames(std::span<const uint8_t> bytes)
{
  const uint32_t frameBytes = decoder_.frameBytes();
  const uint32_t sampleBytes = decoder_.bytesPerSample();
  size_t at = 0;
  // Completes a frame split between pieces: with 6-byte frames, a 512-byte piece leaves 2 bytes
  // over and the next one supplies 4.
  if (!partialFrame_.empty()) {
    const size_t wanted = std::min<size_t>(frameBytes - partialFrame_.size(), bytes.size());
    partialFrame_.insert(partialFrame_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(wanted));
    at = wanted;
    if (partialFrame_.size() < frameBytes)
      return;
    for (uint32_t i = 0; i < frameBytes; i += sampleBytes)
      addSample(decoder_.sample(partialFrame_.data() + i));
    partialFrame_.clear();
    // Counted after its samples, because addSample notes the current frame number for a non-finite
    // value.
    ++frame_;
    if (++blockFramesDone_ == windowFrames_)
      closeBlock();
  }
  // Whole frames, as many at a time as the current 10 ms block takes.
  while (bytes.size() - at >= frameBytes) {
    // Stopping at the block's end lets the equality test below catch each full block.
    const uint64_t frames = std::min<uint64_t>((bytes.size() - at) / frameBytes, windowFrames_ - blockFramesDone_);
    const AudioSampleDecoder::Squares squares = decoder_.squares(bytes.data() + at, frames * decoder_.channels());
    blockSquares_ += squares.sum;
    blockSamples_ += squares.finite;
    const uint64_t nonFinite = frames * decoder_.channels() - squares.finite;
    // Must run before both counters move on. The sample index is turned into a frame: in stereo,
    // sample 7 lies 3 frames into this stretch.
    if (nonFinite > 0 && nonFinite_ == 0)
      firstNonFinite_ = frame_ + *squares.firstNonFinite / decoder_.channels();
    nonFinite_ += nonFinite;
    at += frames * frameBytes;
    frame_ += frames;
    blockFramesDone_ += frames;
    if (blockFramesDone_ == windowFrames_)
      closeBlock();
  }
  partialFrame_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
}

void LostSectorSearch::addSample(double value)
{
  if (!std::isfinite(value)) {
    if (nonFinite_++ == 0)
      firstNonFinite_ = frame_;
    return;
  }
  blockSquares_ += value * value;
  ++blockSamples_;
}

// Runs only for full blocks, so a shorter remainder at the end of the audio never enters the
// histogram. A block with no finite sample counts as digital silence.
void LostSectorSearch::closeBlock()
{
  size_t bin = 0;  // digital silence
  if (blockSamples_ > 0 && blockSquares_ > 0) {
    const double level = 10.0 * std::log10(blockSquares_ / static_cast<double>(blockSamples_));
    // A level of -60 dB gives step 280 and so bin 281, as bin 0 is kept for silence. Clamping
    // comes before the cast, so that levels outside the range land in the end bins.
    const double step = std::floor((level - kLowestLevelDB) * kBinsPerDB);
    bin = 1 + static_cast<size_t>(std::clamp(step, 0.0, static_cast<double>(kLevelBins - 1)));
  }
  ++levels_[bin];
  ++blocks_;
  blockSquares_ = 0;
  blockSamples_ = 0;
  blockFramesDone_ = 0;
}

double LostSectorSearch::quietLevel() const
{
  // The 10th percentile, counted up from digital silence.
  const uint64_t wanted = (blocks_ + 9) / 10;
  // The rank is rounded up: 25 blocks ask for the 3rd quietest. The answer is its bin's lower
  // edge, so bin 281 gives back -60 dB, or 0.001.
  uint64_t counted = 0;
  for (size_t bin = 0; bin < levels_.size(); ++bin) {
    counted += levels_[bin];
    if (counted >= wanted && counted > 0)
      return bin == 0 ? 0.0 : std::pow(10.0, (kLowestLevelDB + static_cast<double>(bin - 1) / kBinsPerDB) / 20.0);
  }
  return 0.0;
}

// Frames are counted from the start of the audio, so POSITION must not lie before it. With audio
// at 44 and 6-byte frames, 1024 goes down to 1022 here and up to 1028 in frameCeil.
uint64_t LostSectorSearch::frameFloor(uint64_t position) const
{
  const uint64_t frameBytes = decoder_.frameBytes();
  return audioOffset_ + (position - audioOffset_) / frameBytes * frameBytes;
}

uint64_t LostSectorSearch::frameCeil(uint64_t position) const
{
  const uint64_t frameBytes = decoder_.frameBytes();
  return audioOffset_ + (position - audioOffset_ + frameBytes - 1) / frameBytes * frameBytes;
}

std::optional<LostSectorSearch::Window> LostSectorSearch::windowAt(QORFileReader& file, uint64_t begin,
                                                                   bool edgeAtEnd) const
{
  const uint64_t frameBytes = decoder_.frameBytes();
  const uint64_t length = windowFrames_ * frameBytes;
  std::vector<uint8_t> bytes;
  // Gives nothing unless the whole window lies inside the audio and can be read; the order of the
  // tests keeps the subtraction from wrapping.
  if (begin < audioOffset_ || begin > audioEnd_ || audioEnd_ - begin < length || !file.setPosition(begin) ||
      !file.getData(bytes, length))
    return std::nullopt;
  double squares = 0;
  uint64_t samples = 0;
  Window window;
  // The edge frame is the one next to the run: the last of a window before it, the first of a
  // window after it.
  const uint64_t edgeFrame = edgeAtEnd ? length - frameBytes : 0;
  for (uint64_t at = 0; at < length; at += decoder_.bytesPerSample()) {
    const double value = decoder_.sample(bytes.data() + at);
    if (!std::isfinite(value))
      continue;
    squares += value * value;
    ++samples;
    if (at >= edgeFrame && at < edgeFrame + frameBytes)
      window.edgePeak = std::max(window.edgePeak, std::fabs(value));
  }
  window.rms = samples > 0 ? std::sqrt(squares / static_cast<double>(samples)) : 0.0;
  return window;
}

std::optional<LostSectorRun> LostSectorSearch::judged(const Candidate& candidate, QORFileReader& file,
                                                      double threshold) const
{
  const uint64_t frameBytes = decoder_.frameBytes();
  // A lost sector's fill begins and ends at the block's edges; fill bytes a
  // frame or more beyond them belong to the audio's own silence.
  const auto fillBeside = [&](uint64_t from, uint64_t to, bool countFromEnd) -> std::optional<uint64_t> {
    std::vector<uint8_t> bytes;
    if (!file.setPosition(from) || !file.getData(bytes, to - from))
      return std::nullopt;
    uint64_t count = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[countFromEnd ? bytes.size() - 1 - i : i] != candidate.fill)
        break;
      ++count;
    }
    return count;
  };
  // Needs a whole frame of audio on each side, which also keeps the two reads below inside the
  // audio.
  if (candidate.start - audioOffset_ < frameBytes || audioEnd_ - candidate.end < frameBytes)
    return std::nullopt;
  const std::optional<uint64_t> before = fillBeside(candidate.start - frameBytes, candidate.start, true);
  const std::optional<uint64_t> after = fillBeside(candidate.end, candidate.end + frameBytes, false);
  if (!before || !after || *before >= frameBytes || *after >= frameBytes)
    return std::nullopt;

  // Moves both edges outward to whole frames, so that neither window takes in bytes of the run.
  const uint64_t soundEnds = frameFloor(candidate.start - *before);
  const uint64_t soundResumes = frameCeil(candidate.end + *after);
  const uint64_t windowBytes = windowFrames_ * frameBytes;
  if (soundEnds - audioOffset_ < windowBytes)
    return std::nullopt;
  const std::optional<Window> leading = windowAt(file, soundEnds - windowBytes, true);
  const std::optional<Window> trailing = windowAt(file, soundResumes, false);
  if (!leading || !trailing || leading->rms < threshold || trailing->rms < threshold)
    return std::nullopt;
  // One abrupt edge is enough; only a run that fades on both sides is dropped.
  if (leading->edgePeak < kAbruptEdge * leading->rms && trailing->edgePeak < kAbruptEdge * trailing->rms)
    return std::nullopt;

  LostSectorRun run;
  run.offset = candidate.start;
  run.length = candidate.end - candidate.start;
  run.fill = candidate.fill;
  const double bytesPerSecond = rate_ * static_cast<double>(frameBytes);
  run.seconds = static_cast<double>(candidate.start - audioOffset_) / bytesPerSecond;
  run.duration = static_cast<double>(run.length) / bytesPerSecond;
  return run;
}

LostSectorSearch::Result LostSectorSearch::judge(QORFileReader& file) const
{
  // Works on a copy, with the run still open at the end of the feed added, so judging leaves the
  // search's state unchanged.
  std::vector<Candidate> candidates = candidates_;
  if (open_ && candidates.size() < kMostCandidates)
    candidates.push_back(*open_);
  // A quiet level of 0.01 asks for 0.08 around a run; one of 0.0001 would ask for 0.0008, so the
  // fixed 0.001 applies.
  const double threshold = std::max(kSilenceCeiling, kAboveQuietLevel * quietLevel());
  Result result;
  for (const Candidate& candidate : candidates) {
    const std::optional<LostSectorRun> run = judged(candidate, file, threshold);
    if (!run)
      continue;
    if (result.runs.size() < kMostRunsListed)
      result.runs.push_back(*run);
    // Counts on after the list is full.
    ++result.count;
  }
  return result;
}

}  // namespace auscult
