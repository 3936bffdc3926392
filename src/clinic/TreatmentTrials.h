#pragma once

#include "clinic/Examination.h"
#include "platform/CopyPlan.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace auscult {

// How far the trials of one diagnosis go: enough trials for a plan of four
// steps where each copy offers one treatment fewer than the last (a rename
// for each of four duplicate chunks: 4 + 4·3 + 4·3·2 + 4), all within the
// time the clinic gives.
struct TrialLimits {
  int trials = 48;
  uint32_t steps = 4;
};

// Tries each treatment of a diagnosis before it is offered: the copy it
// would write is laid out as a plan over the file, read as a file without
// being written, and diagnosed by the same doctors. The outcome replaces the
// fixed prognosis; a treatment whose copy would be worse than the file is
// withdrawn. Where a copy still needs repair, its own treatments are tried
// in turn, which finds the best repair plan of up to four steps.
class TreatmentTrials {
public:
  using Clock = std::chrono::steady_clock;
  using Limits = TrialLimits;
  static constexpr int kMostTrials = TrialLimits{}.trials;
  static constexpr uint32_t kMostSteps = TrialLimits{}.steps;

  TreatmentTrials(QORFileReader& patient, std::span<const DoctorClass> doctors, Clock::time_point deadline,
                  Limits limits = {})
      : patient_(patient), doctors_(doctors), deadline_(deadline), limits_(limits)
  {
  }

  // Tries the treatments of EXAMINATION, the patient's own, and withdraws
  // those that would do harm. Treatments left when the time is spent keep
  // their prognosis and are marked as not tried.
  void run(Examination& examination);

  // The plan whose copy reads clean and keeps the most audio, as one
  // treatment that writes it in one pass; null when no plan reaches a clean copy.
  std::shared_ptr<Treatment> bestPlan() const;
  // Trials run, the patient's treatments and the further steps together.
  int trialCount() const { return trialCount_; }

private:
  struct Trial {
    std::shared_ptr<Treatment> treatment;
    CopyPlan plan;  // over the patient's bytes
    Examination examination;
    uint64_t audioBytesKept = 0;
    uint64_t audioBytes = 0;  // of the copy
    const Trial* parent = nullptr;
    uint32_t steps = 1;
    size_t first = 0;  // the index of the patient's treatment the plan starts with
  };

  std::unique_ptr<Trial> tryTreatment(const std::shared_ptr<Treatment>& treatment, const Trial* parent,
                                      size_t first);
  bool isWorse(const Trial& trial, Verdict before, uint64_t audioBefore) const;
  bool equalsPatient(const CopyPlan& plan) const;
  uint64_t audioBytesKept(const CopyPlan& plan, const AudioByteRange& audio) const;
  uint64_t audioBytesInSource() const;
  bool holdsNothingOfWorth(const Trial& trial) const;
  void searchFurtherSteps();
  bool timeLeft() const { return trialCount_ < limits_.trials && Clock::now() < deadline_; }
  // Clean, with every audio byte of the patient and nothing more: no plan can do better.
  bool reachesAll(const Trial& trial) const
  {
    return trial.examination.verdict() == Verdict::done && trial.audioBytesKept >= sourceAudio_.length &&
           trial.audioBytes == trial.audioBytesKept && (sourceAudioKnown_ || trial.audioBytes > 0);
  }
  const Trial* bestDescendantOf(size_t first) const;
  static bool isBetter(const Trial& trial, const Trial& than);
  void recordOutcome(const Trial& trial) const;

  QORFileReader& patient_;
  std::span<const DoctorClass> doctors_;
  Clock::time_point deadline_;
  Limits limits_;
  AudioByteRange sourceAudio_;
  bool sourceAudioKnown_ = false;
  int trialCount_ = 0;
  // The patient's treatments (by index) whose plans reached a clean copy
  // with exactly the audio: no plan starting with them can do better.
  std::set<size_t> finished_;
  std::deque<std::unique_ptr<Trial>> trials_;  // in the order they were run
};

}  // namespace auscult
