// The trials of the treatments, on a small format of their own whose doctor
// proposes exactly the treatments a case needs: each reason a treatment is
// withdrawn, a treatment kept with its outcome, the choice of the repair
// plan, and the limits on steps and trials. Real trials: every copy is laid
// out as a plan over the file and diagnosed again.
#include "chart/ChartEntryLevel.h"
#include "chart/ErrorChartEntry.h"
#include "clinic/Examination.h"
#include "clinic/TreatmentTrials.h"
#include "doctors/Doctor.h"
#include "platform/QORFileReader.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace auscult::test {
namespace {

// A file of steps to a clean state:
//
//   offset  size  field
//        0     4  "STEP"
//        4     1  faults left: 0 is clean, kBeyondRepair a fault no treatment mends
//        5     1  the further treatments offered (StepFile::Offer bits)
//        6     1  how many alike treatments mend one fault (0 and 1: one)
//        7     1  1: the audio is located only once no fault is left
//        8     -  the audio
//
// While faults are left, one finding offers: "fix one" (byte 4 less one),
// then as the bits say "fix all" (byte 4 set to 0), "lose the audio" (the
// file cut after its header), "break it" (byte 4 set beyond repair) and
// "change nothing" (byte 4 written as it is).
class StepDoctor : public Doctor {
public:
  static constexpr uint8_t kBeyondRepair = 0xFF;
  enum Offer : uint8_t { fixAll = 1, loseAudio = 2, breakIt = 4, changeNothing = 8 };
  static constexpr uint64_t kAudioOffset = 8;
  static constexpr uint64_t kAudioLength = 64;

  static bool canDiagnosePatient(QORFileReader& patient)
  {
    uint32_t magic = 0;
    patient.setPositionToBeginning();
    patient.getIntValue(magic);
    return magic == 0x50455453;  // "STEP" read little-endian
  }
  static std::unique_ptr<Doctor> create() { return std::make_unique<StepDoctor>(); }
  static constexpr DoctorClass doctorClass() { return {"StepDoctor", &canDiagnosePatient, &create}; }
  static std::vector<uint8_t> file(uint8_t faults, uint8_t offers = 0, uint8_t alike = 1, bool audioHidden = false)
  {
    Bytes bytes;
    bytes.text("STEP").u8(faults).u8(offers).u8(alike).u8(audioHidden ? 1 : 0);
    for (uint64_t i = 0; i < kAudioLength; ++i)
      bytes.u8(0x5A);
    return bytes.data();
  }

  std::string name() const override { return "Step"; }
  bool diagnose() override
  {
    std::vector<uint8_t> header;
    QORFileReader& file = *patient();
    file.setPositionToBeginning();
    if (!file.getData(header, kAudioOffset))
      return false;
    const uint8_t faults = header[4];
    if (faults == 0 || header[7] != 1) {
      facts().audioOffset = kAudioOffset;
      facts().audioLength = file.length() - kAudioOffset;
    }
    if (faults == 0)
      return true;
    auto finding = ErrorChartEntry::entry();
    finding->setLevel(ChartEntryLevelError);
    if (faults != kBeyondRepair) {
      for (uint8_t i = 0; i < std::max<uint8_t>(header[6], 1); ++i)
        offer(*finding, "fix one", static_cast<uint8_t>(faults - 1));
      if (header[5] & fixAll)
        offer(*finding, "fix all", 0);
      if (header[5] & loseAudio)
        addTreatment(treatment("lose the audio", [](Treatment& t) { t.setFileLength(kAudioOffset); }), *finding);
      if (header[5] & breakIt)
        offer(*finding, "break it", kBeyondRepair);
      if (header[5] & changeNothing)
        offer(*finding, "change nothing", faults);
    }
    appendEntry(finding);
    return true;
  }

private:
  template <typename Change>
  static std::shared_ptr<Treatment> treatment(const char* name, Change change)
  {
    auto made = std::make_shared<Treatment>();
    made->setName(LocalizedText(name));
    made->setPrognosis(TreatmentPrognosisNone);
    change(*made);
    return made;
  }
  // A treatment that writes FAULTS over byte 4.
  void offer(ErrorChartEntry& finding, const char* name, uint8_t faults)
  {
    addTreatment(treatment(name, [faults](Treatment& t) { addPatch(t, 4, {faults}); }), finding);
  }
};

constexpr DoctorClass kStepDoctors[] = {StepDoctor::doctorClass()};

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<Treatment>>& treatments)
{
  std::vector<std::string> names;
  for (const auto& treatment : treatments)
    names.push_back(treatment->plainName());
  return names;
}

TEST(TreatmentTrials, WithdrawKeepPlanAndStopAtTheirLimits)
{
  using Names = std::vector<std::string>;
  using Prognoses = std::vector<uint32_t>;
  constexpr uint32_t good = TreatmentPrognosisGood;
  constexpr uint32_t fair = TreatmentPrognosisFair;
  constexpr uint32_t poor = TreatmentPrognosisPoor;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    Names kept;  // the treatments offered after the trials
    Prognoses prognoses;
    Names plan;  // the plan's steps; empty: no plan
    int trials;
    bool timeLeft = true;
  };
  const Case cases[] = {
      {"a kept treatment: its copy is clean with all the audio", StepDoctor::file(1), {"fix one"}, {good},
       {"fix one"}, 1},
      {"withdrawn: a copy without the audio", StepDoctor::file(1, StepDoctor::loseAudio), {"fix one"}, {good},
       {"fix one"}, 2},
      {"withdrawn: a copy beyond repair of a file that could be repaired", StepDoctor::file(1, StepDoctor::breakIt),
       {"fix one"}, {good}, {"fix one"}, 2},
      {"withdrawn: a copy of the same bytes", StepDoctor::file(1, StepDoctor::changeNothing), {"fix one"}, {good},
       {"fix one"}, 2},
      {"the plan takes the fewest steps to the same audio", StepDoctor::file(2, StepDoctor::fixAll),
       {"fix one", "fix all"}, {fair, good}, {"fix all"}, 3},
      {"a plan of three steps", StepDoctor::file(3), {"fix one"}, {fair}, {"fix one", "fix one", "fix one"}, 3},
      {"a fourth step is never tried", StepDoctor::file(4), {"fix one"}, {poor}, {}, 3},
      {"the trials stop at their most", StepDoctor::file(4, 0, 3), {"fix one", "fix one", "fix one"},
       {poor, poor, poor}, {}, TreatmentTrials::kMostTrials},
      {"no time left: nothing is tried, nothing withdrawn", StepDoctor::file(1, StepDoctor::loseAudio),
       {"fix one", "lose the audio"}, {TreatmentPrognosisNone, TreatmentPrognosisNone}, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QORFileReader> patient = QORFileReader::fromBytes(c.file);
    Examination examination = Examination::of(*patient, kStepDoctors);
    ASSERT_EQ(examination.verdict(), Verdict::repairable);
    const auto now = TreatmentTrials::Clock::now();
    TreatmentTrials trials(*patient, kStepDoctors, c.timeLeft ? now + std::chrono::minutes(1) : now);
    trials.run(examination);

    EXPECT_EQ(namesOf(examination.treatments), c.kept);
    Prognoses prognoses;
    for (const auto& treatment : examination.treatments) {
      prognoses.push_back(treatment->prognosis());
      EXPECT_EQ(treatment->outcome().tried, c.timeLeft);
    }
    EXPECT_EQ(prognoses, c.prognoses);
    // A withdrawn treatment leaves its finding too.
    for (const auto& entry : examination.chart) {
      if (const auto finding = std::dynamic_pointer_cast<ErrorChartEntry>(entry)) {
        EXPECT_EQ(namesOf(finding->treatments()), c.kept);
      }
    }

    const std::shared_ptr<Treatment> plan = trials.bestPlan();
    Names steps;
    if (plan) {
      for (const auto& step : plan->steps())
        steps.push_back(step->plainName());
      EXPECT_EQ(plan->outcome().steps, steps.size());
      EXPECT_EQ(plan->outcome().audioBytesKept, StepDoctor::kAudioLength);
    }
    EXPECT_EQ(steps, c.plan);
    EXPECT_EQ(trials.trialCount(), c.trials);
  }
}

// Where the file's audio cannot be located, no outcome claims to keep more
// of it than the file holds: the file holds at least what a copy kept of it.
TEST(TreatmentTrials, NoOutcomeKeepsMoreAudioThanTheFileHolds)
{
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"the audio located", StepDoctor::file(2, StepDoctor::fixAll)},
      {"the audio located only in the copies", StepDoctor::file(2, StepDoctor::fixAll, 1, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QORFileReader> patient = QORFileReader::fromBytes(c.file);
    Examination examination = Examination::of(*patient, kStepDoctors);
    TreatmentTrials trials(*patient, kStepDoctors, TreatmentTrials::Clock::now() + std::chrono::minutes(1));
    trials.run(examination);
    ASSERT_FALSE(examination.treatments.empty());
    for (const auto& treatment : examination.treatments) {
      SCOPED_TRACE(treatment->plainName());
      EXPECT_LE(treatment->outcome().audioBytesKept, treatment->outcome().audioBytesInSource);
      EXPECT_EQ(treatment->outcome().audioBytesInSource, StepDoctor::kAudioLength);
    }
    const std::shared_ptr<Treatment> plan = trials.bestPlan();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->outcome().audioBytesKept, StepDoctor::kAudioLength);
    EXPECT_EQ(plan->outcome().audioBytesInSource, StepDoctor::kAudioLength);
  }
}

}  // namespace
}  // namespace auscult::test
