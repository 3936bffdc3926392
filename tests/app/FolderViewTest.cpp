// The folder view on the offscreen platform: a folder opened from the File
// menu or dropped on the chart is listed and checked by workers, a file
// selected in the list shows its chart, a check can be cancelled, and the
// list is saved as the command line's CSV report.
#include "AppTestSupport.h"
#include "app/ChartModel.h"
#include "app/ClinicMainWindow.h"
#include "app/FolderModel.h"
#include "app/FolderView.h"
#include "app/ChartRowChoice.h"
#include "app/ChunkMapView.h"
#include "app/FormatDescription.h"
#include "app/EntryInspector.h"
#include "app/RepairAllSummary.h"
#include "clinic/CSVReport.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextBrowser>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>

#include <sndfile.h>

#include <fstream>
#include <sstream>

namespace auscult::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCheckTimeout = 60000;  // milliseconds: a bound on a hang, not a measure

// Two channels of 16 bits make 4 bytes a frame, so 400 bytes are 100 frames, about 2.3 ms at
// 44,100 Hz. The check's verdict on it is "done".
std::vector<uint8_t> cleanWave()
{
  return RIFFFile().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", std::vector<uint8_t>(400, 7));
}

// Missing parent folders are made first, since an ofstream does not make them. The stream is a
// temporary and closes at the end of its statement, so the bytes are written out before a test
// opens the folder.
void write(const fs::path& file, const std::vector<uint8_t>& bytes)
{
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The recording dialogs, answering the folder and report questions too.
class FolderDialogs : public RecordingDialogs {
public:
  // Holds references to the fixture's two answers, so a test can set an answer after the window is
  // made, right before the click that asks for it. The window owns these dialogs and has to go
  // before the answers do.
  FolderDialogs(Record& record, std::optional<fs::path>& folder, std::optional<fs::path>& report)
      : RecordingDialogs(record), folder_(folder), report_(report)
  {
  }
  // An empty answer stands for a user who closes the question: chosen is not called at all.
  void chooseFolder(QWidget*, FileChosen chosen) override
  {
    if (folder_)
      chosen(*folder_);
  }
  void chooseReportDestination(QWidget*, const fs::path&, FileChosen chosen) override
  {
    if (report_)
      chosen(*report_);
  }
  void chooseCopiesFolder(QWidget*, FileChosen chosen) override
  {
    if (report_)  // the one answer for a place to write
      chosen(*report_);
  }

private:
  std::optional<fs::path>& folder_;
  std::optional<fs::path>& report_;
};

QString cell(const FolderModel& model, int row, int column, int role = Qt::DisplayRole)
{
  return model.data(model.index(row, column), role).toString();
}

}  // namespace

// Each test works on the folder tree that init writes and waits in checked() for the workers. A
// check is running before the call that asks for it returns, so waiting for running() to turn
// false cannot end too early.
class FolderViewTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void openFolderListsAndChecksItsAudioFiles();
  void selectingAFileShowsItsChart();
  void droppedFolderIsListed();
  void cancelStopsTheCheck();
  void aLargeFolderIsListedInBatchesAndSortsWhileItIsChecked();
  void listIsSavedAsTheReport();
  void aPolicyJudgesTheFolderAndThePatient();
  void formatsDurationsAndVerdictsReadAsWords();
  void sortsByEveryColumn();
  void filtersByVerdictAndSearchesNames();
  void keysMoveTheSelectionAndEachFileOpensAsItWouldAlone();
  void contextMenuCopiesThePathAndRevealsTheFile();
  void repairAllWritesEveryRepairableFilesCopy();
  void repairAllCanBeCancelledAndRefusesTheCheckedFolder();

private:
  // The window's folder view once its check has ended.
  FolderView& checked();

  std::unique_ptr<TemporaryFolder> folder_;
  RecordingDialogs::Record record_;
  // Both start each test empty, which the dialogs treat as a cancelled question. They precede
  // window_ so that they outlive the dialogs it owns.
  std::optional<fs::path> folderAnswer_;
  std::optional<fs::path> reportAnswer_;
  std::unique_ptr<ClinicMainWindow> window_;
};

// The tree holds one file for each verdict: take1 is done, take2 is repairable, and take3, 64
// bytes of text under an audio name, fails. notes.txt is there to be left out, so a check of card
// lists three files.
void FolderViewTest::init()
{
  folder_ = std::make_unique<TemporaryFolder>();
  write(*folder_ / "card/a/take1.wav", cleanWave());
  write(*folder_ / "card/a/take2.au", auFileWithShortDataSize());
  write(*folder_ / "card/b/notes.txt", {'h', 'i'});
  write(*folder_ / "card/b/take3.wav", std::vector<uint8_t>(64, 'x'));
  record_ = {};
  folderAnswer_.reset();
  reportAnswer_.reset();
  window_ = std::make_unique<ClinicMainWindow>();
  window_->setDialogs(std::make_unique<FolderDialogs>(record_, folderAnswer_, reportAnswer_));
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void FolderViewTest::cleanup()
{
  window_.reset();
  folder_.reset();
}

FolderView& FolderViewTest::checked()
{
  FolderView& view = *window_->folderView();
  // The macro returns without a value when it times out, which a function returning a reference
  // cannot do; the lambda called in place takes that return. A timeout then fails the test, yet
  // the caller still gets the view and runs on.
  [&] { QTRY_VERIFY_WITH_TIMEOUT(!view.running(), kCheckTimeout); }();
  return view;
}

void FolderViewTest::openFolderListsAndChecksItsAudioFiles()
{
  QVERIFY(window_->folderDock()->isHidden());
  folderAnswer_ = *folder_ / "card";
  window_->openFolderAction()->trigger();
  QVERIFY(window_->folderDock()->isVisible());
  QVERIFY(window_->folderView()->running());
  QVERIFY(window_->folderView()->cancelButton()->isEnabled());

  FolderView& view = checked();
  const FolderModel& model = *view.model();
  struct Row {
    const char* file;
    const char* format;
    const char* verdict;
    bool finding;
  };
  // In the order of the walk, by path below the folder. notes.txt has no row, and a file that
  // cannot be read as audio keeps its row with an empty format and a finding.
  const Row rows[] = {
      {"a/take1.wav", "WAVE · 16-bit PCM · 44.1 kHz · 2 ch", "done", false},
      {"a/take2.au", "AU · 16-bit PCM · 8 kHz · 1 ch", "repairable", true},
      {"b/take3.wav", "", "failed", true},
  };
  QCOMPARE(model.rowCount(), static_cast<int>(std::size(rows)));
  for (int i = 0; i < model.rowCount(); ++i) {
    const Row& row = rows[i];
    QCOMPARE(cell(model, i, FolderModel::FileColumn), QString::fromUtf8(row.file));
    QCOMPARE(cell(model, i, FolderModel::FormatColumn), QString::fromUtf8(row.format));
    QCOMPARE(QString::fromStdString(model.checkAt(i)->verdict), QString::fromUtf8(row.verdict));
    QCOMPARE(cell(model, i, FolderModel::VerdictColumn), FolderModel::verdictWord(row.verdict));
    QCOMPARE(cell(model, i, FolderModel::FindingColumn).isEmpty(), !row.finding);
    const QIcon icon = qvariant_cast<QIcon>(model.data(model.index(i, FolderModel::VerdictColumn), Qt::DecorationRole));
    QVERIFY(!icon.isNull());
    QVERIFY(!cell(model, i, FolderModel::SizeColumn).isEmpty());
  }
  // 400 bytes of 16-bit stereo at 44.1 kHz; 198 bytes of 16-bit mono at 8 kHz.
  QCOMPARE(cell(model, 0, FolderModel::DurationColumn), QStringLiteral("0:00.0"));
  // No length is known for the failed file, so the cell is blank and not 0:00.0, which is what the
  // 2.3 ms of row 0 round to.
  QCOMPARE(cell(model, 2, FolderModel::DurationColumn), QString());
  QCOMPARE(view.progressBar()->value(), view.progressBar()->maximum());
  // Done: the bar in the platform's colour, not the window's accent.
  QCOMPARE(view.progressBar()->palette().color(QPalette::Highlight),
           QApplication::palette().color(QPalette::Highlight));
  // The equality above would also hold if the window's accent were the platform's colour; this
  // makes sure the two differ.
  QVERIFY(view.progressBar()->palette().color(QPalette::Highlight) !=
          window_->palette().color(QPalette::Highlight));
  QVERIFY(!view.cancelButton()->isEnabled());
  QVERIFY(view.saveReportButton()->isEnabled());
  QVERIFY(view.repairAllButton()->isEnabled());
  QCOMPARE(view.statusText()->text(), QStringLiteral("3 files checked"));
}

void FolderViewTest::selectingAFileShowsItsChart()
{
  window_->examineFolder(*folder_ / "card");
  FolderView& view = checked();
  QCOMPARE(view.model()->rowCount(), 3);
  // Sets the selection without moving the current index, so it is the selection that admits the
  // file. The patient is read on the next line, so admission is done before select returns.
  view.list()->selectionModel()->select(view.model()->index(1, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QCOMPARE(window_->clinic().patientURL(), *folder_ / "card/a/take2.au");
  QVERIFY(window_->chartModel()->rowCount() > 2);
  QVERIFY(window_->repairButton(0)->isEnabled());
  QCOMPARE(window_->patientNameText()->text(), QStringLiteral("take2.au"));
}

void FolderViewTest::droppedFolderIsListed()
{
  // As a drag does: it enters the chart, then drops.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(qStringFromPath(*folder_ / "card/a"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window_->chartTable(), &enter);
  QVERIFY(enter.isAccepted());
  QCOMPARE(enter.dropAction(), Qt::CopyAction);  // never a move: the folder is only read
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window_->chartTable(), &drop);
  QVERIFY(drop.isAccepted());
  QVERIFY(window_->folderDock()->isVisible());
  FolderView& view = checked();
  QCOMPARE(view.folder(), *folder_ / "card/a");
  QCOMPARE(view.model()->rowCount(), 2);

  // A file dragged over the chart is no folder: refused, and the list stays as it is.
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(qStringFromPath(*folder_ / "card/a/take1.wav"))});
  QDragEnterEvent fileEnter(QPoint(10, 10), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window_->chartTable(), &fileEnter);
  QVERIFY(!fileEnter.isAccepted());
  // Still the folder dropped before, though the refused file lies inside it.
  QCOMPARE(view.folder(), *folder_ / "card/a");
}

void FolderViewTest::cancelStopsTheCheck()
{
  // Many more files than the workers hold at once: Cancel leaves most of them unchecked.
  constexpr int kFiles = 2000;
  // Counting from 10000 keeps all names five digits long, so sorting them as text gives the same
  // order as sorting by number: 10000.wav to 11999.wav.
  for (int i = 0; i < kFiles; ++i)
    write(*folder_ / "many" / (std::to_string(10000 + i) + ".wav"), cleanWave());
  window_->folderView()->examineFolder(*folder_ / "many", 1);
  // Clicked right after the start, with no event processed in between, so as few files as possible
  // are done.
  window_->folderView()->cancelButton()->click();
  FolderView& view = checked();
  QVERIFY(view.model()->rowCount() < kFiles);
  QVERIFY(!view.cancelButton()->isEnabled());
  // The count depends on timing and may even be 0, so the wording is built from it: "1 file", but
  // "0 files" and "2 files".
  const int listed = view.model()->rowCount();
  QCOMPARE(view.statusText()->text(),
           QStringLiteral("Cancelled after %1 %2").arg(listed).arg(listed == 1 ? "file" : "files"));
  // The rows that were listed are the first files, in order.
  for (int i = 0; i < view.model()->rowCount(); ++i)
    QCOMPARE(cell(*view.model(), i, FolderModel::FileColumn), QStringLiteral("%1.wav").arg(10000 + i));

  // A new folder replaces the list.
  window_->examineFolder(*folder_ / "card/b");
  // take3.wav is the one audio name in b, so a single row shows that the cancelled list is gone
  // and that a cancelled view can check again.
  QCOMPARE(checked().model()->rowCount(), 1);
}

// Rows arrive a batch at a time, not one a file; the list can be sorted
// while the workers run, the rows that arrive after are merged into the
// order, and the selected file stays selected as they do.
void FolderViewTest::aLargeFolderIsListedInBatchesAndSortsWhileItIsChecked()
{
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) {
    // Every tenth file cannot be diagnosed: the finding column has two values.
    write(*folder_ / "many" / (std::to_string(10000 + i) + ".wav"),
          i % 10 == 0 ? std::vector<uint8_t>(64, 'x') : cleanWave());
  }
  FolderView& view = *window_->folderView();
  FolderModel& model = *view.model();
  int insertions = 0;
  connect(&model, &QAbstractItemModel::rowsInserted, &model, [&insertions] { ++insertions; });

  view.examineFolder(*folder_ / "many", 1);
  // Sorted before the event loop has run, when few or no rows are listed, so nearly the whole
  // order comes from merging later batches in.
  view.list()->sortByColumn(FolderModel::FileColumn, Qt::DescendingOrder);
  QVERIFY(view.running());  // the sort did not wait for the check
  QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, kCheckTimeout);
  // Kept by name, since the row number changes as later files are merged in above it: descending
  // order puts higher names first.
  const QString selected = cell(model, 0, FolderModel::FileColumn);
  view.list()->selectionModel()->select(model.index(0, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QCOMPARE(qStringFromPath(window_->clinic().patientURL().filename()), selected);

  checked();
  QCOMPARE(model.rowCount(), kFiles);
  // At most 299 insertions for 3,000 files, so batches hold more than ten files on average.
  QVERIFY2(insertions < kFiles / 10, qPrintable(QString::number(insertions)));
  for (int i = 0; i < kFiles; ++i)
    QCOMPARE(cell(model, i, FolderModel::FileColumn), QStringLiteral("%1.wav").arg(10000 + kFiles - 1 - i));
  const QModelIndexList selectedRows = view.list()->selectionModel()->selectedRows();
  QCOMPARE(selectedRows.size(), 1);
  QCOMPARE(cell(model, selectedRows.front().row(), FolderModel::FileColumn), selected);

  // By finding, ties in the walk's order; then back to the walk's order.
  view.list()->sortByColumn(FolderModel::FindingColumn, Qt::AscendingOrder);
  // Empty findings sort first. 10000.wav is one of the damaged files, so the first clean one is
  // 10001.wav; the last damaged one is 12990.wav, from i = 2990. The earlier descending order
  // leaves no trace in the ties.
  QVERIFY(cell(model, 0, FolderModel::FindingColumn).isEmpty());
  QCOMPARE(cell(model, 0, FolderModel::FileColumn), QStringLiteral("10001.wav"));
  QCOMPARE(cell(model, kFiles - 1, FolderModel::FileColumn), QStringLiteral("%1.wav").arg(10000 + kFiles - 10));
  // Column -1 means no sort column and brings back the order of the walk.
  view.list()->sortByColumn(-1, Qt::AscendingOrder);
  for (int i = 0; i < kFiles; ++i)
    QCOMPARE(cell(model, i, FolderModel::FileColumn), QStringLiteral("%1.wav").arg(10000 + i));
  QCOMPARE(model.checks().front().path.filename().string(), std::string("10000.wav"));
}

void FolderViewTest::listIsSavedAsTheReport()
{
  window_->examineFolder(*folder_ / "card");
  FolderView& view = checked();
  reportAnswer_ = *folder_ / "report.csv";
  view.saveReportButton()->click();
  QVERIFY(record_.alerts.isEmpty());

  // Opened as binary so that the carriage returns stay: getline strips the line feed alone, which
  // leaves "\r" at the end of each line.
  std::ifstream in(*reportAnswer_, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  QCOMPARE(static_cast<int>(lines.size()), 1 + view.model()->rowCount());
  std::string header;
  for (const std::string_view column : CSVReport::kColumns)
    header += (header.empty() ? "" : ",") + std::string(column);
  QCOMPARE(QString::fromStdString(lines.front()), QString::fromStdString(header + "\r"));
  for (int i = 0; i < view.model()->rowCount(); ++i) {
    std::ostringstream row;
    CSVReport(row).write(*view.model()->checkAt(i));
    // Each CSVReport made here writes its header first. Skipping header.size() + 2 characters
    // passes the names and their "\r\n", and leaves the row as it stands in the saved file.
    const std::string expected = row.str().substr(header.size() + 2);  // past the header row
    // The header is lines[0], so row i is lines[i + 1]. getline took the line feed off, and it is
    // put back before comparing.
    QCOMPARE(QString::fromStdString(lines[static_cast<size_t>(i) + 1] + "\n"), QString::fromStdString(expected));
  }

  // A report that cannot be written is alerted.
  reportAnswer_ = *folder_ / "no-such-folder/report.csv";
  view.saveReportButton()->click();
  QCOMPARE(record_.alerts.size(), 1);
}

void FolderViewTest::aPolicyJudgesTheFolderAndThePatient()
{
  // A malformed policy is an alert naming its place, and nothing is judged.
  const fs::path bad = *folder_ / "bad.toml";
  // The value 'fast' is no number. It starts on the third line at column 6, after "is = ", which
  // gives the 3:6 in the alert.
  std::ofstream(bad) << "[[rule]]\nfield = 'sample_rate'\nis = 'fast'\n";
  QVERIFY(!window_->loadPolicy(bad));
  QCOMPARE(record_.alerts.size(), 1);
  QVERIFY2(record_.alerts.front().startsWith(QString::fromStdString(bad.string() + ":3:6: ")),
           qPrintable(record_.alerts.front()));
  QVERIFY(window_->policies() == nullptr);

  window_->examineFolder(*folder_ / "card");
  checked();
  const fs::path policy = *folder_ / "cd.toml";
  // The first rule gives no level and its miss counts as a fail; the second asks for a LIST chunk
  // and its miss is a warning.
  std::ofstream(policy) << "name = 'CD'\n[[rule]]\nname = '44.1 kHz'\nfield = 'sample_rate'\nis = 44100\n"
                           "[[rule]]\nfield = 'chunk.LIST'\npresent = true\nlevel = 'warn'\n";
  QVERIFY(window_->loadPolicy(policy));
  FolderView& view = checked();  // the folder is checked again, judged this time
  FolderModel& model = *view.model();
  QVERIFY(!view.list()->isColumnHidden(FolderModel::PolicyColumn));
  QCOMPARE(model.rowCount(), 3);
  QCOMPARE(cell(model, 0, FolderModel::FileColumn), QStringLiteral("a/take1.wav"));
  QCOMPARE(cell(model, 0, FolderModel::PolicyColumn), QStringLiteral("warn"));  // 44.1 kHz, no LIST
  QCOMPARE(cell(model, 1, FolderModel::PolicyColumn), QStringLiteral("fail"));  // an AU of 8000 Hz
  QVERIFY(cell(model, 1, FolderModel::PolicyColumn, Qt::ToolTipRole).contains(QStringLiteral("CD: 44.1 kHz")));

  reportAnswer_ = *folder_ / "report.csv";
  view.saveReportButton()->click();
  std::ifstream in(*reportAnswer_, std::ios::binary);
  std::string header, first;
  std::getline(in, header);
  std::getline(in, first);
  QVERIFY(QString::fromStdString(header).endsWith(QStringLiteral(",audio_md5,policy_pass,policy_failed\r")));
  // A warning still passes: take1.wav lacks a LIST chunk, yet policy_pass is true and
  // policy_failed is empty.
  QVERIFY2(QString::fromStdString(first).endsWith(QStringLiteral(",true,\r")), first.c_str());

  // The patient's summary page tells what it did not pass.
  window_->admitPatient(*folder_ / "card/a/take2.au");
  const QModelIndex summary = window_->chartTable()->model()->index(window_->chartTable()->model()->rowCount() - 1, 0);
  window_->chartTable()->selectionModel()->setCurrentIndex(summary, QItemSelectionModel::ClearAndSelect);
  const QString page = window_->entryDetails()->toPlainText();
  QVERIFY2(page.contains(QStringLiteral("Policy: fail")), qPrintable(page));
  QVERIFY2(page.contains(QStringLiteral("CD: 44.1 kHz (found 8000)")), qPrintable(page));
}

void FolderViewTest::formatsDurationsAndVerdictsReadAsWords()
{
  struct Duration {
    std::optional<double> seconds;
    const char* text;
  };
  // 59.96 rounds to 60.0 and has to carry into the minutes, giving 1:00.0 and not 0:60.0. From an
  // hour up the tenths are dropped: 3723.4 is 1 h, 2 min and 3 s. An unknown or negative length
  // gives no text.
  const Duration durations[] = {
      {std::nullopt, ""}, {0.0, "0:00.0"}, {4.24, "0:04.2"}, {59.96, "1:00.0"},
      {723.0, "12:03.0"}, {3723.4, "1:02:03"}, {-1.0, ""},
  };
  for (const Duration& duration : durations)
    QCOMPARE(FolderModel::durationText(duration.seconds), QString::fromUtf8(duration.text));

  struct Format {
    AudioFacts facts;
    const char* text;
  };
  const auto facts = [](FileContainer container, std::optional<uint32_t> encoding, std::optional<SampleKind> kind,
                        std::optional<uint32_t> bits, std::optional<double> rate, std::optional<uint32_t> channels) {
    AudioFacts made;
    made.container = container;
    made.encoding = encoding;
    made.sampleKind = kind;
    made.bitsPerSample = bits;
    made.sampleRate = rate;
    made.channels = channels;
    return made;
  };
  // Parts with no value are left out, down to the bare "RF64" or nothing at all. Sample width is
  // shown for PCM and float but not for µ-law or ADPCM, even when it is known. The last code with
  // a value is shown as its four characters: 0x6F707573 is the bytes of "opus".
  const Format formats[] = {
      {facts(FileContainer::WAVE, 1, SampleKind::signedInteger, 24, 48000, 2), "WAVE · 24-bit PCM · 48 kHz · 2 ch"},
      {facts(FileContainer::Wave64, 3, SampleKind::floatingPoint, 32, 96000, 6), "Wave64 · 32-bit float · 96 kHz · 6 ch"},
      {facts(FileContainer::AIFFC, 0x756C6177, SampleKind::muLaw, 8, 22050, 1), "AIFF-C · µ-law · 22.05 kHz · 1 ch"},
      {facts(FileContainer::WAVE, 0x11, SampleKind::other, 4, 44100, 2), "WAVE · IMA ADPCM · 44.1 kHz · 2 ch"},
      {facts(FileContainer::CAF, 0x6F707573, std::nullopt, std::nullopt, 48000, 2), "CAF · “opus” · 48 kHz · 2 ch"},
      {facts(FileContainer::RF64, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt), "RF64"},
      {AudioFacts{}, ""},
  };
  for (const Format& format : formats)
    QCOMPARE(QString::fromStdString(FormatDescription::of(format.facts)), QString::fromUtf8(format.text));
}

void FolderViewTest::sortsByEveryColumn()
{
  // Three clean files of different lengths and rates, a damaged one and no audio file.
  write(*folder_ / "sorts/a.wav", RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("data", std::vector<uint8_t>(16000, 1)));
  // Lengths come from bytes over frame size and rate: a has 16,000 / 2 / 8,000 = 1 s, b 1,920 / 4
  // / 48,000 = 0.01 s, c about 0.012 s and e 88,200 / 2 / 44,100 = 1 s. So a and e tie on length
  // though their sizes differ.
  write(*folder_ / "sorts/b.wav", RIFFFile().chunk("fmt ", fmtPCM(2, 48000, 16)).chunk("data", std::vector<uint8_t>(1920, 1)));
  write(*folder_ / "sorts/c.au", auFileWithShortDataSize());
  write(*folder_ / "sorts/d.wav", std::vector<uint8_t>(64, 'x'));
  write(*folder_ / "sorts/e.wav", RIFFFile().chunk("fmt ", fmtPCM(1, 44100, 16)).chunk("data", std::vector<uint8_t>(88200, 1)));
  window_->examineFolder(*folder_ / "sorts");
  FolderView& view = checked();
  FolderModel& model = *view.model();
  QCOMPARE(model.rowCount(), 5);
  struct Sort {
    int column;
    Qt::SortOrder order;
    const char* files;  // the first letters of the names, top to bottom
  };
  // Ties keep the walk's order, so a comes before e by duration, and before b and e by verdict.
  // Sizes have no ties, and the two size orders mirror each other.
  const Sort sorts[] = {
      {FolderModel::FileColumn, Qt::DescendingOrder, "edcba"},
      {FolderModel::VerdictColumn, Qt::AscendingOrder, "abecd"},   // done, repairable, failed; ties by name
      {FolderModel::DurationColumn, Qt::AscendingOrder, "dbcae"},  // none, 0.01 s, 0.012 s, 1 s, 1 s
      {FolderModel::SizeColumn, Qt::DescendingOrder, "eabcd"},
      {FolderModel::SizeColumn, Qt::AscendingOrder, "dcbae"},
      {-1, Qt::AscendingOrder, "abcde"},
  };
  for (const Sort& sort : sorts) {
    view.list()->sortByColumn(sort.column, sort.order);
    QString order;
    for (int row = 0; row < model.rowCount(); ++row)
      order += cell(model, row, FolderModel::FileColumn).front();
    QCOMPARE(order, QString::fromUtf8(sort.files));
  }
}

void FolderViewTest::filtersByVerdictAndSearchesNames()
{
  // i = 0, 5, 10 and 15 get AU bytes under a .wav name, so c adds 4 repairable files and 16 clean
  // ones to the three of init.
  for (int i = 0; i < 20; ++i)
    write(*folder_ / "card/c" / (std::to_string(100 + i) + ".wav"), i % 5 == 0 ? auFileWithShortDataSize() : cleanWave());
  window_->examineFolder(*folder_ / "card");
  FolderView& view = checked();
  FolderModel& model = *view.model();
  QCOMPARE(model.rowCount(), 23);
  view.list()->sortByColumn(FolderModel::FileColumn, Qt::AscendingOrder);
  // An AU file named .wav is still an AU file: the extension only chooses it.
  const int first = 3;  // a/take1.wav, a/take2.au, b/take3.wav, then c/...
  // 100.wav is one of the AU files, so some filters below show it and others hide it, and the
  // selection can be followed through both cases.
  view.list()->selectionModel()->select(model.index(first, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QCOMPARE(window_->clinic().patientURL(), *folder_ / "card/c/100.wav");
  // Counted from after the selection above, so that a filter which brings the file back and
  // selects it again would show up if it admitted the file anew.
  int admissions = 0;
  connect(&view, &FolderView::fileSelected, &view, [&admissions] { ++admissions; });

  struct Filter {
    FolderModel::Show show;
    const char* search;
    int rows;
  };
  // Of 23 files 17 are done (take1 and 16 in c), 5 repairable (take2 and 4 in c) and 1 failed.
  // Files that need attention are the last two groups, 5 + 1 = 6. The search is matched against
  // the path below the folder: "C/11" finds c/110.wav to c/119.wav.
  const Filter filters[] = {
      {FolderModel::Show::needsAttention, "", 6},  // take2, take3 and four AU takes
      {FolderModel::Show::repairable, "", 5},
      {FolderModel::Show::failed, "", 1},
      {FolderModel::Show::done, "", 17},
      {FolderModel::Show::all, "C/11", 10},  // any case
      {FolderModel::Show::needsAttention, "c/", 4},
      {FolderModel::Show::all, "no such name", 0},
      {FolderModel::Show::all, "", 23},
  };
  for (const Filter& filter : filters) {
    const int choice = view.verdictFilter()->findData(static_cast<int>(filter.show));
    QVERIFY(choice >= 0);
    // Both controls are set each time, since either keeps its last value and the two filters
    // combine.
    view.verdictFilter()->setCurrentIndex(choice);
    view.searchBox()->setText(QString::fromUtf8(filter.search));
    QCOMPARE(model.rowCount(), filter.rows);
    for (int row = 0; row < model.rowCount(); ++row) {
      QVERIFY(FolderModel::shows(filter.show, *model.checkAt(row)));
      QVERIFY(cell(model, row, FolderModel::FileColumn).contains(QString::fromUtf8(filter.search), Qt::CaseInsensitive));
    }
    // Still sorted by name.
    for (int row = 1; row < model.rowCount(); ++row)
      QVERIFY(cell(model, row - 1, FolderModel::FileColumn) < cell(model, row, FolderModel::FileColumn));
    // The selected file is selected whenever it is shown, and not admitted again.
    const QModelIndexList selected = view.list()->selectionModel()->selectedRows();
    bool listed = false;
    for (int row = 0; row < model.rowCount(); ++row)
      listed = listed || model.checkAt(row)->path == *folder_ / "card/c/100.wav";
    // Hidden, the file leaves the selection empty and no neighbour takes its place; shown again,
    // it is selected again.
    QVERIFY2(selected.size() == (listed ? 1 : 0), filter.search);
    if (listed)
      QCOMPARE(model.checkAt(selected.front().row())->path, *folder_ / "card/c/100.wav");
  }
  QCOMPARE(admissions, 0);
  QVERIFY(view.statusText()->text().startsWith(QStringLiteral("23 files checked")));

  // Files that arrive while a filter is on are filtered too.
  view.verdictFilter()->setCurrentIndex(view.verdictFilter()->findData(static_cast<int>(FolderModel::Show::repairable)));
  window_->examineFolder(*folder_ / "card");
  QCOMPARE(checked().model()->rowCount(), 5);
  // checks() keeps all 23, filtered or not; rowCount() tells what is shown.
  QCOMPARE(model.checks().size(), size_t{23});
}

void FolderViewTest::keysMoveTheSelectionAndEachFileOpensAsItWouldAlone()
{
  window_->examineFolder(*folder_ / "card");
  FolderView& view = checked();
  QTreeView& list = *view.list();
  list.setFocus();
  list.setCurrentIndex(view.model()->index(0, 0));
  QCOMPARE(window_->clinic().patientURL(), *folder_ / "card/a/take1.wav");
  window_->inspector()->setCurrentIndex(1);  // the Bytes tab
  QTest::keyClick(&list, Qt::Key_Down);
  QCOMPARE(window_->clinic().patientURL(), *folder_ / "card/a/take2.au");

  // As when the file is opened by itself: the chunk map, the first finding
  // selected, and the tab that was chosen.
  const int selected = window_->selectedRow();
  // Choosing with no earlier row gives the expected answer, and the next line pins it to an error
  // row in case both sides were wrong alike.
  QCOMPARE(selected, ChartRowChoice::choose(window_->chartModel()->chart(), std::nullopt));
  QCOMPARE(window_->chartModel()->entryAt(selected)->kind(), std::string("error"));
  QVERIFY(!window_->chunkMap()->segments().empty());
  QCOMPARE(window_->chunkMap()->selectedRow(), selected);
  QCOMPARE(window_->inspector()->currentIndex(), 1);
  const size_t segments = window_->chunkMap()->segments().size();
  ClinicMainWindow alone;
  alone.admitPatient(*folder_ / "card/a/take2.au");
  QCOMPARE(alone.selectedRow(), selected);
  QCOMPARE(alone.chunkMap()->segments().size(), segments);

  QTest::keyClick(&list, Qt::Key_End);
  QCOMPARE(window_->clinic().patientURL(), *folder_ / "card/b/take3.wav");
  QTest::keyClick(&list, Qt::Key_Up);
  QCOMPARE(window_->clinic().patientURL(), *folder_ / "card/a/take2.au");

  // Ctrl+F goes to the search; Return back to the list.
  QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
  QVERIFY(view.searchBox()->hasFocus());
  QTest::keyClicks(view.searchBox(), QStringLiteral("take3"));
  QTest::keyClick(view.searchBox(), Qt::Key_Return);
  QVERIFY(list.hasFocus());
  QCOMPARE(view.model()->rowCount(), 1);
}

void FolderViewTest::contextMenuCopiesThePathAndRevealsTheFile()
{
  window_->examineFolder(*folder_ / "card");
  FolderView& view = checked();
  std::vector<fs::path> revealed;
  // Replaces the step that would show the file on the desktop with one that records the path.
  view.setReveal([&revealed](const fs::path& path) { revealed.push_back(path); });
  view.list()->setCurrentIndex(view.model()->index(1, FolderModel::FileColumn));
  QVERIFY(view.contextMenu()->actions().contains(view.revealAction()));
  QVERIFY(view.contextMenu()->actions().contains(view.copyPathAction()));
  view.copyPathAction()->trigger();
  QCOMPARE(QApplication::clipboard()->text(), qStringFromPath(*folder_ / "card/a/take2.au"));
  view.revealAction()->trigger();
  QCOMPARE(revealed, std::vector<fs::path>{*folder_ / "card/a/take2.au"});
}

namespace {

std::vector<uint8_t> read(const fs::path& file)
{
  // A file that cannot be opened gives an empty vector, the same as an empty file. The second
  // brace pair is the end-of-stream iterator.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The 16-bit samples libsndfile reads from FILE; none when it cannot open it.
std::vector<short> samplesOf(const fs::path& file)
{
  // Zeroed because libsndfile wants format to be 0 when it opens a file for reading; sf_open then
  // fills in frames and channels.
  SF_INFO info{};
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
  if (sound == nullptr)
    return {};
  std::vector<short> samples(static_cast<size_t>(info.frames * info.channels));
  sf_read_short(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(sound);
  return samples;
}

}  // namespace

void FolderViewTest::repairAllWritesEveryRepairableFilesCopy()
{
  // A level deeper than init's files, so the copy needs folders that do not exist yet below the
  // destination.
  write(*folder_ / "card/b/deep/take4.au", auFileWithShortDataSize());
  window_->examineFolder(*folder_ / "card");
  FolderView& view = checked();
  const std::vector<uint8_t> before = read(*folder_ / "card/a/take2.au");
  std::vector<fs::path> revealed;
  view.setReveal([&revealed](const fs::path& path) { revealed.push_back(path); });
  reportAnswer_ = *folder_ / "copies";
  view.repairAllButton()->click();
  // Still repairing when the click returns, so the wait below cannot pass before the work starts.
  // A running repair can be cancelled but not started twice.
  QVERIFY(view.repairing());
  QVERIFY(!view.repairAllButton()->isEnabled());
  QVERIFY(view.cancelButton()->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!view.repairing(), kCheckTimeout);
  QVERIFY(record_.alerts.isEmpty());

  // Each repairable file's copy at its path below the folder, read back by
  // libsndfile sample for sample against the source's audio bytes. The
  // sources are as they were.
  for (const char* name : {"a/take2.au", "b/deep/take4.au"}) {
    const fs::path copy = *folder_ / "copies" / name;
    QVERIFY2(fs::exists(copy), name);
    const std::vector<short> samples = samplesOf(copy);
    QVERIFY(samples.size() >= 99);
    const std::vector<uint8_t> source = read(*folder_ / "card" / name);
    // The audio is the last 200 bytes of the source, high byte first: bytes 1 and 2 make the
    // sample 1 × 256 + 2 = 258. Up to 100 samples stay inside it, since 2 × 99 + 1 = 199.
    const size_t audio = source.size() - 200;
    for (size_t i = 0; i < samples.size(); ++i)
      QCOMPARE(samples[i], static_cast<short>(source[audio + 2 * i] << 8 | source[audio + 2 * i + 1]));
  }
  QCOMPARE(read(*folder_ / "card/a/take2.au"), before);
  QVERIFY(!fs::exists(*folder_ / "copies/a/take1.wav"));  // done: no copy
  QVERIFY(!fs::exists(*folder_ / "copies/b/take3.wav"));  // failed: nothing to repair

  RepairAllSummary* summary = view.repairSummary();
  QVERIFY(summary != nullptr);
  // take2 and take4 are copied; take1, which is done, and take3, which failed, are the two left
  // alone. A failed check is not a failed repair.
  QCOMPARE(summary->headlineText()->text(), QStringLiteral("2 repaired copies written, 0 files failed, 2 files left alone."));
  QVERIFY(summary->report()->toPlainText().contains(QStringLiteral("deep/take4.au")));
  summary->showFolderButton()->click();
  QCOMPARE(revealed, std::vector<fs::path>{*folder_ / "copies"});
}

void FolderViewTest::repairAllCanBeCancelledAndRefusesTheCheckedFolder()
{
  constexpr int kFiles = 200;
  for (int i = 0; i < kFiles; ++i)
    write(*folder_ / "many" / (std::to_string(10000 + i) + ".au"), auFileWithShortDataSize());
  window_->examineFolder(*folder_ / "many");
  FolderView& view = checked();
  QCOMPARE(view.model()->rowCount(), kFiles);

  // Not into the folder checked.
  reportAnswer_ = *folder_ / "many";
  // The refusal comes before any repair starts, with one alert, so no wait is needed.
  view.repairAllButton()->click();
  QVERIFY(!view.repairing());
  QCOMPARE(record_.alerts.size(), 1);

  reportAnswer_ = *folder_ / "copies";
  view.repairAllButton()->click();
  QVERIFY(view.repairing());
  // Clicked as soon as the repair is running, so that the cancel comes while most of the 200 files
  // are still to do.
  view.cancelButton()->click();
  QTRY_VERIFY_WITH_TIMEOUT(!view.repairing(), kCheckTimeout);
  RepairAllSummary* summary = view.repairSummary();
  QVERIFY(summary != nullptr);
  QVERIFY2(summary->headlineText()->text().contains(QStringLiteral("Cancelled before")),
           qPrintable(summary->headlineText()->text()));
  size_t copies = 0;
  // The iterator throws when the folder is missing, so this also needs the destination to exist
  // after an early cancel.
  for (const auto& entry : fs::directory_iterator(*folder_ / "copies")) {
    QVERIFY(!samplesOf(entry.path()).empty());  // every copy written is whole
    ++copies;
  }
  // None written is fine too; all 200 would mean that Cancel did nothing.
  QVERIFY(copies < kFiles);
  QVERIFY(view.repairAllButton()->isEnabled());
}

}  // namespace auscult::test

QTEST_MAIN(auscult::test::FolderViewTest)
#include "FolderViewTest.moc"
