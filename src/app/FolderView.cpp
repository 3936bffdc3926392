/*
 * Shows the examination of a folder as a growing list, with a filter, a report and a repair of the
 * whole list. A run's thread walks the folder and puts finished checks into finished_ under
 * finishedMutex_; a timer on the window's thread moves them into the model, and runEnded takes the
 * last ones. Widgets and model are touched on the window's thread only. An examination and a
 * repair exclude each other, and updateButtons must follow each change between busy and idle.
 */
#include "app/FolderView.h"

#include "app/ClinicDialogs.h"
#include "app/CountedText.h"
#include "app/FolderModel.h"
#include "app/FolderRepair.h"
#include "app/RepairAllSummary.h"
#include "clinic/CSVReport.h"
#include "platform/FolderWalk.h"
#include "platform/QORLocalizedString.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <fstream>

namespace auscult {
namespace {

QString text(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

// The filter's choices, in the order the box lists them.
struct FilterChoice {
  FolderModel::Show show;
  const char* key;
};
constexpr FilterChoice kFilterChoices[] = {
    {FolderModel::Show::all, "FolderView_show_all"},
    {FolderModel::Show::needsAttention, "FolderView_show_needsAttention"},
    {FolderModel::Show::done, "FolderView_verdict_done"},
    {FolderModel::Show::flawed, "FolderView_verdict_flawed"},
    {FolderModel::Show::repairable, "FolderView_verdict_repairable"},
    {FolderModel::Show::broken, "FolderView_verdict_broken"},
    {FolderModel::Show::failed, "FolderView_verdict_failed"},
    {FolderModel::Show::skipped, "FolderView_verdict_skipped"},
};

// The folder holding PATH opened in the file manager.
void openContainingFolder(const std::filesystem::path& path)
{
  // A directory is opened itself, a file's parent in place of the file.
  const std::filesystem::path folder = std::filesystem::is_directory(path) ? path : path.parent_path();
  QDesktopServices::openUrl(QUrl::fromLocalFile(qStringFromPath(folder)));
}

}  // namespace

FolderView::FolderView(QWidget* parent) : QWidget(parent), reveal_(openContainingFolder)
{
  model_ = new FolderModel(this);
  list_ = new QTreeView;
  list_->setModel(model_);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setIconSize(QSize(16, 16));
  list_->setAccessibleName(text("FolderView_accessibleName"));
  list_->header()->setStretchLastSection(true);
  list_->setColumnWidth(FolderModel::VerdictColumn, 104);
  list_->setColumnWidth(FolderModel::FileColumn, 170);
  list_->setColumnWidth(FolderModel::FormatColumn, 210);
  list_->setColumnWidth(FolderModel::DurationColumn, 64);
  list_->setColumnWidth(FolderModel::SizeColumn, 72);
  // The Policy column, when shown, sits before the stretched finding.
  list_->header()->moveSection(FolderModel::PolicyColumn, FolderModel::FindingColumn);
  list_->setColumnHidden(FolderModel::PolicyColumn, true);
  // Sorted by a column header's click, a third click back to the walk's order.
  list_->header()->setSortIndicatorClearable(true);
  // Set before sorting is enabled, because enabling it sorts at once by the indicator's current
  // column.
  list_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  list_->setSortingEnabled(true);
  // Connected after setModel, which gives the view a new selection model.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FolderView::selectionChanged);

  verdictFilter_ = new QComboBox;
  // The filter travels as the item's data, so filterChanged does not depend on the order of the
  // entries.
  for (const FilterChoice& choice : kFilterChoices)
    verdictFilter_->addItem(text(choice.key), static_cast<int>(choice.show));
  verdictFilter_->setAccessibleName(text("FolderView_filter"));
  // Connected only after the items are in: the first one added changes the current index, and
  // filterChanged would then run before searchBox_ exists.
  connect(verdictFilter_, &QComboBox::currentIndexChanged, this, &FolderView::filterChanged);
  searchBox_ = new QLineEdit;
  searchBox_->setPlaceholderText(text("FolderView_search"));
  searchBox_->setAccessibleName(text("FolderView_search"));
  searchBox_->setClearButtonEnabled(true);
  connect(searchBox_, &QLineEdit::textChanged, this, &FolderView::filterChanged);
  // Ctrl+F searches; Down from the search goes to the list.
  auto* find = new QShortcut(QKeySequence::Find, this, [this] {
    searchBox_->setFocus(Qt::ShortcutFocusReason);
    searchBox_->selectAll();
  });
  // Find works only while the focus is within this view, which leaves the shortcut free elsewhere
  // in the window.
  find->setContext(Qt::WidgetWithChildrenShortcut);
  connect(searchBox_, &QLineEdit::returnPressed, list_, [this] { list_->setFocus(Qt::OtherFocusReason); });

  copyPathAction_ = new QAction(text("FolderView_copyPath"), this);
  copyPathAction_->setShortcut(QKeySequence::Copy);
  // Copy applies only when the list itself has the focus, so the search box keeps its own copy of
  // selected text. The list must own the action for that, hence the addAction below.
  copyPathAction_->setShortcutContext(Qt::WidgetShortcut);
  connect(copyPathAction_, &QAction::triggered, this, [this] {
    const std::filesystem::path file = currentFile();
    if (!file.empty())
      QApplication::clipboard()->setText(qStringFromPath(file));
  });
  revealAction_ = new QAction(text("FolderView_reveal"), this);
  connect(revealAction_, &QAction::triggered, this, [this] {
    const std::filesystem::path file = currentFile();
    if (!file.empty() && reveal_)
      reveal_(file);
  });
  list_->addAction(copyPathAction_);
  contextMenu_ = new QMenu(this);
  contextMenu_->addAction(revealAction_);
  contextMenu_->addAction(copyPathAction_);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& where) {
    const QModelIndex index = list_->indexAt(where);
    // The empty area below the rows gets no menu.
    if (!index.isValid())
      return;
    // Both actions work on currentFile(), so the clicked row has to become the current one first.
    // This also selects it, as a left click would.
    list_->setCurrentIndex(index);
    contextMenu_->popup(list_->viewport()->mapToGlobal(where));
  });

  progressBar_ = new QProgressBar;
  progressBar_->setTextVisible(false);
  // A range of 0 to 0 would make the bar show an endless busy animation, so the range is kept at
  // least 1 wide here and wherever else it is set.
  progressBar_->setRange(0, 1);
  statusText_ = new QLabel;
  statusText_->setWordWrap(true);
  cancelButton_ = new QPushButton(text("FolderView_cancel"));
  cancelButton_->setEnabled(false);
  connect(cancelButton_, &QPushButton::clicked, this, &FolderView::cancel);
  saveReportButton_ = new QPushButton(text("FolderView_saveReport"));
  saveReportButton_->setEnabled(false);
  connect(saveReportButton_, &QPushButton::clicked, this, &FolderView::saveReportRequested);
  repairAllButton_ = new QPushButton(text("FolderView_repairAll"));
  repairAllButton_->setEnabled(false);
  repairAllButton_->setToolTip(text("FolderView_repairAll_tip"));
  connect(repairAllButton_, &QPushButton::clicked, this, &FolderView::repairAllRequested);
  repair_ = new FolderRepair(this);
  connect(repair_, &FolderRepair::finished, this, &FolderView::repairEnded);
  // FolderRepair signals only its end, so the progress in between is polled from its counters.
  repairTimer_ = new QTimer(this);
  repairTimer_->setInterval(200);
  connect(repairTimer_, &QTimer::timeout, this, [this] {
    progressBar_->setRange(0, static_cast<int>(std::max<size_t>(repair_->total(), 1)));
    progressBar_->setValue(static_cast<int>(repair_->done()));
  });

  auto* filters = new QHBoxLayout;
  filters->addWidget(verdictFilter_);
  filters->addWidget(searchBox_, 1);
  auto* controls = new QHBoxLayout;
  controls->addWidget(progressBar_, 1);
  controls->addWidget(cancelButton_);
  controls->addWidget(repairAllButton_);
  controls->addWidget(saveReportButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(filters);
  layout->addWidget(list_, 1);
  layout->addWidget(statusText_);
  layout->addLayout(controls);
  // Room for a name, the format and the start of the finding.
  setMinimumWidth(400);

  // Often enough that the list seems to grow as the files are done, seldom
  // enough that adding rows takes little of the window's time.
  listingTimer_ = new QTimer(this);
  listingTimer_->setInterval(100);
  connect(listingTimer_, &QTimer::timeout, this, &FolderView::takeFinishedChecks);
}

// The run's thread uses this object and batch_, so it has to be joined before either is destroyed.
// The repair is a child object and waits for its own worker.
FolderView::~FolderView()
{
  cancel();
  joinRun();
}

void FolderView::examineFolder(const std::filesystem::path& folder, unsigned workers)
{
  if (repair_->running())
    return;  // the list is the one being repaired
  // The old thread holds a raw pointer to batch_, so it must have ended before batch_ is replaced
  // below. Cancelling first keeps the wait short.
  cancel();
  joinRun();
  folder_ = folder;
  // An index from the old list would point to another file in the new one.
  selectedCheck_ = -1;
  model_->clear();
  {
    std::lock_guard lock(finishedMutex_);
    finished_.clear();  // what a cancelled run handed over last
  }
  // A cancelled run may still have its runEnded queued. It carries the old number, so it cannot
  // end the new run.
  const unsigned run = ++run_;
  running_ = true;
  batch_ = std::make_unique<ExaminationBatch>(AudioFileChoice(), workers);
  if (policies_) {
    // The lambda shares ownership of the policies, so a run keeps the set it started with even if
    // setPolicies replaces it meanwhile.
    batch_->setInspection([policies = policies_](Clinic& clinic, FileCheck& check) {
      PolicySet::record(policies->judge(clinic, check.size), check);
    });
  }
  updateButtons();
  showBarFinished(false);
  showProgress(0);
  listingTimer_->start();
  // The walk and the hand-over run on their own thread; the rows reach the
  // list when the window takes them.
  thread_ = std::thread([this, run, batch = batch_.get(), folder] {
    FolderWalk walk({folder});
    batch->run(walk, [this](FileCheck& check) {
      std::lock_guard lock(finishedMutex_);
      finished_.push_back(std::move(check));
    });
    // Posted after run() has returned, when the batch has handed over its last check, so runEnded
    // finds them all in finished_.
    QMetaObject::invokeMethod(this, [this, run] { runEnded(run); }, Qt::QueuedConnection);
  });
}

// Only asks the work to stop and returns at once; the buttons change when the run or the repair
// reports its end. There is no batch before the first folder.
void FolderView::cancel()
{
  if (repair_ != nullptr && repair_->running())
    repair_->cancel();
  if (batch_)
    batch_->cancel();
}

void FolderView::joinRun()
{
  if (thread_.joinable())
    thread_.join();
}

void FolderView::takeFinishedChecks()
{
  std::vector<FileCheck> checks;
  {
    std::lock_guard lock(finishedMutex_);
    // Only the swap happens under the lock, so the worker need not wait while the model formats,
    // sorts and inserts the rows.
    checks.swap(finished_);
  }
  model_->append(std::move(checks));
  if (batch_)
    showProgress(batch_->found());
}

void FolderView::runEnded(unsigned run)
{
  if (run != run_)
    return;
  joinRun();
  listingTimer_->stop();
  // Takes what was finished since the timer's last tick. It also writes a progress text, so
  // showStatus has to come after it.
  takeFinishedChecks();
  running_ = false;
  // Remembered for showStatus, which filterChanged calls again later.
  cancelledCheck_ = batch_ && batch_->cancelled();
  progressBar_->setRange(0, 1);
  progressBar_->setValue(1);
  showBarFinished(true);
  showStatus();
  updateButtons();
  emit finished();
}

void FolderView::showStatus()
{
  const size_t files = model_->checks().size();
  QString status = QString::fromStdString(
      QORLocalizedFormat(cancelledCheck_ ? "FolderView_cancelled" : "FolderView_checked",
                         QORLocalizedCount("FolderView_count_files", files)));
  // The number of rows shown is added only when the filter hides some.
  if (static_cast<size_t>(model_->rowCount()) != files)
    status += QString::fromStdString(QORLocalizedFormat("FolderView_shown", model_->rowCount()));
  statusText_->setText(status);
}

void FolderView::showProgress(size_t found)
{
  // Files found so far, of which some are no audio file: the bar can only
  // say how far the list has come along what the walk has seen.
  const auto done = static_cast<int>(model_->checks().size());
  // With 12 checks listed and 40 files found the bar stands at 12 of 40. The maximum keeps the
  // total from falling below the rows already listed.
  const int seen = std::max(done, static_cast<int>(found));
  progressBar_->setRange(0, std::max(seen, 1));
  progressBar_->setValue(done);
  statusText_->setText(QString::fromStdString(
      QORLocalizedFormat("FolderView_checking", done, QORLocalizedCount("FolderView_count_files", seen))));
}

// While work goes on, an empty palette lets the bar inherit its colours; afterwards its highlight
// is set to the application's own.
void FolderView::showBarFinished(bool finished)
{
  if (!finished) {
    progressBar_->setPalette(QPalette());  // the window's accent
    return;
  }
  QPalette palette = progressBar_->palette();
  palette.setColor(QPalette::Highlight, QApplication::palette().color(QPalette::Highlight));
  progressBar_->setPalette(palette);
}

void FolderView::updateButtons()
{
  const bool busy = running_ || repair_->running();
  cancelButton_->setEnabled(busy);
  saveReportButton_->setEnabled(!busy && !model_->checks().empty());
  const auto& checks = model_->checks();
  // Looks at all checks, so Repair All stays available when the filter hides the repairable ones.
  // A repair does not alter the list, so it can be started again afterwards.
  const bool anyRepairable =
      std::any_of(checks.begin(), checks.end(), [](const FileCheck& check) { return check.verdict == "repairable"; });
  repairAllButton_->setEnabled(!busy && anyRepairable);
}

// Takes effect with the next folder examined; rows already listed keep their results. A null set
// hides the column and leaves it out of the report.
void FolderView::setPolicies(std::shared_ptr<const PolicySet> policies)
{
  policies_ = std::move(policies);
  list_->setColumnHidden(FolderModel::PolicyColumn, !policies_);
}

bool FolderView::saveReport(const std::filesystem::path& file) const
{
  // Replaces an existing file. Binary mode writes the line ends exactly as the report produces
  // them.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  CSVReport report(out, policies_ != nullptr);
  // Writes every check in the walk's order, whatever the list filters or sorts.
  for (const FileCheck& check : model_->checks())
    report.write(check);
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, still makes
  // the result false.
  out.close();
  return !out.fail();
}

bool FolderView::repairing() const
{
  return repair_->running();
}

bool FolderView::repairAll(const std::filesystem::path& folder, std::string* reason)
{
  // While an examination or repair is running it returns false and leaves REASON untouched.
  if (running_ || repair_->running())
    return false;
  // start() copies the repairable checks, so the list can be filtered and sorted during the
  // repair. folder_ is the root the copies' folder is checked against.
  if (!repair_->start(model_->checks(), folder_, folder, reason))
    return false;
  updateButtons();
  showBarFinished(false);
  progressBar_->setRange(0, static_cast<int>(std::max<size_t>(repair_->total(), 1)));
  progressBar_->setValue(0);
  statusText_->setText(QString::fromStdString(
      QORLocalizedFormat("FolderView_repairing", QORLocalizedCount("FolderView_count_files", repair_->total()))));
  repairTimer_->start();
  return true;
}

void FolderView::repairEnded()
{
  repairTimer_->stop();
  progressBar_->setRange(0, 1);
  progressBar_->setValue(1);
  showBarFinished(true);
  showStatus();
  // FolderRepair clears its running state before it emits finished(), so the buttons come free
  // here.
  updateButtons();
  if (summary_ != nullptr)
    summary_->close();
  summary_ = new RepairAllSummary(repair_->outcome(), repair_->folder(), reveal_, this);
  summary_->setAttribute(Qt::WA_DeleteOnClose);
  connect(summary_, &QObject::destroyed, this, [this] { summary_ = nullptr; });
  summary_->open();
  emit repairFinished();
}

std::filesystem::path FolderView::currentFile() const
{
  // Without a current row the index has row -1, checkAt gives null and the path is empty.
  const FileCheck* check = model_->checkAt(list_->currentIndex().row());
  return check != nullptr ? check->path : std::filesystem::path();
}

void FolderView::filterChanged()
{
  // The selection is remembered as a check, not a row, because the filter lays out the rows anew.
  // If check 7 is hidden, selectedCheck_ stays 7, and the row is selected again once a later
  // filter shows it.
  const int selected = selectedCheck_;
  const auto show = static_cast<FolderModel::Show>(verdictFilter_->currentData().toInt());
  model_->setFilter(show, searchBox_->text().trimmed());
  const int row = selected < 0 ? -1 : model_->rowOfCheck(selected);
  if (row >= 0) {
    // The same file again: selected without being admitted anew.
    restoringSelection_ = true;
    list_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    restoringSelection_ = false;
    list_->scrollTo(model_->index(row, 0));
  }
  // During an examination showProgress owns the status line.
  if (!running_)
    showStatus();
}

void FolderView::selectionChanged()
{
  if (restoringSelection_)
    return;
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  // An emptied selection keeps selectedCheck_, which filterChanged needs to find the file again.
  if (rows.isEmpty())
    return;
  selectedCheck_ = model_->checkIndexAt(rows.front().row());
  const FileCheck* check = model_->checkAt(rows.front().row());
  // A skipped file can be selected and is remembered, but is not announced for opening.
  if (check != nullptr && check->skipped.empty())
    emit fileSelected(qStringFromPath(check->path));
}

}  // namespace auscult
