/*
 * Drives the clinic's main window through its own widgets and checks what it shows, what it admits
 * and what ends up on disk. The fixture's tests start from a fresh temporary folder, a cleared
 * record and a new window whose dialogs are replaced by recording ones. A test puts the chooser's
 * answers in the record, admits a file or clicks a button, then reads alerts and proposed
 * destinations back from it. Repairs finish asynchronously, so tests spin the event loop until the
 * repair stops running before they look at results.
 */
#include "AppTestSupport.h"
#include "app/ChartModel.h"
#include "app/ClinicMainWindow.h"
#include "app/IconView.h"
#include "chart/PageTemplate.h"
#include "platform/FourCharCode.h"
#include "platform/QORLocalizedString.h"
#include "support/MarkupChunkFile.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"
#include "support/UnchangingDoctor.h"

#include <QAction>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace auscult::test {
namespace {

// Passes the page through a text document so that it can be compared with the details pane's
// toPlainText(): both sides have then lost their markup the same way. A page that fails to load
// makes value() fail here rather than giving an empty text to compare.
QString plainTextOfPage(std::string_view name)
{
  QTextDocument document;
  document.setHtml(QString::fromStdString(PageTemplate::load(name).value().text()));
  return document.toPlainText();
}

QString localizedQ(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

// What the window shows while it changes between idle and repairing.
struct WindowState {
  bool treating = false;
  bool chooseEnabled = false;
  bool openEnabled = false;
  std::array<bool, 3> repairEnabled{};
  bool progressShown = false;
  bool timerActive = false;

  // Copies the values out at the moment of the call, so a snapshot taken inside a signal handler
  // still tells what held then, after the window has moved on.
  static WindowState of(const ClinicMainWindow& window)
  {
    WindowState state;
    state.treating = window.treating();
    state.chooseEnabled = window.chooseButton()->isEnabled();
    state.openEnabled = window.openAction()->isEnabled();
    for (size_t i = 0; i < 3; ++i)
      state.repairEnabled[i] = window.repairButton(i)->isEnabled();
    // isHidden() reports the widget's own hidden flag, whereas isVisible() would also depend on
    // whether its parents are on screen.
    state.progressShown = !window.progressView()->isHidden();
    state.timerActive = window.progressTimer().isActive();
    return state;
  }
};

// Lowers this process's file-size limit, with SIGXFSZ ignored as the program
// ignores it, for as long as it lives.
class FileSizeLimit {
public:
  // Saves the old limit and signal action before changing either. The signal is ignored first, so
  // there is no moment when the limit is low and an oversized write would end the process instead
  // of failing with an error.
  explicit FileSizeLimit(rlim_t bytes)
  {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousAction_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
    // process could not raise it again in the destructor.
    const rlimit limit{bytes, previous_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the constructor in reverse: the limit goes back up before the old signal action
  // returns, so a large write between the two calls cannot raise a fatal signal.
  ~FileSizeLimit()
  {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousAction_);
  }
  // A copy would restore the limit a second time, possibly while another guard still relies on it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit previous_{};
  void (*previousAction_)(int) = SIG_DFL;
};

}  // namespace

// Qt Test runs init() before and cleanup() after each test slot, so tests share no window, folder
// or record. The helper members are outside the slots section, otherwise they would be run as
// tests.
class ClinicMainWindowTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void startsWithoutPatient();
  void admissionFillsTheChartAndTheParticulars();
  void admittingAFolderAlertsAndChangesNothing();
  void chunkRowsShowTheCodeAsTheFileHoldsIt();
  void selectionChoosesThePage();
  void chooserAdmitsTheChosenFile();
  void admissionWhileRepairingChangesNothing();
  void treatmentsGoOnTheRepairButtons();
  void cancelledSaveChooserStartsNoRepair();
  void successfulRepairAdmitsTheCopy();
  void takeWhoseHeaderIsGoneIsSalvagedInOneClick();
  void failedRepairAlertsAndLeavesTheRepairButtonsDisabled();
  void partialFilesOfAnInterruptedRepairAreNamedAndKept();
  void repairPastTheFileSizeLimitAlertsAndLeavesTheDestination();
  void treatmentThatChangesNothingWritesAndAdmitsNothing();

private:
  // Admits an AU file with two treatments; false when no doctor proposes them.
  bool admitRepairablePatient(const std::string& name);
  // The damaged or repairable file under test, kept so that a test can compare it with its state
  // before the repair or admit it again.
  std::filesystem::path patient_;

  TemporarySettings settings_;
  std::unique_ptr<TemporaryFolder> folder_;
  // Tests fill in answers after the dialogs were built from this record, and the dialogs see them.
  // The record is declared before the window, so it is destroyed after the window that owns those
  // dialogs.
  RecordingDialogs::Record record_;
  std::unique_ptr<ClinicMainWindow> window_;
};

// Prepares the state each test starts from. If the window is not exposed in time, the check fails
// and Qt Test does not run the test function.
void ClinicMainWindowTest::init()
{
  folder_ = std::make_unique<TemporaryFolder>();
  // Clears answers, alerts and counts from the previous test. An unset answer counts as a
  // cancelled chooser, so a leftover one would change what a click does.
  record_ = {};
  window_ = std::make_unique<ClinicMainWindow>();
  window_->setDialogs(std::make_unique<RecordingDialogs>(record_));
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// The window goes first, so that it is gone before the folder holding its patient is removed.
void ClinicMainWindowTest::cleanup()
{
  window_.reset();
  folder_.reset();
}

// Exactly two treatments are required, because callers rely on buttons 0, 1 and 2 standing for the
// plan and two single treatments.
bool ClinicMainWindowTest::admitRepairablePatient(const std::string& name)
{
  patient_ = folder_->write(name, auFileWithShortDataSize());
  window_->admitPatient(patient_);
  return window_->clinic().treatments().size() == 2;
}

// A macro and not a function, because QSKIP returns from the function it is expanded in; inside a
// helper it would leave only the helper and the test would carry on. The do/while makes it one
// statement that takes a semicolon.
#define ADMIT_REPAIRABLE_PATIENT(name)                                                      \
  do {                                                                                      \
    if (!admitRepairablePatient(name))                                                      \
      QSKIP("no doctor proposes the two treatments of an AU file with a short data size"); \
  } while (false)

void ClinicMainWindowTest::startsWithoutPatient()
{
  QCOMPARE(window_->chartModel()->rowCount(), 0);
  QVERIFY(window_->iconView()->icon().isNull());
  QCOMPARE(window_->patientNameText()->text(), localizedQ("Clinic_noPatient"));
  QCOMPARE(window_->entryDetails()->toPlainText(), plainTextOfPage("Clinic_noSelection"));
  // With no patient the first button stays in place but disabled, while the other two are hidden
  // altogether.
  QVERIFY(!window_->repairButton(0)->isHidden());
  QVERIFY(!window_->repairButton(0)->isEnabled());
  QCOMPARE(window_->repairButton(0)->text(), localizedQ("Clinic_repair"));
  QVERIFY(window_->repairButton(1)->isHidden());
  QVERIFY(window_->repairButton(2)->isHidden());
  QVERIFY(window_->progressView()->isHidden());
  QVERIFY(window_->chooseButton()->isEnabled());
}

void ClinicMainWindowTest::admissionFillsTheChartAndTheParticulars()
{
  // Three bytes: too short for any format, so the chart does not depend on
  // which doctors exist.
  const auto file = folder_->write("take one.wav", {1, 2, 3});
  window_->admitPatient(file);

  const Chart& chart = window_->clinic().chart();
  QCOMPARE(window_->chartModel()->rowCount(), static_cast<int>(chart.size()));
  QCOMPARE(chart.size(), size_t(2));
  // Row 0 is the heading and row 1 the error, which accounts for the two entries counted above.
  QCOMPARE(window_->chartModel()->data(window_->chartModel()->index(0), Qt::DisplayRole).toString(),
           localizedQ("Clinic_startingDiagnosis"));
  QCOMPARE(window_->chartModel()->data(window_->chartModel()->index(1), Qt::DisplayRole).toString(),
           localizedQ("Clinic_error_notEnoughData_title"));

  QVERIFY(!window_->iconView()->icon().isNull());
  QCOMPARE(window_->patientNameText()->text(), QStringLiteral("take one.wav"));
  const QLocale locale;
  QVERIFY(window_->patientSizeText()->text().contains(locale.formattedDataSize(3)));
  QCOMPARE(window_->patientLocationText()->text(), qStringFromPath(folder_->path()));
  QVERIFY(!window_->patientModifiedText()->text().isEmpty());
  QVERIFY(window_->patientModifiedText()->text() != localizedQ("Clinic_unknownDate"));
  // Only the year is looked for, since the order and form of day and month depend on the locale.
  const QDate modified = QFileInfo(qStringFromPath(file)).lastModified().date();
  QVERIFY(window_->patientModifiedText()->text().contains(QString::number(modified.year())));

  // A second admission replaces the chart rather than adding to it.
  window_->admitPatient(file);
  QCOMPARE(window_->chartModel()->rowCount(), 2);
}

void ClinicMainWindowTest::admittingAFolderAlertsAndChangesNothing()
{
  const auto file = folder_->write("first.wav", {1, 2, 3});
  window_->admitPatient(file);
  // A copy, not a reference, so the comparison below is with the entries from before the refused
  // admission.
  const Chart before = window_->clinic().chart();

  window_->admitPatient(folder_->path());
  QCOMPARE(record_.alerts.size(), 1);
  QCOMPARE(record_.alerts.front(),
           QString::fromStdString(QORLocalizedFormat("Clinic_error_patientIsNotAFile",
                                                     folder_->path().filename().string())));
  QVERIFY(window_->clinic().chart() == before);
  QCOMPARE(window_->patientNameText()->text(), QStringLiteral("first.wav"));
}

void ClinicMainWindowTest::chunkRowsShowTheCodeAsTheFileHoldsIt()
{
  window_->admitPatient(folder_->write("markup.wav", waveWithMarkupChunks()));
  const ChartModel& model = *window_->chartModel();
  // Rows without a described code, such as headings, never match; the others are compared by the
  // four characters of their code.
  const auto describes = [&](int row, const char* id) {
    const std::optional<uint32_t> code = model.entryAt(row)->describedCode();
    return code && stringWithFourCharCode(*code) == id;
  };
  // The search stops at the first row with the chunk's code. If there is none, row ends up equal
  // to rowCount() and the check fails with the chunk's id as its message, before the row is used
  // as an index.
  for (const MarkupChunk& chunk : kMarkupChunks) {
    int row = 0;
    while (row < model.rowCount() && !describes(row, chunk.id))
      ++row;
    QVERIFY2(row < model.rowCount(), chunk.id);
    // Indented, as the text chart prints it.
    QCOMPARE(model.data(model.index(row), Qt::DisplayRole).toString(), QStringLiteral("    ") + QString(chunk.title));
  }
}

void ClinicMainWindowTest::selectionChoosesThePage()
{
  window_->admitPatient(folder_->write("tiny.wav", {1, 2, 3}));
  QItemSelectionModel* selection = window_->chartTable()->selectionModel();
  // Admission selects the finding, so its page shows without a click.
  QCOMPARE(selection->selectedIndexes().value(0).row(), 1);

  // The heading row has no page of its own.
  selection->select(window_->chartModel()->index(0), QItemSelectionModel::ClearAndSelect);
  QCOMPARE(window_->entryDetails()->toPlainText(), plainTextOfPage("Clinic_noDetails"));

  // The error row shows its title and description.
  selection->select(window_->chartModel()->index(1), QItemSelectionModel::ClearAndSelect);
  const QString page = window_->entryDetails()->toPlainText();
  QVERIFY2(page.contains(localizedQ("Clinic_error_notEnoughData_title")), qPrintable(page));
  QVERIFY2(page.contains(QString::fromStdString(QORLocalizedFormat("Clinic_error_notEnoughData_description", 3))),
           qPrintable(page));

  selection->clearSelection();
  QCOMPARE(window_->entryDetails()->toPlainText(), plainTextOfPage("Clinic_noSelection"));
}

// Goes through both the button and the menu action: the question count rises from 1 to 2, showing
// that each asks the chooser once.
void ClinicMainWindowTest::chooserAdmitsTheChosenFile()
{
  // Cancelled: nothing happens.
  window_->chooseButton()->click();
  QCOMPARE(record_.fileQuestions, 1);
  QCOMPARE(window_->chartModel()->rowCount(), 0);

  record_.fileAnswer = folder_->write("chosen.au", {1, 2});
  window_->openAction()->trigger();
  QCOMPARE(record_.fileQuestions, 2);
  QCOMPARE(window_->clinic().patientURL(), *record_.fileAnswer);
  QCOMPARE(window_->patientNameText()->text(), QStringLiteral("chosen.au"));
}

// Sets the treating state by hand instead of starting a repair, so the state cannot end by itself
// in the middle of the checks.
void ClinicMainWindowTest::admissionWhileRepairingChangesNothing()
{
  const auto first = folder_->write("first.wav", {1, 2, 3});
  const auto second = folder_->write("second.wav", {1, 2, 3, 4, 5});
  window_->admitPatient(first);
  const Chart chart = window_->clinic().chart();

  window_->setTreating(true);
  QVERIFY(!window_->chooseButton()->isEnabled());
  QVERIFY(!window_->openAction()->isEnabled());

  // Three ways in are tried with the same file: a direct admission, the chooser and a drop.
  // Disabled controls alone would not stop any of these calls.
  window_->admitPatient(second);
  record_.fileAnswer = second;
  window_->choose();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(qStringFromPath(second))});
  // Built and sent directly to the icon view, so the drop is delivered synchronously, without the
  // drag events that normally come first.
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window_->iconView(), &drop);

  QCOMPARE(window_->clinic().patientURL(), first);
  QVERIFY(window_->clinic().chart() == chart);
  // Compares addresses: the model must still show the very same entry object, not an equal one
  // from a rebuilt chart.
  QCOMPARE(window_->chartModel()->entryAt(0), chart.front().get());
  QCOMPARE(window_->patientNameText()->text(), QStringLiteral("first.wav"));
  QVERIFY(record_.alerts.isEmpty());

  window_->setTreating(false);
  QVERIFY(window_->chooseButton()->isEnabled());
  // The same file is admitted once treating ends, which shows that the refusals above came from
  // that state and not from the file.
  window_->admitPatient(second);
  QCOMPARE(window_->clinic().patientURL(), second);
}

void ClinicMainWindowTest::treatmentsGoOnTheRepairButtons()
{
  ADMIT_REPAIRABLE_PATIENT("take one.au");
  // The plan first, as "Repair", then the single treatments.
  const auto& plan = window_->clinic().repairPlan();
  QVERIFY(plan != nullptr);
  // The expected button order. With the two treatments the macro insists on, this holds three
  // entries: the plan at 0 and the single treatments at 1 and 2.
  std::vector<std::shared_ptr<Treatment>> offered{plan};
  for (const auto& treatment : window_->clinic().treatments())
    offered.push_back(treatment);
  for (size_t i = 0; i < Clinic::kRepairButtonCount; ++i) {
    // A button is hidden exactly when nothing is offered at its index; with three offered, indices
    // 0 to 2 must show and any later one must not.
    QCOMPARE(window_->repairButton(i)->isHidden(), i >= offered.size());
    if (i < offered.size()) {
      QVERIFY(window_->repairButton(i)->isEnabled());
      QCOMPARE(window_->repairButton(i)->text(), QString::fromStdString(offered[i]->plainName()));
    }
  }
  QCOMPARE(window_->repairButton(0)->text(), QStringLiteral("Repair"));

  // The menu reaches every one of them; the plan has its shortcut.
  const QList<QAction*> actions = window_->repairMenu()->actions();
  QVERIFY(window_->repairMenu()->isEnabled());
  QCOMPARE(actions.front()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  // Separators are actions too, so they are left out of the count compared with the offered
  // treatments.
  qsizetype named = 0;
  for (const QAction* action : actions)
    named += action->isSeparator() ? 0 : 1;
  QCOMPARE(named, qsizetype(offered.size()));
}

void ClinicMainWindowTest::cancelledSaveChooserStartsNoRepair()
{
  ADMIT_REPAIRABLE_PATIENT("take one.au");
  // No destination answer was set, so the save chooser is asked once and returns as if cancelled.
  window_->repairButton(0)->click();
  QCOMPARE(record_.proposedDestinations.size(), size_t(1));
  QVERIFY(!window_->clinic().repair().running());
  QVERIFY(!window_->treating());
  QVERIFY(window_->repairButton(0)->isEnabled());
  // The single entry is the patient itself: cancelling leaves no copy or partial file.
  QCOMPARE(folder_->entries().size(), size_t(1));
}

void ClinicMainWindowTest::successfulRepairAdmitsTheCopy()
{
  ADMIT_REPAIRABLE_PATIENT("take one.au");
  const std::vector<uint8_t> original = TemporaryFolder::read(patient_);
  const auto copy = *folder_ / "take one repaired.au";
  record_.destinationAnswer = copy;
  std::vector<WindowState> states;
  // Takes a snapshot each time treating changes. The start and the end of a repair are brief, so
  // polling from the test could miss what the window showed at either one.
  connect(window_.get(), &ClinicMainWindow::treatingChanged, this,
          [&] { states.push_back(WindowState::of(*window_)); });

  // Button 1 is the first single treatment; button 0 would run the plan.
  window_->repairButton(1)->click();
  const std::string proposed =
      "take one " + QORLocalizedString("Clinic_repairedFilenameSuffix") + ".au";
  QCOMPARE(record_.proposedDestinations, std::vector{*folder_ / proposed});
  QVERIFY(window_->clinic().repair().running());
  // Keeps processing events until the repair is over or the macro's timeout passes. Checking the
  // results straight after the click would be too early, since the repair is still running then.
  QTRY_VERIFY(!window_->clinic().repair().running());

  // One change on starting and one on finishing. An extra entry would mean the window flickered
  // between the states.
  QCOMPARE(states.size(), size_t(2));
  QVERIFY(states[0].treating);
  QVERIFY(!states[0].chooseEnabled);
  QVERIFY(!states[0].openEnabled);
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  QVERIFY((states[0].repairEnabled == std::array{false, false, false}));
  QVERIFY(states[0].progressShown);
  QVERIFY(states[0].timerActive);
  QVERIFY(!states[1].treating);
  QVERIFY(states[1].chooseEnabled);
  QVERIFY(!states[1].progressShown);
  QVERIFY(!states[1].timerActive);

  QVERIFY(record_.alerts.isEmpty());
  // The window has moved on to the copy by itself; the test admitted only the original.
  QCOMPARE(window_->clinic().patientURL(), copy);
  QCOMPARE(window_->patientNameText()->text(), QStringLiteral("take one repaired.au"));
  QCOMPARE(window_->chartModel()->rowCount(), static_cast<int>(window_->clinic().chart().size()));
  QVERIFY(std::filesystem::exists(copy));
  QVERIFY(TemporaryFolder::read(patient_) == original);
}

// A take whose first 4096 bytes were zeroed, beside a healthy take of the
// same recorder: the finding, and the repair plan that salvages it with the
// sibling's format, in one click.
void ClinicMainWindowTest::takeWhoseHeaderIsGoneIsSalvagedInOneClick()
{
  // Builds a stereo 16-bit WAVE file. Sample i belongs to frame i / 2 and channel i % 2, so i = 5
  // is frame 2 on the second channel, whose sine is shifted by one radian. Each frame takes four
  // bytes: 30000 frames make 120000 bytes of sound.
  const auto take = [](size_t frames, double pitch) {
    ByteList sound;
    for (size_t i = 0; i < frames * 2; ++i) {
      const auto sample = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i / 2) * pitch + (i % 2)));
      sound.push_back(static_cast<uint8_t>(sample));
      // Converted to unsigned before the shift so the high byte of a negative sample is its plain
      // bit pattern: -2 is 0xFFFE and is stored as FE FF, low byte first.
      sound.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
    return RIFFFile().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", sound).bytes();
  };
  // Written before the admission, so the healthy sibling is already in the folder when the damaged
  // take is examined. Its length and pitch differ from the damaged one's, so a copy made from the
  // wrong file would be noticed.
  folder_->write("Take 02.wav", take(20000, 0.02));
  ByteList damaged = take(30000, 0.03);
  std::fill_n(damaged.begin(), 4096, 0);
  patient_ = folder_->write("Take 03.wav", damaged);
  window_->admitPatient(patient_);
  // With its header zeroed the take is recognised by no doctor, yet a salvage and a plan are
  // offered.
  QVERIFY(window_->clinic().doctorName().empty());
  QVERIFY(window_->clinic().salvage().has_value());
  QVERIFY(window_->clinic().repairPlan() != nullptr);
  QVERIFY(window_->repairButton(0)->isEnabled());

  const auto copy = *folder_ / "Take 03 salvaged.wav";
  record_.destinationAnswer = copy;
  window_->repairButton(0)->click();
  QTRY_VERIFY(!window_->clinic().repair().running());
  QVERIFY(record_.alerts.isEmpty());
  QCOMPARE(window_->clinic().patientURL(), copy);
  QCOMPARE(window_->clinic().doctorName(), std::string("WAVE"));
  // 30000 is the damaged take's own frame count; the sibling has 20000, so only its format may
  // have been borrowed, not its length.
  QCOMPARE(window_->clinic().audioFacts().frames, std::optional<uint64_t>(30000));
  // The frames after the damage are the take's, byte for byte; the source is as it was.
  const ByteList written = TemporaryFolder::read(copy);
  // Lined up from the end of both files, because the copy's rebuilt header need not be as long as
  // the original's.
  QVERIFY(std::equal(damaged.begin() + 4096, damaged.end(), written.end() - (damaged.size() - 4096)));
  QVERIFY(TemporaryFolder::read(patient_) == damaged);
}

void ClinicMainWindowTest::partialFilesOfAnInterruptedRepairAreNamedAndKept()
{
  ADMIT_REPAIRABLE_PATIENT("take one.au");
  const auto copy = *folder_ / "copy.au";
  // What a killed repair to the copy leaves, and files that only look alike.
  const auto left = folder_->write(".copy.au.0123456789abcdef.auscult-partial", {1, 2, 3});
  folder_->write(".other.au.0123456789abcdef.auscult-partial", {1});
  folder_->write(".copy.au.0123456789abcdeX.auscult-partial", {1});
  record_.destinationAnswer = copy;

  window_->repairButton(1)->click();
  QTRY_VERIFY(!window_->clinic().repair().running());

  // The repair itself succeeds, as the copy's existence shows below; the single alert is there
  // only to name the leftover file, which is not deleted.
  QCOMPARE(record_.alerts.size(), 1);
  QVERIFY(record_.alerts.front().contains(qStringFromPath(copy)));
  QVERIFY(record_.alerts.front().contains(QStringLiteral(".copy.au.0123456789abcdef.auscult-partial")));
  QVERIFY(!record_.alerts.front().contains(QStringLiteral("other")));
  QVERIFY(!record_.alerts.front().contains(QStringLiteral("abcdeX")));
  QVERIFY(std::filesystem::exists(left));
  QVERIFY(std::filesystem::exists(copy));
}

void ClinicMainWindowTest::failedRepairAlertsAndLeavesTheRepairButtonsDisabled()
{
  ADMIT_REPAIRABLE_PATIENT("take one.au");
  const Chart chart = window_->clinic().chart();
  // The parent folder does not exist, so the destination cannot be created and the repair fails
  // after it has been started.
  const auto nowhere = *folder_ / "no such folder" / "copy.au";
  record_.destinationAnswer = nowhere;

  window_->repairButton(0)->click();
  QTRY_VERIFY(!window_->clinic().repair().running());

  QCOMPARE(record_.alerts.size(), 1);
  QVERIFY(!record_.alerts.front().isEmpty());
  QVERIFY(!std::filesystem::exists(nowhere));
  // The patient, its chart and the buttons' titles stay; the buttons do not
  // come back until the next admission.
  QCOMPARE(window_->clinic().patientURL(), patient_);
  QVERIFY(window_->clinic().chart() == chart);
  // Disabled but still shown, unlike the unused buttons of a window without a patient, which are
  // hidden.
  for (size_t i = 0; i < 2; ++i) {
    QVERIFY(!window_->repairButton(i)->isEnabled());
    QVERIFY(!window_->repairButton(i)->isHidden());
  }
  QVERIFY(window_->chooseButton()->isEnabled());
  QVERIFY(window_->progressView()->isHidden());
  QVERIFY(!window_->progressTimer().isActive());

  window_->admitPatient(patient_);
  QVERIFY(window_->repairButton(0)->isEnabled());
  QVERIFY(window_->repairButton(1)->isEnabled());
}

void ClinicMainWindowTest::repairPastTheFileSizeLimitAlertsAndLeavesTheDestination()
{
  ADMIT_REPAIRABLE_PATIENT("take one.au");
  // Fifteen bytes of text, well under the limit of 100 set below, so this file can be written and
  // later compared in full.
  const std::vector<uint8_t> earlier = Bytes().text("an earlier copy").data();
  const auto destination = folder_->write("take one repaired.au", earlier);
  record_.destinationAnswer = destination;
  {
    // Below the copy's size, above what the folder holds already.
    const FileSizeLimit limit(100);
    window_->repairButton(1)->click();
    QTRY_VERIFY(!window_->clinic().repair().running());
  }
  QCOMPARE(record_.alerts.size(), 1);
  // With the signal ignored, a write past the limit fails with EFBIG, and the system's text for
  // that error must reach the user.
  QVERIFY2(record_.alerts.front().contains(QString::fromUtf8(std::strerror(EFBIG))),
           qPrintable(record_.alerts.front()));
  QVERIFY(TemporaryFolder::read(destination) == earlier);
  // The patient and the earlier copy: the failed repair has left no partial file behind.
  QCOMPARE(folder_->entries().size(), size_t(2));
  QCOMPARE(window_->clinic().patientURL(), patient_);
}

void ClinicMainWindowTest::treatmentThatChangesNothingWritesAndAdmitsNothing()
{
  // Declared before the window, so the list of doctors outlives the window built with it.
  const DoctorClass doctors[] = {UnchangingDoctor::doctorClass()};
  ClinicMainWindow window(nullptr, doctors);
  // Trials would withdraw such a treatment; offered anyway, it must write nothing.
  window.clinic().setTrialsEnabled(false);
  // This window is separate from the fixture's and needs dialogs of its own; they report to the
  // same record.
  window.setDialogs(std::make_unique<RecordingDialogs>(record_));
  const auto patient = folder_->write("same.wav", UnchangingDoctor::patient());
  // Chosen as the destination: admitting it would show its chart as the repair's.
  const std::vector<uint8_t> earlier = Bytes().text("an earlier recording").data();
  const auto existing = folder_->write("earlier take.wav", earlier);
  record_.destinationAnswer = existing;
  int treatingChanges = 0;
  connect(&window, &ClinicMainWindow::treatingChanged, this, [&] { ++treatingChanges; });

  window.admitPatient(patient);
  QVERIFY(window.repairButton(0)->isEnabled());
  window.repairButton(0)->click();
  // Gives anything queued by the click a chance to run. Waiting for the repair to stop would prove
  // nothing here, because none is expected to start.
  QCoreApplication::processEvents();

  // Comparing the whole list also proves that this was the only alert.
  QCOMPARE(record_.alerts, QStringList{QString::fromStdString(
                               QORLocalizedFormat("Clinic_repair_changesNothing", UnchangingDoctor::kTreatmentName))});
  QVERIFY(!window.clinic().repair().running());
  // Treating never began, not even briefly, so no repair was started and then abandoned.
  QCOMPARE(treatingChanges, 0);
  QCOMPARE(window.clinic().patientURL(), patient);
  QCOMPARE(window.patientNameText()->text(), QStringLiteral("same.wav"));
  QVERIFY(TemporaryFolder::read(existing) == earlier);
  // Unlike after a failed repair, the button stays enabled.
  QVERIFY(window.repairButton(0)->isEnabled());
}

}  // namespace auscult::test

// Supplies main(), which creates the application object and runs the test slots. The generated moc
// file is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(auscult::test::ClinicMainWindowTest)
#include "ClinicMainWindowTest.moc"
