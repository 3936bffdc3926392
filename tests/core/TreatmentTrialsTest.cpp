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
#include "doctors/DoctorTable.h"
#include "platform/QORFileReader.h"
#include "support/AUFile.h"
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
// "change nothing" (byte 4 written as it is). With onePerFault, "fix one"
// is offered once for each fault left, as a rename is for each duplicate
// chunk; emptyClean offers "empty it" (no fault left, and no audio).
class StepDoctor : public Doctor {
public:
  static constexpr uint8_t kBeyondRepair = 0xFF;
  enum Offer : uint8_t { fixAll = 1, loseAudio = 2, breakIt = 4, changeNothing = 8, onePerFault = 16, emptyClean = 32 };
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
      const uint8_t alike = (header[5] & onePerFault) ? faults : std::max<uint8_t>(header[6], 1);
      for (uint8_t i = 0; i < alike; ++i)
        offer(*finding, "fix one", static_cast<uint8_t>(faults - 1));
      if (header[5] & fixAll)
        offer(*finding, "fix all", 0);
      if (header[5] & loseAudio)
        addTreatment(treatment("lose the audio", [](Treatment& t) { t.setFileLength(kAudioOffset); }), *finding);
      if (header[5] & emptyClean)
        addTreatment(treatment("empty it",
                               [](Treatment& t) {
                                 t.setFileLength(kAudioOffset);
                                 addPatch(t, 4, {0});
                               }),
                     *finding);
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
    TreatmentTrials::Limits limits = {};
  };
  const Case cases[] = {
      {"a kept treatment: its copy is clean with all the audio", StepDoctor::file(1), {"fix one"}, {good},
       {"fix one"}, 1},
      {"withdrawn: a copy without the audio", StepDoctor::file(1, StepDoctor::loseAudio), {"fix one"}, {good},
       {"fix one"}, 2},
      {"withdrawn: a clean copy without audio, of a file whose audio is not located",
       StepDoctor::file(1, StepDoctor::emptyClean, 1, true), {"fix one"}, {good}, {"fix one"}, 2},
      {"withdrawn: a copy without audio, of a file whose audio is not located, that no step makes clean",
       StepDoctor::file(1, StepDoctor::loseAudio, 1, true), {"fix one"}, {good}, {"fix one"}, 4},
      {"withdrawn: a copy beyond repair of a file that could be repaired", StepDoctor::file(1, StepDoctor::breakIt),
       {"fix one"}, {good}, {"fix one"}, 2},
      {"withdrawn: a copy of the same bytes", StepDoctor::file(1, StepDoctor::changeNothing), {"fix one"}, {good},
       {"fix one"}, 2},
      {"the plan takes the fewest steps to the same audio", StepDoctor::file(2, StepDoctor::fixAll),
       {"fix one", "fix all"}, {fair, good}, {"fix all"}, 3},
      {"a plan of four steps", StepDoctor::file(4), {"fix one"}, {fair}, {"fix one", "fix one", "fix one", "fix one"},
       4},
      {"a fifth step is never tried", StepDoctor::file(5), {"fix one"}, {poor}, {}, 4},
      {"a fourth step is never tried where the steps are capped at three", StepDoctor::file(4), {"fix one"}, {poor},
       {}, 3, true, {.trials = 27, .steps = 3}},
      // 4 + 4·3 + 4·3·2 trials breadth first, then one fourth step for each.
      {"one treatment for each fault left, four faults: every plan of four steps is reached",
       StepDoctor::file(4, StepDoctor::onePerFault), {"fix one", "fix one", "fix one", "fix one"},
       {fair, fair, fair, fair}, {"fix one", "fix one", "fix one", "fix one"}, 44},
      {"the trials stop at their most", StepDoctor::file(5, 0, 3), {"fix one", "fix one", "fix one"},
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
    TreatmentTrials trials(*patient, kStepDoctors, c.timeLeft ? now + std::chrono::minutes(1) : now, c.limits);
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

// The trials measure a copy against the most audio a reading of the file
// supports, not against what a damaged header declares: a copy that drops
// some of it is never good, and the plan keeps it.
TEST(TreatmentTrials, ACopyIsMeasuredAgainstTheAudioTheFileHolds)
{
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<std::pair<std::string, uint32_t>> prognoses;  // name key, prognosis
    std::string planFirstStep;                               // its name key
    uint64_t heldBytes;
  };
  const std::vector<uint8_t> annotation = {'a', 'b', 'c', 0};
  const Case cases[] = {
      // 12 bytes of sound, 3 frames of 16-bit stereo; the size declares 11.
      {"an AU data size one byte short, the sound going on to the end of the file",
       AUFile().soundBytes(12).dataSize(11),
       {{"AUDoctor_treatment_dataSizeTooSmall_truncate_name", TreatmentPrognosisFair},
        {"AUDoctor_treatment_dataSizeTooSmall_extend_name", TreatmentPrognosisGood}},
       "AUDoctor_treatment_dataSizeTooSmall_extend_name", 12},
      // 24 + 12 ends the file: the 4 bytes after 24 are the first frame.
      {"an AU header size of 28 where 24 and the data size end the file",
       AUFile().headerSize(28).annotation(annotation).soundBytes(8).dataSize(12),
       {{"AUDoctor_treatment_dataSizeTooBig_name", TreatmentPrognosisFair},
        {"AUDoctor_treatment_badHeader_name", TreatmentPrognosisGood}},
       "AUDoctor_treatment_badHeader_name", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QORFileReader> patient = QORFileReader::fromBytes(c.file);
    Examination examination = Examination::of(*patient, doctorClasses());
    TreatmentTrials trials(*patient, doctorClasses(), TreatmentTrials::Clock::now() + std::chrono::minutes(1));
    trials.run(examination);
    std::vector<std::pair<std::string, uint32_t>> prognoses;
    for (const auto& treatment : examination.treatments) {
      prognoses.emplace_back(treatment->name().key, treatment->prognosis());
      EXPECT_EQ(treatment->outcome().audioBytesInSource, c.heldBytes);
    }
    EXPECT_EQ(prognoses, c.prognoses);
    const std::shared_ptr<Treatment> plan = trials.bestPlan();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->steps().front()->name().key, c.planFirstStep);
    EXPECT_EQ(plan->outcome().audioBytesKept, c.heldBytes);
    EXPECT_EQ(plan->prognosis(), TreatmentPrognosisGood);
  }
}

}  // namespace
}  // namespace auscult::test
