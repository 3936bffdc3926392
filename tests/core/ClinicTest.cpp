/*
 * Checks what the clinic makes of a patient: the chart rows, the summary, the repair buttons, and
 * the calls that reach the window. A small doctor stands in for the real ones and takes its orders
 * from the file itself, so a test chooses the number of treatments and the outcome of the walk by
 * writing two bytes. The fixture writes such files, admits them and compares the clinic's state
 * with what RecordingWindow recorded. The window's counters add up over a test, so the expected
 * values depend on how many admissions came before.
 */
#include "chart/ErrorChartEntry.h"
#include "chart/SummaryChartEntry.h"
#include "clinic/Clinic.h"
#include "core/RecordingWindow.h"
#include "support/Bytes.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace auscult {
namespace {

using test::Bytes;
using test::TemporaryFolder;

// A doctor for files that start with "TEST": byte 4 says how many treatments
// it proposes, byte 5 whether its walk completes.
class TestDoctor : public Doctor {
public:
  // Rewinds first, so the answer does not depend on where an earlier reader left the position. The
  // magic starts at 0, which does not match, so a read that stores nothing declines the file.
  static bool canDiagnosePatient(QORFileReader& patient)
  {
    uint32_t magic = 0;
    patient.setPositionToBeginning();
    patient.getIntValue(magic);
    return magic == 0x54534554;  // "TEST" read little-endian
  }
  std::string name() const override { return "Test"; }
  bool diagnose() override
  {
    // Both start at 0 because a file of just "TEST" has neither byte.
    uint8_t treatmentCount = 0;
    uint8_t completes = 0;
    // Skips the magic; the two reads then follow on from each other, byte 4 and byte 5.
    patient()->setPosition(4);
    patient()->getCharValue(treatmentCount);
    patient()->getCharValue(completes);
    // A finding when there is something to treat, else a plain row.
    if (treatmentCount == 0) {
      // Either branch appends exactly one row, which is why the tests can count on a chart of four
      // rows whatever the number of treatments.
      appendEntry(ChartEntry::entry());
      return completes != 0;
    }
    // All treatments hang on this one finding. They are named from 1, and the button tests look
    // for these names.
    auto finding = ErrorChartEntry::entry();
    for (int i = 0; i < treatmentCount; ++i) {
      auto treatment = std::make_shared<Treatment>();
      treatment->setName(LocalizedText("Treatment " + std::to_string(i + 1)));
      addTreatment(treatment, *finding);
    }
    appendEntry(finding);
    return completes != 0;
  }
};

std::unique_ptr<Doctor> makeTestDoctor()
{
  return std::make_unique<TestDoctor>();
}

// Paired in the table with a factory that works, so only this answer keeps the doctor from being
// chosen.
bool declines(QORFileReader&)
{
  return false;
}

// The order matters: the clinic has to get past a doctor that declines and an entry with null
// functions before it reaches the one that accepts.
const DoctorClass kTestDoctors[] = {
    {"DecliningDoctor", &declines, &makeTestDoctor},
    {"MissingDoctor", nullptr, nullptr},
    {"TestDoctor", &TestDoctor::canDiagnosePatient, &makeTestDoctor},
};

// The clinic is constructed on the window, so the window is declared first; it is also destroyed
// after the clinic.
struct ClinicFixture : ::testing::Test {
  // Writes six bytes: two treatments and a completed walk give "TEST", 2, 1.
  std::filesystem::path testFile(const std::string& name, uint8_t treatments, bool completes)
  {
    return folder.write(name, Bytes().text("TEST").u8(treatments).u8(completes ? 1 : 0));
  }
  // Compares keys and not texts, so the tests do not depend on the wording of a translation.
  std::vector<std::string> titleKeys() const
  {
    std::vector<std::string> keys;
    for (const auto& entry : clinic.chart())
      keys.push_back(entry->title().key);
    return keys;
  }

  // The test doctors' treatments patch nothing real; trials would withdraw
  // them, and these tests are about what the clinic does with what is offered.
  ClinicFixture() { clinic.setTrialsEnabled(false); }

  TemporaryFolder folder;
  RecordingWindow window;
  Clinic clinic{window, kTestDoctors};
};

TEST_F(ClinicFixture, ShortFilesAreNotOfferedToDoctors)
{
  // Lengths 0 to 3 are those that cannot hold a four-byte magic; the next test takes the boundary
  // itself.
  for (size_t length = 0; length < 4; ++length) {
    SCOPED_TRACE(length);
    clinic.admitPatient(folder.write("short", std::vector<uint8_t>(length, 'T')));
    ASSERT_EQ(clinic.chart().size(), 2u);
    EXPECT_EQ(clinic.chart()[0]->level(), ChartEntryLevelHeading);
    EXPECT_EQ(clinic.chart()[1]->title().key, "Clinic_error_notEnoughData_title");
    // The cast to a reference throws when the row is of another type, which fails the test.
    const auto& error = dynamic_cast<const ErrorChartEntry&>(*clinic.chart()[1]);
    EXPECT_EQ(error.description().key, "Clinic_error_notEnoughData_description");
    // The description has to quote the actual length, such as "3" for three bytes.
    EXPECT_NE(error.description().text.find(std::to_string(length)), std::string::npos);
    EXPECT_TRUE(clinic.doctorName().empty());
  }
}

TEST_F(ClinicFixture, AFourByteFileIsOfferedToTheDoctors)
{
  clinic.admitPatient(folder.write("four", Bytes().text("TEST")));
  EXPECT_EQ(clinic.doctorName(), "Test");
}

TEST_F(ClinicFixture, AnUnrecognisedFileGetsTwoRowsAndNoSummary)
{
  // Long enough to be offered to the doctors, but without the magic, so none accepts it.
  clinic.admitPatient(folder.write("text", Bytes().text("plain words")));
  EXPECT_EQ(titleKeys(), (std::vector<std::string>{"Clinic_startingDiagnosis", "Clinic_unidentified_title"}));
  EXPECT_EQ(clinic.chart()[1]->level(), ChartEntryLevelError);
}

TEST_F(ClinicFixture, SummaryLevelFollowsTreatmentsAndTheWalk)
{
  struct Case {
    uint8_t treatments;
    bool completes;
    uint32_t summaryLevel;
    const char* summaryKey;
  };
  // Any treatment makes the summary a warning, whether or not the walk completed. Only without
  // treatments does the walk decide between done and error.
  const Case cases[] = {
      {0, true, ChartEntryLevelDone, "SummaryChartEntry_level_done"},
      {0, false, ChartEntryLevelError, "SummaryChartEntry_level_error"},
      {1, false, ChartEntryLevelWarning, "SummaryChartEntry_level_warning"},
      {2, true, ChartEntryLevelWarning, "SummaryChartEntry_level_warning"},
  };
  for (const Case& c : cases) {
    // A uint8_t would be printed as a character, hence the int.
    SCOPED_TRACE(::testing::Message() << int(c.treatments) << " treatments, completes " << c.completes);
    clinic.admitPatient(testFile("t", c.treatments, c.completes));
    // The rows are the heading, the identification, the doctor's one row and the summary. The
    // assertion also guards the fixed indexes below.
    ASSERT_EQ(clinic.chart().size(), 4u);
    EXPECT_EQ(clinic.chart()[1]->title().key, "Clinic_identifiedAs");
    EXPECT_EQ(clinic.chart()[1]->level(), ChartEntryLevelNormal);
    const auto& summary = dynamic_cast<const SummaryChartEntry&>(*clinic.chart()[3]);
    EXPECT_EQ(summary.level(), c.summaryLevel);
    EXPECT_EQ(summary.title().key, c.summaryKey);
    EXPECT_EQ(summary.treatments().size(), c.treatments);
    for (const auto& treatment : clinic.treatments())
      EXPECT_EQ(treatment->clinic(), &clinic);
  }
}

TEST_F(ClinicFixture, RepairButtonsOfferTheFirstThreeTreatments)
{
  struct Case {
    uint8_t treatments;
    std::array<bool, 3> hidden;
    std::array<bool, 3> enabled;
    std::array<const char*, 3> titles;
  };
  // Without treatments the first button stays visible but disabled, under its general title, while
  // the other two are hidden. Four treatments are one more than there are buttons.
  const Case cases[] = {
      {0, {false, true, true}, {false, false, false}, {"Repair", "", ""}},
      {2, {false, false, true}, {true, true, false}, {"Treatment 1", "Treatment 2", ""}},
      {4, {false, false, false}, {true, true, true}, {"Treatment 1", "Treatment 2", "Treatment 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.treatments));
    clinic.admitPatient(testFile("t", c.treatments, true));
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(window.buttons[i].hidden, c.hidden[i]);
      EXPECT_EQ(window.buttons[i].enabled, c.enabled[i]);
      EXPECT_EQ(window.buttons[i].title, c.titles[i]);
      EXPECT_EQ(window.buttons[i].treatment != nullptr, c.enabled[i]);
      // The clinic's own buttons have to agree with those the window was given.
      EXPECT_EQ(clinic.repairButtons()[i].title, c.titles[i]);
    }
    // A fourth treatment has no button but is still listed.
    EXPECT_EQ(clinic.treatments().size(), c.treatments);
  }
}

TEST_F(ClinicFixture, ShowsParticularsAndRefreshesTheWindow)
{
  const auto file = testFile("take one.wav", 0, true);
  clinic.admitPatient(file);
  EXPECT_EQ(window.particulars.name, "take one.wav");
  // Four bytes of magic, the count and the completion flag.
  EXPECT_EQ(window.particulars.size, 6u);
  EXPECT_EQ(window.particulars.folder, folder.path().string());
  EXPECT_TRUE(window.particulars.modificationDate.has_value());
  EXPECT_EQ(window.reloads, 1);
  EXPECT_EQ(window.detailUpdates, 1);
  EXPECT_EQ(clinic.patientURL(), file);
}

TEST_F(ClinicFixture, AdmittingAgainReplacesTheChart)
{
  const auto file = testFile("t", 1, true);
  clinic.admitPatient(file);
  // Entries are compared by pointer: both admissions read the same file and produce the same
  // titles, so content would not show that the chart was rebuilt.
  const auto firstEntry = clinic.chart()[0];
  clinic.admitPatient(file);
  EXPECT_EQ(clinic.chart().size(), 4u);
  EXPECT_NE(clinic.chart()[0], firstEntry);
  EXPECT_EQ(window.reloads, 2);
}

TEST_F(ClinicFixture, ANonFileRaisesAnAlertAndChangesNothing)
{
  // The patient has a treatment, so that the enabled button at the end of the loop shows the
  // earlier state was kept.
  clinic.admitPatient(testFile("t", 1, true));
  const Chart before = clinic.chart();
  for (const auto& path : {folder.path(), folder / "missing.wav"}) {
    SCOPED_TRACE(path.string());
    // Alerts add up in the window; clearing them lets the count of one stand for this path alone.
    window.alerts.clear();
    clinic.admitPatient(path);
    ASSERT_EQ(window.alerts.size(), 1u);
    EXPECT_NE(window.alerts[0].find(path.filename().string()), std::string::npos);
    EXPECT_EQ(clinic.chart(), before);
    EXPECT_EQ(window.particularsShown, 1);
    EXPECT_TRUE(window.buttons[0].enabled);
  }
}

TEST_F(ClinicFixture, AnAdmissionDuringARepairIsDropped)
{
  const auto first = testFile("first", 1, true);
  clinic.admitPatient(first);
  const Chart before = clinic.chart();
  // Sets the treating state by hand, so no repair has to run.
  clinic.setTreating(true);
  EXPECT_EQ(window.treatingShown, std::vector<bool>{true});
  clinic.admitPatient(testFile("second", 0, true));
  // Outside a repair a missing file raises an alert; the empty list below shows that this
  // admission was dropped before that.
  clinic.admitPatient(folder / "missing");
  clinic.diagnosePatient(*QORFileReader::fromBytes(Bytes().text("TEST").u8(0).u8(1).data()));
  EXPECT_EQ(clinic.chart(), before);
  EXPECT_EQ(clinic.patientURL(), first);
  EXPECT_EQ(window.particularsShown, 1);
  EXPECT_TRUE(window.alerts.empty());
}

// The fuzzers diagnose bytes in memory: the chart is the one admission of a
// file with those bytes makes, and the particulars stay the file's.
TEST_F(ClinicFixture, DiagnosesBytesInMemoryAsItDiagnosesAFile)
{
  // One case for each way a diagnosis can end here: no doctor asked, none accepting, treatments
  // offered, or a walk that breaks off without any.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"too short", Bytes().text("TES").data()},
      {"unidentified", Bytes().text("plain words").data()},
      {"repairable", Bytes().text("TEST").u8(2).u8(1).data()},
      {"broken", Bytes().text("TEST").u8(0).u8(0).data()},
  };
  const auto levels = [this] {
    std::vector<uint32_t> levels;
    for (const auto& entry : clinic.chart())
      levels.push_back(entry->level());
    return levels;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = folder.write("file", c.bytes);
    // The file goes first and its results are kept as the expected values for the same bytes in
    // memory.
    clinic.admitPatient(file);
    const std::vector<std::string> fileKeys = titleKeys();
    const std::vector<uint32_t> fileLevels = levels();
    const size_t fileTreatments = clinic.treatments().size();
    // A copy, because the next diagnosis sets the window's buttons again.
    const std::array<RepairButton, 3> fileButtons = window.buttons;
    const int particularsShown = window.particularsShown;
    const int reloads = window.reloads;

    clinic.diagnosePatient(*QORFileReader::fromBytes(c.bytes));
    EXPECT_EQ(titleKeys(), fileKeys);
    EXPECT_EQ(levels(), fileLevels);
    EXPECT_EQ(clinic.treatments().size(), fileTreatments);
    for (size_t i = 0; i < fileButtons.size(); ++i)
      EXPECT_EQ(window.buttons[i].title, fileButtons[i].title);
    // The window serves all cases, so the counts are compared with those noted before this
    // diagnosis.
    EXPECT_EQ(window.reloads, reloads + 1);
    EXPECT_EQ(window.particularsShown, particularsShown);
    EXPECT_EQ(clinic.patientURL(), file);
  }
}

TEST_F(ClinicFixture, AnUnreadableFileGetsTheOpenError)
{
  // Permission bits do not stop root from reading, so the open would succeed.
  if (::geteuid() == 0)
    GTEST_SKIP() << "root reads every file";
  const auto file = testFile("locked", 0, true);
  std::filesystem::permissions(file, std::filesystem::perms::none);
  clinic.admitPatient(file);
  // Unlike a missing file, one that exists but cannot be opened gets a chart, with an error row
  // after the heading.
  ASSERT_EQ(clinic.chart().size(), 2u);
  EXPECT_EQ(clinic.chart()[1]->title().key, "Clinic_error_openFile_title");
}

}  // namespace
}  // namespace auscult
