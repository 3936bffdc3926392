#pragma once

#include "clinic/AudioSampleDecoder.h"
#include "platform/QORFileReader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace auscult {

// A stretch of the audio that a lost run of storage blocks left as a run of
// one byte value: its bytes in the file and its time in the audio.
struct LostSectorRun {
  uint64_t offset = 0;  // the first byte of the run's first whole block
  uint64_t length = 0;  // whole blocks
  uint8_t fill = 0;     // 0x00 or 0xFF
  double seconds = 0;   // where it starts, from the start of the audio
  double duration = 0;
};

// Finds the runs of 0x00 or 0xFF that cover whole 512-byte blocks of the
// file inside sound: a card or disk that lost sectors leaves them so. Fed
// the audio once, in file order; judged at the end, when the recording's
// quiet level is known, by reading the few milliseconds around each run
// again. Memory stays bounded: the levels are kept as a histogram and at
// most kMostCandidates runs are held for judgement.
class LostSectorSearch {
public:
  static constexpr uint64_t kBlockSize = 512;  // a storage sector
  static constexpr size_t kMostCandidates = 100000;
  static constexpr size_t kMostRunsListed = 100;

  // The audio is AUDIOLENGTH bytes from AUDIOOFFSET of the file, at RATE frames a second.
  LostSectorSearch(const AudioSampleDecoder& decoder, double rate, uint64_t audioOffset, uint64_t audioLength);

  // The next BYTES of the audio, which start at file offset POSITION; every
  // piece but the last ends on a multiple of kBlockSize in the file.
  void feed(uint64_t position, std::span<const uint8_t> bytes);

  // The runs that lie inside sound, judged with FILE: the first
  // kMostRunsListed, and how many there are in all.
  struct Result {
    std::vector<LostSectorRun> runs;
    uint64_t count = 0;
  };
  Result judge(QORFileReader& file) const;

  // The recording's quiet level: the 10th-percentile RMS of its 10 ms blocks.
  double quietLevel() const;

  // Samples that are NaN or infinite (float audio), and the first one's frame.
  uint64_t nonFiniteSamples() const { return nonFinite_; }
  std::optional<uint64_t> firstNonFiniteFrame() const { return firstNonFinite_; }

private:
  struct Candidate {
    uint64_t start = 0;  // whole blocks of FILL from START up to END
    uint64_t end = 0;
    uint8_t fill = 0;
  };
  // The RMS and the peak of one window of frames, and its adjacent frame's peak.
  struct Window {
    double rms = 0;
    double edgePeak = 0;
  };

  void scanBlocks(uint64_t position, std::span<const uint8_t> bytes);
  void closeCandidate();
  void measureFrames(std::span<const uint8_t> bytes);
  void addSample(double value);
  std::optional<LostSectorRun> judged(const Candidate& candidate, QORFileReader& file, double threshold) const;
  std::optional<Window> windowAt(QORFileReader& file, uint64_t begin, bool edgeAtEnd) const;
  uint64_t frameFloor(uint64_t position) const;
  uint64_t frameCeil(uint64_t position) const;

  AudioSampleDecoder decoder_;
  double rate_;
  uint64_t audioOffset_;
  uint64_t audioEnd_;
  uint64_t windowFrames_;  // 10 ms

  std::optional<Candidate> open_;
  std::vector<Candidate> candidates_;

  // Levels: the current 10 ms block, then a histogram of block levels in
  // half-decibel steps from -200 dBFS, with one bin for digital silence.
  std::vector<uint8_t> partialFrame_;
  double blockSquares_ = 0;
  uint64_t blockSamples_ = 0;
  uint64_t blockFramesDone_ = 0;
  uint64_t frame_ = 0;
  static constexpr int kLevelBins = 481;  // -200 .. +40 dB
  std::array<uint64_t, kLevelBins + 1> levels_{};
  uint64_t blocks_ = 0;
  void closeBlock();

  uint64_t nonFinite_ = 0;
  std::optional<uint64_t> firstNonFinite_;
};

}  // namespace auscult
