#include "clinic/TreatmentTrials.h"

#include "platform/QORLocalizedString.h"
#include "repair/TreatmentCopyPlan.h"

#include <algorithm>
#include <cstring>

namespace auscult {
namespace {

// Two plans are compared by reading only where they differ; a difference
// longer than this is taken to be one without reading it.
constexpr uint64_t kLongestCompared = 65536;

bool sameBytes(QORFileReader& first, QORFileReader& second, uint64_t position, uint64_t length)
{
  if (length > kLongestCompared)
    return false;
  std::vector<uint8_t> a;
  std::vector<uint8_t> b;
  return first.setPosition(position) && second.setPosition(position) && first.getData(a, length) &&
         second.getData(b, length) && a == b;
}

// Whether two plans over the same file make the same bytes.
bool sameCopy(QORFileReader& file, const CopyPlan& first, const CopyPlan& second)
{
  if (first.length() != second.length())
    return false;
  const std::unique_ptr<QORFileReader> a = QORFileReader::overPlan(file, first);
  const std::unique_ptr<QORFileReader> b = QORFileReader::overPlan(file, second);
  uint64_t position = 0;
  while (position < first.length()) {
    const size_t i = first.pieceAt(position);
    const size_t j = second.pieceAt(position);
    const CopyPlan::Piece& p = first.pieces()[i];
    const CopyPlan::Piece& q = second.pieces()[j];
    const uint64_t end = std::min(first.starts()[i] + p.length, second.starts()[j] + q.length);
    const bool sameSource = p.kind == CopyPlan::Piece::Kind::source && q.kind == CopyPlan::Piece::Kind::source &&
                            p.offset - first.starts()[i] == q.offset - second.starts()[j];
    if (!sameSource && !sameBytes(*a, *b, position, end - position))
      return false;
    position = end;
  }
  return true;
}

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<Treatment>>& treatments)
{
  std::vector<std::string> names;
  for (const auto& treatment : treatments)
    names.push_back(treatment->plainName());
  return names;
}

}  // namespace

void TreatmentTrials::run(Examination& examination)
{
  // The most audio the file holds, not only what a damaged header declares:
  // a copy that drops some of it never keeps exactly the audio.
  const std::optional<AudioByteRange> audio = AudioByteRange::heldBy(patient_, examination.facts);
  sourceAudioKnown_ = audio.has_value();
  sourceAudio_ = audio.value_or(AudioByteRange{});
  const Verdict before = examination.verdict();
  const std::vector<std::shared_ptr<Treatment>> proposed = examination.treatments;
  for (size_t index = 0; index < proposed.size() && timeLeft(); ++index) {
    std::unique_ptr<Trial> trial = tryTreatment(proposed[index], nullptr, index);
    if (!trial || isWorse(*trial, before, sourceAudio_.length)) {
      examination.withdraw(proposed[index].get());
      continue;
    }
    if (reachesAll(*trial))
      finished_.insert(index);
    trials_.push_back(std::move(trial));
  }
  searchFurtherSteps();
  for (const auto& trial : trials_) {
    if (trial->parent != nullptr)
      continue;
    if (holdsNothingOfWorth(*trial))
      examination.withdraw(trial->treatment.get());
    else
      recordOutcome(*trial);
  }
}

// A copy from which no further step reached a clean copy is never offered
// where it is broken itself (the file was too: a fatal defect no treatment
// mends), or where the file's audio could not be located and the copy holds
// none (a clean copy holds audio then, as isWorse made sure).
bool TreatmentTrials::holdsNothingOfWorth(const Trial& trial) const
{
  const bool empty = !sourceAudioKnown_ && trial.audioBytes == 0;
  const bool broken = trial.examination.verdict() == Verdict::broken;
  return (empty || broken) && bestDescendantOf(trial.first) == nullptr;
}

// Where the file's audio could not be located, it holds at least the most
// of it any copy kept: no outcome claims to keep more than the file holds.
uint64_t TreatmentTrials::audioBytesInSource() const
{
  if (sourceAudioKnown_)
    return sourceAudio_.length;
  uint64_t most = 0;
  for (const auto& trial : trials_)
    most = std::max(most, trial->audioBytesKept);
  return most;
}

std::unique_ptr<TreatmentTrials::Trial> TreatmentTrials::tryTreatment(const std::shared_ptr<Treatment>& treatment,
                                                                      const Trial* parent, size_t first)
{
  ++trialCount_;
  const CopyPlan before = parent ? parent->plan : CopyPlan::wholeSource(patient_.length());
  const std::unique_ptr<QORFileReader> source = QORFileReader::overPlan(patient_, before);
  std::optional<CopyPlan> step = TreatmentCopyPlan::of(*treatment, *source);
  if (!step)
    return nullptr;
  auto trial = std::make_unique<Trial>();
  trial->treatment = treatment;
  trial->plan = step->through(before);
  trial->parent = parent;
  trial->steps = parent ? parent->steps + 1 : 1;
  trial->first = first;
  const std::unique_ptr<QORFileReader> copy = QORFileReader::overPlan(patient_, trial->plan);
  trial->examination = Examination::of(*copy, doctors_);
  // Measured as the patient's audio is: the lenient reader also finds what
  // a later step can recover in a copy that still needs repair, and counts
  // whole frames only.
  const std::optional<AudioByteRange> audio = AudioByteRange::of(*copy, trial->examination.facts);
  trial->audioBytes = audio ? audio->length : 0;
  trial->audioBytesKept = audio ? audioBytesKept(trial->plan, *audio) : 0;
  return trial;
}

// A copy is worse than what it was made from when it loses all the audio,
// when it cannot be read where the file could be repaired, or when it is the
// same bytes. Where the file's audio could not be located, a copy that
// holds none and that no further step can mend holds nothing of worth.
bool TreatmentTrials::isWorse(const Trial& trial, Verdict before, uint64_t audioBefore) const
{
  if (audioBefore > 0 && trial.audioBytes == 0)
    return true;
  if (!sourceAudioKnown_ && trial.audioBytes == 0 && trial.examination.verdict() != Verdict::repairable)
    return true;
  if (trial.examination.verdict() == Verdict::broken && before != Verdict::broken)
    return true;
  const CopyPlan unchanged = trial.parent ? trial.parent->plan : CopyPlan::wholeSource(patient_.length());
  return sameCopy(patient_, trial.plan, unchanged);
}

// The copy's audio bytes that are the patient's audio bytes at the same
// place from the audio's start.
uint64_t TreatmentTrials::audioBytesKept(const CopyPlan& plan, const AudioByteRange& audio) const
{
  // Where the patient's audio could not be found (its walk stopped before
  // it), the copy's audio is the patient's wherever it is the patient's bytes.
  const bool anywhere = !sourceAudioKnown_;
  const uint64_t copyStart = audio.offset;
  const uint64_t copyEnd = copyStart + (anywhere ? audio.length : std::min(audio.length, sourceAudio_.length));
  uint64_t kept = 0;
  for (size_t index = plan.pieceAt(copyStart); index < plan.pieces().size(); ++index) {
    const uint64_t start = plan.starts()[index];
    if (start >= copyEnd)
      break;
    const CopyPlan::Piece& piece = plan.pieces()[index];
    if (piece.kind != CopyPlan::Piece::Kind::source ||
        (!anywhere && piece.offset + copyStart != start + sourceAudio_.offset))
      continue;
    kept += std::min(start + piece.length, copyEnd) - std::max(start, copyStart);
  }
  return kept;
}

// Breadth first, so that shorter plans are found first. The copies of a
// treatment of the patient are followed until one of them is clean with
// exactly the audio: then no plan that starts with it can do better, and
// the others still get their prognosis.
void TreatmentTrials::searchFurtherSteps()
{
  for (size_t index = 0; index < trials_.size(); ++index) {
    const Trial& trial = *trials_[index];
    if (trial.steps >= limits_.steps || trial.examination.verdict() != Verdict::repairable)
      continue;
    for (const auto& next : trial.examination.treatments) {
      if (!timeLeft())
        return;
      if (finished_.contains(trial.first))
        break;
      std::unique_ptr<Trial> further = tryTreatment(next, &trial, trial.first);
      if (!further || isWorse(*further, Verdict::repairable, trial.audioBytes))
        continue;
      if (reachesAll(*further))
        finished_.insert(trial.first);
      trials_.push_back(std::move(further));
    }
  }
}

// The best clean copy among those that start with patient treatment FIRST.
const TreatmentTrials::Trial* TreatmentTrials::bestDescendantOf(size_t first) const
{
  const Trial* best = nullptr;
  for (const auto& trial : trials_) {
    if (trial->first == first && trial->examination.verdict() == Verdict::done &&
        (best == nullptr || isBetter(*trial, *best)))
      best = trial.get();
  }
  return best;
}

// More of the file's audio, then fewer bytes taken for audio that were not,
// then fewer steps; on a tie the one tried first stays.
bool TreatmentTrials::isBetter(const Trial& trial, const Trial& than)
{
  const uint64_t added = trial.audioBytes - std::min(trial.audioBytes, trial.audioBytesKept);
  const uint64_t addedThan = than.audioBytes - std::min(than.audioBytes, than.audioBytesKept);
  if (trial.audioBytesKept != than.audioBytesKept)
    return trial.audioBytesKept > than.audioBytesKept;
  if (added != addedThan)
    return added < addedThan;
  return trial.steps < than.steps;
}

void TreatmentTrials::recordOutcome(const Trial& trial) const
{
  TreatmentOutcome outcome;
  outcome.tried = true;
  outcome.verdict = trial.examination.verdict();
  outcome.audioBytesKept = trial.audioBytesKept;
  outcome.audioBytesInSource = audioBytesInSource();
  outcome.audioBytesInCopy = trial.audioBytes;
  if (outcome.verdict == Verdict::done)
    outcome.frames = trial.examination.facts.frames;
  outcome.stillNeeds = namesOf(trial.examination.treatments);
  const Trial* clean = bestDescendantOf(trial.first);
  outcome.steps = clean ? clean->steps : 0;
  const bool done = outcome.verdict == Verdict::done;
  // Where the patient's audio is unknown, a copy without audio proves nothing.
  if (done && outcome.keepsExactlyTheAudio() && (sourceAudioKnown_ || trial.audioBytes > 0))
    trial.treatment->setPrognosis(TreatmentPrognosisGood);
  else if (done || clean != nullptr)
    trial.treatment->setPrognosis(TreatmentPrognosisFair);
  else
    trial.treatment->setPrognosis(TreatmentPrognosisPoor);
  trial.treatment->setOutcome(std::move(outcome));
}

std::shared_ptr<Treatment> TreatmentTrials::bestPlan() const
{
  const Trial* best = nullptr;
  for (const auto& trial : trials_)
    if (trial->examination.verdict() == Verdict::done && (best == nullptr || isBetter(*trial, *best)))
      best = trial.get();
  if (best == nullptr)
    return nullptr;
  std::vector<std::shared_ptr<const Treatment>> steps;
  for (const Trial* step = best; step != nullptr; step = step->parent)
    steps.insert(steps.begin(), step->treatment);
  std::string names;
  for (const auto& step : steps)
    names = names.empty() ? step->plainName() : QORLocalizedFormat("Treatment_plan_then", names, step->plainName());

  auto plan = std::make_shared<Treatment>();
  plan->setName(localized("Treatment_plan_name"));
  plan->setDescription(localizedFormat("Treatment_plan_description", names));
  plan->setCopyPlan(std::make_shared<const CopyPlan>(best->plan));
  plan->setSteps(std::move(steps));
  TreatmentOutcome outcome;
  outcome.tried = true;
  outcome.verdict = Verdict::done;
  outcome.audioBytesKept = best->audioBytesKept;
  outcome.audioBytesInSource = audioBytesInSource();
  outcome.audioBytesInCopy = best->audioBytes;
  outcome.frames = best->examination.facts.frames;
  outcome.steps = best->steps;
  const bool good = outcome.keepsExactlyTheAudio() && (sourceAudioKnown_ || best->audioBytes > 0);
  plan->setPrognosis(good ? TreatmentPrognosisGood : TreatmentPrognosisFair);
  plan->setOutcome(std::move(outcome));
  return plan;
}

}  // namespace auscult
