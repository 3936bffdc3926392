// The folder view on the offscreen platform: a folder opened from the File
// menu or dropped on the chart is listed and checked by workers, a file
// selected in the list shows its chart, a check can be cancelled, and the
// list is saved as the command line's CSV report.
#include "AppTestSupport.h"
#include "app/ChartModel.h"
#include "app/ClinicMainWindow.h"
#include "app/FolderModel.h"
#include "app/FolderView.h"
#include "clinic/CSVReport.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"

#include <QAction>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>

#include <fstream>
#include <sstream>

namespace auscult::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCheckTimeout = 60000;  // milliseconds: a bound on a hang, not a measure

std::vector<uint8_t> cleanWave()
{
  return RIFFFile().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", std::vector<uint8_t>(400, 7));
}

void write(const fs::path& file, const std::vector<uint8_t>& bytes)
{
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The recording dialogs, answering the folder and report questions too.
class FolderDialogs : public RecordingDialogs {
public:
  FolderDialogs(Record& record, std::optional<fs::path>& folder, std::optional<fs::path>& report)
      : RecordingDialogs(record), folder_(folder), report_(report)
  {
  }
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

private:
  std::optional<fs::path>& folder_;
  std::optional<fs::path>& report_;
};

QString cell(const FolderModel& model, int row, int column, int role = Qt::DisplayRole)
{
  return model.data(model.index(row, column), role).toString();
}

}  // namespace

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

private:
  // The window's folder view once its check has ended.
  FolderView& checked();

  std::unique_ptr<TemporaryFolder> folder_;
  RecordingDialogs::Record record_;
  std::optional<fs::path> folderAnswer_;
  std::optional<fs::path> reportAnswer_;
  std::unique_ptr<ClinicMainWindow> window_;
};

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
  const Row rows[] = {
      {"a/take1.wav", "WAVE 0x0001", "done", false},
      {"a/take2.au", "AU 3", "repairable", true},
      {"b/take3.wav", "", "failed", true},
  };
  QCOMPARE(model.rowCount(), static_cast<int>(std::size(rows)));
  for (int i = 0; i < model.rowCount(); ++i) {
    const Row& row = rows[i];
    QCOMPARE(cell(model, i, FolderModel::FileColumn), QString::fromUtf8(row.file));
    QCOMPARE(cell(model, i, FolderModel::FormatColumn), QString::fromUtf8(row.format));
    QCOMPARE(QString::fromStdString(model.checkAt(i)->verdict), QString::fromUtf8(row.verdict));
    QCOMPARE(cell(model, i, FolderModel::FindingColumn).isEmpty(), !row.finding);
    const QIcon icon = qvariant_cast<QIcon>(model.data(model.index(i, FolderModel::FileColumn), Qt::DecorationRole));
    QVERIFY(!icon.isNull());
  }
  QCOMPARE(view.progressBar()->value(), view.progressBar()->maximum());
  QVERIFY(!view.cancelButton()->isEnabled());
  QVERIFY(view.saveReportButton()->isEnabled());
  QVERIFY(view.statusText()->text().contains(QLatin1String("3")));
}

void FolderViewTest::selectingAFileShowsItsChart()
{
  window_->examineFolder(*folder_ / "card");
  FolderView& view = checked();
  QCOMPARE(view.model()->rowCount(), 3);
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
  QCOMPARE(view.folder(), *folder_ / "card/a");
}

void FolderViewTest::cancelStopsTheCheck()
{
  // Many more files than the workers hold at once: Cancel leaves most of them unchecked.
  constexpr int kFiles = 2000;
  for (int i = 0; i < kFiles; ++i)
    write(*folder_ / "many" / (std::to_string(10000 + i) + ".wav"), cleanWave());
  window_->folderView()->examineFolder(*folder_ / "many", 1);
  window_->folderView()->cancelButton()->click();
  FolderView& view = checked();
  QVERIFY(view.model()->rowCount() < kFiles);
  QVERIFY(!view.cancelButton()->isEnabled());
  QCOMPARE(view.statusText()->text(),
           QString::fromStdString(QORLocalizedFormat("FolderView_cancelled", view.model()->rowCount())));
  // The rows that were listed are the first files, in order.
  for (int i = 0; i < view.model()->rowCount(); ++i)
    QCOMPARE(cell(*view.model(), i, FolderModel::FileColumn), QStringLiteral("%1.wav").arg(10000 + i));

  // A new folder replaces the list.
  window_->examineFolder(*folder_ / "card/b");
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
  view.list()->sortByColumn(FolderModel::FileColumn, Qt::DescendingOrder);
  QVERIFY(view.running());  // the sort did not wait for the check
  QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, kCheckTimeout);
  const QString selected = cell(model, 0, FolderModel::FileColumn);
  view.list()->selectionModel()->select(model.index(0, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QCOMPARE(qStringFromPath(window_->clinic().patientURL().filename()), selected);

  checked();
  QCOMPARE(model.rowCount(), kFiles);
  QVERIFY2(insertions < kFiles / 10, qPrintable(QString::number(insertions)));
  for (int i = 0; i < kFiles; ++i)
    QCOMPARE(cell(model, i, FolderModel::FileColumn), QStringLiteral("%1.wav").arg(10000 + kFiles - 1 - i));
  const QModelIndexList selectedRows = view.list()->selectionModel()->selectedRows();
  QCOMPARE(selectedRows.size(), 1);
  QCOMPARE(cell(model, selectedRows.front().row(), FolderModel::FileColumn), selected);

  // By finding, ties in the walk's order; then back to the walk's order.
  view.list()->sortByColumn(FolderModel::FindingColumn, Qt::AscendingOrder);
  QVERIFY(cell(model, 0, FolderModel::FindingColumn).isEmpty());
  QCOMPARE(cell(model, 0, FolderModel::FileColumn), QStringLiteral("10001.wav"));
  QCOMPARE(cell(model, kFiles - 1, FolderModel::FileColumn), QStringLiteral("%1.wav").arg(10000 + kFiles - 10));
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
    const std::string expected = row.str().substr(header.size() + 2);  // past the header row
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
  std::ofstream(bad) << "[[rule]]\nfield = 'sample_rate'\nis = 'fast'\n";
  QVERIFY(!window_->loadPolicy(bad));
  QCOMPARE(record_.alerts.size(), 1);
  QVERIFY2(record_.alerts.front().startsWith(QString::fromStdString(bad.string() + ":3:6: ")),
           qPrintable(record_.alerts.front()));
  QVERIFY(window_->policies() == nullptr);

  window_->examineFolder(*folder_ / "card");
  checked();
  const fs::path policy = *folder_ / "cd.toml";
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
  QVERIFY2(QString::fromStdString(first).endsWith(QStringLiteral(",true,\r")), first.c_str());

  // The patient's summary page tells what it did not pass.
  window_->admitPatient(*folder_ / "card/a/take2.au");
  const QModelIndex summary = window_->chartTable()->model()->index(window_->chartTable()->model()->rowCount() - 1, 0);
  window_->chartTable()->selectionModel()->setCurrentIndex(summary, QItemSelectionModel::ClearAndSelect);
  const QString page = window_->entryDetails()->toPlainText();
  QVERIFY2(page.contains(QStringLiteral("Policy: fail")), qPrintable(page));
  QVERIFY2(page.contains(QStringLiteral("CD: 44.1 kHz (found 8000)")), qPrintable(page));
}

}  // namespace auscult::test

QTEST_MAIN(auscult::test::FolderViewTest)
#include "FolderViewTest.moc"
