#include "app/FolderView.h"

#include "app/ClinicDialogs.h"
#include "app/FolderModel.h"
#include "clinic/CSVReport.h"
#include "platform/FolderWalk.h"
#include "platform/QORLocalizedString.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <fstream>

namespace auscult {
namespace {

QString text(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

}  // namespace

FolderView::FolderView(QWidget* parent) : QWidget(parent)
{
  model_ = new FolderModel(this);
  list_ = new QTreeView;
  list_->setModel(model_);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setIconSize(QSize(16, 16));
  list_->header()->setStretchLastSection(true);
  list_->setColumnWidth(FolderModel::FileColumn, 170);
  list_->setColumnWidth(FolderModel::FormatColumn, 96);
  // The Policy column, when shown, sits before the stretched finding.
  list_->header()->moveSection(FolderModel::PolicyColumn, FolderModel::FindingColumn);
  list_->setColumnHidden(FolderModel::PolicyColumn, true);
  // Sorted by a column header's click, a third click back to the walk's order.
  list_->header()->setSortIndicatorClearable(true);
  list_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  list_->setSortingEnabled(true);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FolderView::selectionChanged);

  progressBar_ = new QProgressBar;
  progressBar_->setTextVisible(false);
  progressBar_->setRange(0, 1);
  statusText_ = new QLabel;
  cancelButton_ = new QPushButton(text("FolderView_cancel"));
  cancelButton_->setEnabled(false);
  connect(cancelButton_, &QPushButton::clicked, this, &FolderView::cancel);
  saveReportButton_ = new QPushButton(text("FolderView_saveReport"));
  saveReportButton_->setEnabled(false);
  connect(saveReportButton_, &QPushButton::clicked, this, &FolderView::saveReportRequested);

  auto* controls = new QHBoxLayout;
  controls->addWidget(progressBar_, 1);
  controls->addWidget(cancelButton_);
  controls->addWidget(saveReportButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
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

FolderView::~FolderView()
{
  cancel();
  joinRun();
}

void FolderView::examineFolder(const std::filesystem::path& folder, unsigned workers)
{
  cancel();
  joinRun();
  folder_ = folder;
  model_->clear();
  {
    std::lock_guard lock(finishedMutex_);
    finished_.clear();  // what a cancelled run handed over last
  }
  const unsigned run = ++run_;
  running_ = true;
  batch_ = std::make_unique<ExaminationBatch>(AudioFileChoice(), workers);
  if (policies_) {
    batch_->setInspection([policies = policies_](Clinic& clinic, FileCheck& check) {
      PolicySet::record(policies->judge(clinic, check.size), check);
    });
  }
  cancelButton_->setEnabled(true);
  saveReportButton_->setEnabled(false);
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
    QMetaObject::invokeMethod(this, [this, run] { runEnded(run); }, Qt::QueuedConnection);
  });
}

void FolderView::cancel()
{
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
  takeFinishedChecks();
  running_ = false;
  const bool cancelled = batch_ && batch_->cancelled();
  const int files = model_->rowCount();
  progressBar_->setRange(0, 1);
  progressBar_->setValue(1);
  statusText_->setText(QString::fromStdString(
      QORLocalizedFormat(cancelled ? "FolderView_cancelled" : "FolderView_checked", files)));
  cancelButton_->setEnabled(false);
  saveReportButton_->setEnabled(true);
  emit finished();
}

void FolderView::showProgress(size_t found)
{
  // Files found so far, of which some are no audio file: the bar can only
  // say how far the list has come along what the walk has seen.
  const int done = model_->rowCount();
  const int seen = std::max(done, static_cast<int>(found));
  progressBar_->setRange(0, std::max(seen, 1));
  progressBar_->setValue(done);
  statusText_->setText(QString::fromStdString(QORLocalizedFormat("FolderView_checking", done, seen)));
}

void FolderView::setPolicies(std::shared_ptr<const PolicySet> policies)
{
  policies_ = std::move(policies);
  list_->setColumnHidden(FolderModel::PolicyColumn, !policies_);
}

bool FolderView::saveReport(const std::filesystem::path& file) const
{
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  CSVReport report(out, policies_ != nullptr);
  for (const FileCheck& check : model_->checks())
    report.write(check);
  out.close();
  return !out.fail();
}

void FolderView::selectionChanged()
{
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  if (rows.isEmpty())
    return;
  const FileCheck* check = model_->checkAt(rows.front().row());
  if (check != nullptr && check->skipped.empty())
    emit fileSelected(qStringFromPath(check->path));
}

}  // namespace auscult
