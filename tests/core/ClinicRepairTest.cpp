#include "clinic/Clinic.h"
#include "clinic/ClinicRepair.h"
#include "core/RecordingWindow.h"
#include "support/AUFile.h"
#include "support/Bytes.h"
#include "support/TemporaryFolder.h"
#include "support/UnchangingDoctor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace auscult {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::TemporaryFolder;
using test::UnchangingDoctor;
namespace fs = std::filesystem;

constexpr uint32_t kSampleBytes = 200;

// An AU file whose data size field says one frame less than the file holds:
// the AU doctor proposes to cut the copy to the size or to extend the size
// over all the data, and either copy diagnoses clean.
std::vector<uint8_t> auWithShortDataSize()
{
  std::vector<uint8_t> sound(kSampleBytes);
  for (uint32_t i = 0; i < kSampleBytes; ++i)
    sound[i] = static_cast<uint8_t>(i * 7);
  return test::AUFile().dataSize(kSampleBytes - 2).sampleRate(8000).channels(1).sound(sound);
}

// The real doctors, and the one whose treatment changes nothing.
std::vector<DoctorClass> doctorsWithAnUnchangingOne()
{
  std::vector<DoctorClass> doctors(doctorClasses().begin(), doctorClasses().end());
  doctors.push_back(UnchangingDoctor::doctorClass());
  return doctors;
}

// Learns the end of a repair and lets the test wait for it.
class EndWatch : public ClinicRepairObserver {
public:
  void repairDidEnd() override
  {
    std::lock_guard lock(mutex_);
    ++ends_;
    ended_.notify_all();
  }
  // False when the repair has not ended within a generous time.
  bool waitForEnd()
  {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, 10s, [this] { return ends_ > 0; });
  }
  int ends()
  {
    std::lock_guard lock(mutex_);
    return ends_;
  }

private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int ends_ = 0;
};

struct ClinicRepairFixture : ::testing::Test {
  // Admits the AU file; its two treatments.
  const std::vector<std::shared_ptr<Treatment>>& admitRepairablePatient()
  {
    patient = folder.write("take one.au", auWithShortDataSize());
    clinic.admitPatient(patient);
    EXPECT_EQ(clinic.treatments().size(), 2u);
    return clinic.treatments();
  }
  // The summary's level in the chart of the last admission.
  uint32_t summaryLevel() const { return clinic.chart().back()->level(); }

  TemporaryFolder folder;
  RecordingWindow window;
  const std::vector<DoctorClass> doctors = doctorsWithAnUnchangingOne();
  Clinic clinic{window, doctors};
  EndWatch watch;
  fs::path patient;
};

TEST_F(ClinicRepairFixture, EachTreatmentWritesACopyThatIsAdmitted)
{
  for (size_t index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    window.treatingShown.clear();
    const auto treatment = admitRepairablePatient()[index];
    const fs::path copy = folder / ("copy " + std::to_string(index) + ".au");
    EndWatch ending;

    ASSERT_EQ(clinic.repair().start(treatment, copy, ending), ClinicRepair::Start::started);
    EXPECT_TRUE(clinic.treating());
    EXPECT_TRUE(clinic.repair().running());
    ASSERT_TRUE(ending.waitForEnd());
    EXPECT_EQ(clinic.repair().finish(), std::nullopt);

    EXPECT_EQ(ending.ends(), 1);
    EXPECT_FALSE(clinic.treating());
    EXPECT_FALSE(clinic.repair().running());
    EXPECT_EQ(window.treatingShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(clinic.patientURL(), copy);
    EXPECT_EQ(window.particulars.path, copy);
    EXPECT_EQ(summaryLevel(), ChartEntryLevelDone);
    EXPECT_EQ(TemporaryFolder::read(patient), auWithShortDataSize());
    EXPECT_TRUE(window.alerts.empty());
  }
}

TEST_F(ClinicRepairFixture, OneRepairAtATime)
{
  const auto treatments = admitRepairablePatient();
  const fs::path copy = folder / "copy.au";
  ASSERT_EQ(clinic.repair().start(treatments[0], copy, watch), ClinicRepair::Start::started);

  // Until the front end finishes the repair, even one that has ended.
  ASSERT_TRUE(watch.waitForEnd());
  EndWatch second;
  EXPECT_EQ(clinic.repair().start(treatments[1], folder / "second.au", second), ClinicRepair::Start::refused);
  clinic.admitPatient(folder.write("other.au", auWithShortDataSize()));
  EXPECT_EQ(clinic.patientURL(), patient);

  EXPECT_EQ(clinic.repair().finish(), std::nullopt);
  EXPECT_EQ(clinic.patientURL(), copy);
  EXPECT_FALSE(fs::exists(folder / "second.au"));
  EXPECT_EQ(second.ends(), 0);
}

TEST_F(ClinicRepairFixture, ATreatmentThatChangesNothingWritesAndAdmitsNothing)
{
  // Trials withdraw such a treatment; the repair must still refuse it when offered.
  clinic.setTrialsEnabled(false);
  const fs::path unchanging = folder.write("same.wav", UnchangingDoctor::patient());
  const fs::path existing = folder.write("earlier take.wav", Bytes().text("an earlier recording"));
  const struct {
    const char* what;
    fs::path destination;
  } cases[] = {
      {"a new file", folder / "copy.wav"},
      // Admitting it would show another file's chart as the repair's.
      {"a file that exists", existing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clinic.admitPatient(unchanging);
    ASSERT_EQ(clinic.treatments().size(), 1u);
    const Chart chart = clinic.chart();

    EXPECT_EQ(clinic.repair().start(clinic.treatments()[0], c.destination, watch),
              ClinicRepair::Start::changesNothing);
    EXPECT_FALSE(clinic.repair().running());
    EXPECT_EQ(clinic.repair().finish(), std::nullopt);

    EXPECT_TRUE(window.treatingShown.empty());
    EXPECT_EQ(clinic.patientURL(), unchanging);
    EXPECT_EQ(clinic.chart(), chart);
    EXPECT_TRUE(window.alerts.empty());
  }
  EXPECT_FALSE(fs::exists(folder / "copy.wav"));
  EXPECT_EQ(TemporaryFolder::read(existing), Bytes().text("an earlier recording").data());
  EXPECT_EQ(watch.ends(), 0);
}

TEST_F(ClinicRepairFixture, AFailedRepairLeavesThePatientAdmitted)
{
  const auto treatments = admitRepairablePatient();
  const Chart chart = clinic.chart();
  const fs::path nowhere = folder / "no such folder" / "copy.au";

  ASSERT_EQ(clinic.repair().start(treatments[0], nowhere, watch), ClinicRepair::Start::started);
  ASSERT_TRUE(watch.waitForEnd());
  const std::optional<QORError> error = clinic.repair().finish();

  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->localizedDescription().empty());
  EXPECT_FALSE(clinic.treating());
  EXPECT_EQ(window.treatingShown, (std::vector<bool>{true, false}));
  EXPECT_EQ(clinic.patientURL(), patient);
  EXPECT_EQ(clinic.chart(), chart);
  EXPECT_FALSE(fs::exists(nowhere));
  EXPECT_TRUE(window.alerts.empty());
}

TEST_F(ClinicRepairFixture, RefusesTreatmentsThatAreNotThePatients)
{
  const auto treatments = admitRepairablePatient();
  // One that would change the file, but that no diagnosis of this patient proposed.
  auto stranger = std::make_shared<Treatment>();
  stranger->setFileLength(24);
  const struct {
    const char* what;
    std::shared_ptr<const Treatment> treatment;
  } cases[] = {
      {"none", nullptr},
      {"one made elsewhere", stranger},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(clinic.repair().start(c.treatment, folder / "copy.au", watch), ClinicRepair::Start::refused);
  }

  // The treatments of an earlier patient: the repaired copy is admitted now.
  ASSERT_EQ(clinic.repair().start(treatments[0], folder / "copy.au", watch), ClinicRepair::Start::started);
  ASSERT_TRUE(watch.waitForEnd());
  ASSERT_EQ(clinic.repair().finish(), std::nullopt);
  EXPECT_EQ(clinic.repair().start(treatments[1], folder / "again.au", watch), ClinicRepair::Start::refused);

  EXPECT_FALSE(clinic.treating());
  EXPECT_FALSE(fs::exists(folder / "again.au"));
}

TEST_F(ClinicRepairFixture, NoRepairStartsWhileTheClinicIsTreating)
{
  const auto treatments = admitRepairablePatient();
  clinic.setTreating(true);
  EXPECT_EQ(clinic.repair().start(treatments[0], folder / "copy.au", watch), ClinicRepair::Start::refused);
  EXPECT_EQ(clinic.repair().finish(), std::nullopt);
  EXPECT_TRUE(clinic.treating());
  EXPECT_FALSE(fs::exists(folder / "copy.au"));
}

}  // namespace
}  // namespace auscult
