#pragma once

#include "chart/DataTreatment.h"
#include "chart/ErrorChartEntry.h"
#include "containers/ChunkSizeRange.h"
#include "containers/ChunkWalk.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace auscult {

class ChunkDoctor;

// The length diagnosis every chunk reader asks first: whether a chunk's length
// fits the file, the pad rule and the sizes its kind allows, and when it does
// not, the finding with the treatments that mend it (the length set to what
// the file holds, the pad byte zeroed, a rebuild, the length stretched to the
// next chunk or over stray bytes, the stray bytes cut). A ChunkDoctor holds
// one; the format's hooks (the chunk layout, the length field and container
// size patches) are the doctor's.
class ChunkLengthDiagnosis {
public:
  explicit ChunkLengthDiagnosis(ChunkDoctor& doctor) : doctor_(doctor) {}

  // Nothing when LENGTH fits; otherwise the finding with its treatments, to
  // be returned in place of the chunk's entry. A pad byte found missing makes
  // no finding here: its finding follows the chunk's row. Expects the patient
  // at the chunk's first data byte and leaves it there.
  std::shared_ptr<ErrorChartEntry> findingFor(std::string_view name, uint64_t length, ChunkSizeRange range);

  // Whether the last chunk was found to lack its pad byte at the end of the file.
  bool lastPadFoundMissing() const { return lastPadFoundMissing_; }
  // Whether a finding said the chunk structure is broken from a chunk on.
  bool lostTrackOfChunks() const { return lostTrackOfChunks_; }
  // Tells WALK to go on right after the data of the chunk just read when its
  // pad byte was found missing in mid-file.
  void resumeWalkPastMissingPad(ChunkWalk& walk);

private:
  enum class Outcome {
    fits,
    pastEnd,
    badPad,
    brokenChunk,
    tooSmall,
    tooLarge,
    lastPadMissing,     // an odd chunk ends the file without its pad byte
    padMissingMidFile,  // the next chunk's ID stands where the pad byte belongs
  };
  Outcome outcomeOf(uint64_t position, uint64_t length, ChunkSizeRange range);
  Outcome padOutcome(uint64_t position, uint64_t length);

  std::shared_ptr<ErrorChartEntry> lastPadMissingFinding(uint64_t fileLength);
  std::shared_ptr<ErrorChartEntry> padMissingFinding(std::string_view name);
  std::shared_ptr<Treatment> cutBeforeChunkTreatment(uint64_t chunkPosition) const;
  std::shared_ptr<Treatment> extendOverStrayBytesTreatment(uint64_t position, uint64_t length, ChunkSizeRange range);
  std::shared_ptr<Treatment> reachNextChunkTreatment(uint64_t position, uint64_t length, ChunkSizeRange range);

  ChunkDoctor& doctor_;
  std::optional<uint64_t> resumeWalkAt_;
  bool lastPadFoundMissing_ = false;
  bool lostTrackOfChunks_ = false;
};

}  // namespace auscult
