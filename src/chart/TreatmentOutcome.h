#pragma once

#include "chart/Verdict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace auscult {

// What a treatment's copy was found to be when it was tried: the copy,
// never written, diagnosed by the same doctors as the file.
struct TreatmentOutcome {
  bool tried = false;  // false: the time for trials ran out first
  Verdict verdict = Verdict::broken;
  // The audio bytes of the copy that are the file's, at the same place in
  // the audio (a shifted byte is not kept).
  uint64_t audioBytesKept = 0;
  uint64_t audioBytesInSource = 0;
  uint64_t audioBytesInCopy = 0;  // more than kept: bytes taken for audio that were not
  std::optional<uint64_t> frames;  // in the copy, where the format gives a frame size
  // The treatments applied, this one first, to reach the verdict: more than
  // one when the copy needs further steps.
  uint32_t steps = 1;
  // The names of the treatments the copy of this one alone still needs.
  std::vector<std::string> stillNeeds;

  bool keepsAllAudio() const { return audioBytesKept >= audioBytesInSource; }
  // The copy's audio is the file's, every byte of it and nothing more.
  bool keepsExactlyTheAudio() const { return keepsAllAudio() && audioBytesInCopy == audioBytesKept; }
};

}  // namespace auscult
