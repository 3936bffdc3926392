/*
 * Builds the main window and connects the clinic, which examines and repairs a file, with the
 * views that show it. reloadChart passes the clinic's current chart to the table, chunk map,
 * repair menu and inspector, then picks a row, and updateDetails shows that row's page. A repair
 * goes from a button or menu item through the destination dialog to startRepair; its end comes
 * back from the worker thread through RepairRelay to repairDidEnd. A deep pass runs in the
 * background for the admitted file and is cancelled whenever a repair needs that file. Except for
 * the relay's callback, the methods here belong on the window's thread.
 */
#include "app/ClinicMainWindow.h"

#include "app/AboutBox.h"
#include "app/AppResources.h"
#include "app/Application.h"
#include "app/ChartEntryTableView.h"
#include "app/ChartModel.h"
#include "app/ChartRowChoice.h"
#include "app/ChunkMapView.h"
#include "app/DeepPass.h"
#include "app/DeepPassBar.h"
#include "app/EntryInspector.h"
#include "app/FolderDrop.h"
#include "app/FolderView.h"
#include "app/PatientHeader.h"
#include "app/Playback.h"
#include "app/RecentFiles.h"
#include "app/RepairBar.h"
#include "app/RepairComparisonDialog.h"
#include "app/ViewColors.h"
#include "app/WaveformView.h"
#include "chart/Html.h"
#include "clinic/FileCheck.h"
#include "chart/PageTemplate.h"
#include "platform/FileURL.h"
#include "platform/QORLocalizedString.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace auscult {
namespace {

// The progress is polled, not pushed: the repair thread only stores a number.
constexpr int kProgressIntervalMilliseconds = 500;

QString text(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

// A template that can't be loaded gives an empty page instead of an error.
std::string pageTemplate(std::string_view name)
{
  std::optional<PageTemplate> page = PageTemplate::load(name);
  return page ? page->text() : std::string();
}

}  // namespace

// Hands the repair's end, reported on its worker thread, to the window's
// thread without waiting for it.
class ClinicMainWindow::RepairRelay : public ClinicRepairObserver {
public:
  // Holds a plain reference, which stays valid during a repair because the window's destructor
  // waits for the repair to end.
  explicit RepairRelay(ClinicMainWindow& window) : window_(window) {}

  void repairDidEnd() override
  {
    ClinicMainWindow* window = &window_;
    // Queued, so the window's method runs from its own event loop and not on the worker thread.
    // With the window as context, Qt drops a call still waiting when the window is destroyed.
    QMetaObject::invokeMethod(window, [window] { window->repairDidEnd(); }, Qt::QueuedConnection);
  }

private:
  ClinicMainWindow& window_;
};

// The clinic receives the window before any widget exists, so nothing may call back into the views
// until the body below has built them.
ClinicMainWindow::ClinicMainWindow(QWidget* parent, std::span<const DoctorClass> doctors)
    : QMainWindow(parent), clinic_(*this, doctors), dialogs_(std::make_unique<WindowDialogs>()),
      relay_(std::make_unique<RepairRelay>(*this))
{
  // Made before the body, because makeBody lets the inspector's bar follow it.
  deepPass_ = new DeepPass(
      [this](const std::filesystem::path& file, DeepCheckResult result) { deepPassDidEnd(file, std::move(result)); },
      this);
  initAppResources();
  // Child widgets inherit the window's palette, so the table's selection and the chunk map's frame
  // share this colour.
  QPalette accent = palette();
  accent.setColor(QPalette::Highlight, Application::tintColor());
  accent.setColor(QPalette::HighlightedText, Qt::white);
  setPalette(accent);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(makeHeader());
  QWidget* body = makeBody();
  layout->addWidget(body, 1);
  layout->addWidget(makeFooter());
  setCentralWidget(central);
  makeMenus();
  // Has to come before the loop below, which installs a drop target on the folder view made here.
  makeFolderDock();
  // A folder dropped on the chart or the list is listed; the icon takes files.
  for (QWidget* target : {body, static_cast<QWidget*>(folderView_)})
    FolderDrop::install(target, [this](const std::filesystem::path& folder) { examineFolder(folder); });

  // Prepared here but not started; showTreating starts and stops the timer.
  progressTimer_.setInterval(kProgressIntervalMilliseconds);
  connect(&progressTimer_, &QTimer::timeout, this, &ClinicMainWindow::updateProgress);

  resize(960, 640);
  setMinimumSize(640, 420);

  // The window before any admission: no particulars, one disabled Repair
  // button, and the page for no selection.
  showParticulars(PatientParticulars{});
  for (size_t i = 0; i < Clinic::kRepairButtonCount; ++i)
    setRepairButton(i, clinic_.repairButtons()[i]);
  setRepairButton(0, RepairButton{false, false, QORLocalizedString("Clinic_repair"), nullptr});
  // No selection has changed yet, so the signal that normally fills the page hasn't fired.
  updateDetails();
}

ClinicMainWindow::~ClinicMainWindow()
{
  // The repair reads the patient and reports to the relay: let it end first.
  clinic_.repair().waitUntilEnded();
  // The pass's callback captures this window, so the pass is stopped while the members that
  // callback uses still exist.
  deepPass_->cancel();
}

IconView* ClinicMainWindow::iconView() const
{
  return header_->iconView();
}

QLabel* ClinicMainWindow::patientNameText() const
{
  return header_->nameText();
}

QLabel* ClinicMainWindow::patientSizeText() const
{
  return header_->sizeText();
}

QLabel* ClinicMainWindow::patientLocationText() const
{
  return header_->locationText();
}

QLabel* ClinicMainWindow::patientModifiedText() const
{
  return header_->modifiedText();
}

QPushButton* ClinicMainWindow::chooseButton() const
{
  return header_->chooseButton();
}

QWidget* ClinicMainWindow::progressView() const
{
  return repairBar_->progressView();
}

QProgressBar* ClinicMainWindow::progressIndicator() const
{
  return repairBar_->progressIndicator();
}

QPushButton* ClinicMainWindow::repairButton(size_t index) const
{
  return repairBar_->button(index);
}

void ClinicMainWindow::setDialogs(std::unique_ptr<ClinicDialogs> dialogs)
{
  dialogs_ = std::move(dialogs);
}

QWidget* ClinicMainWindow::makeHeader()
{
  header_ = new PatientHeader(clinic_);
  connect(header_->chooseButton(), &QPushButton::clicked, this, &ClinicMainWindow::choose);
  return header_;
}

QWidget* ClinicMainWindow::makeBody()
{
  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->setChildrenCollapsible(false);

  chartModel_ = new ChartModel(this);
  chartTable_ = new QListView;
  chartTable_->setModel(chartModel_);
  // A view doesn't take ownership of its delegate; the table as parent is what deletes it.
  chartTable_->setItemDelegate(new ChartEntryTableView(chartTable_));
  chartTable_->setSelectionMode(QAbstractItemView::SingleSelection);
  chartTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  chartTable_->setUniformItemSizes(true);
  chartTable_->setIconSize(QSize(16, 16));
  chartTable_->setSpacing(1);
  chartTable_->setMinimumWidth(240);
  // setModel gives the view a new selection model, so this connection has to be made after it.
  connect(chartTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ClinicMainWindow::updateDetails);
  splitter->addWidget(chartTable_);

  entryDetails_ = new QTextBrowser;
  // The pages are complete in themselves; a click inside one goes nowhere.
  entryDetails_->setOpenLinks(false);
  entryDetails_->setOpenExternalLinks(false);
  inspector_ = new EntryInspector(entryDetails_);
  inspector_->deepPassBar()->follow(deepPass_);
  splitter->addWidget(inspector_);

  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  // These are the starting widths; the stretch factors above share out later changes in size.
  splitter->setSizes({360, 600});
  // The chunk map above the chart, with the comparison it offers after a repair.
  chunkMap_ = new ChunkMapView;
  // A click goes through selectRow and updateDetails and comes back to the map as setSelectedRow,
  // so table, page and map stay on the same row.
  connect(chunkMap_, &ChunkMapView::rowClicked, this, &ClinicMainWindow::selectRow);
  compareButton_ = new QPushButton(text("Views_compare"));
  // Stays hidden until reloadChart finds that the file shown is the copy made by the last repair.
  compareButton_->hide();
  connect(compareButton_, &QPushButton::clicked, this, &ClinicMainWindow::compareWithOriginal);
  auto* mapRow = new QHBoxLayout;
  mapRow->addWidget(chunkMap_, 1);
  mapRow->addWidget(compareButton_);

  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(12, 12, 12, 0);
  layout->addLayout(mapRow);
  layout->addWidget(splitter);
  return body;
}

QWidget* ClinicMainWindow::makeFooter()
{
  repairBar_ = new RepairBar;
  connect(repairBar_, &RepairBar::repairClicked, this, &ClinicMainWindow::repair);
  return repairBar_;
}

void ClinicMainWindow::makeMenus()
{
  QMenu* file = menuBar()->addMenu(text("Application_menu_file"));
  openAction_ = file->addAction(text("Application_menu_open"), this, &ClinicMainWindow::choose);
  openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  recentMenu_ = file->addMenu(text("Views_menu_openRecent"));
  recentFiles_ = new RecentFiles(recentMenu_, [this](const std::filesystem::path& path) { admitPatient(path); }, this);
  openFolderAction_ = file->addAction(text("Application_menu_openFolder"), this, &ClinicMainWindow::chooseFolder);
  openFolderAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  file->addSeparator();
  QAction* quit = file->addAction(text("Application_menu_quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // The role lets macOS move the item to the application menu, where users expect it.
  quit->setMenuRole(QAction::QuitRole);

  // Every treatment, and the plan, however many there are: the buttons show
  // only the first ones.
  repairMenu_ = menuBar()->addMenu(text("Application_menu_repair"));
  // fillRepairMenu enables it once there is something in it to choose.
  repairMenu_->setEnabled(false);

  QMenu* policy = menuBar()->addMenu(text("Application_menu_policy"));
  policy->addAction(text("Application_menu_loadPolicy"), this, [this] {
    dialogs_->choosePolicy(this, [this](const std::filesystem::path& file) { loadPolicy(file); });
  });

  // The space bar plays and pauses the file's sound wherever the focus is,
  // but in a text field.
  auto* play = new QAction(text("Views_playPause"), this);
  play->setShortcut(QKeySequence(Qt::Key_Space));
  connect(play, &QAction::triggered, this, [this] { inspector_->waveformView()->playback()->toggle(); });
  // The action sits in no menu, and a shortcut works only for an action that belongs to a widget,
  // so it is added to the window itself.
  addAction(play);

  QMenu* help = menuBar()->addMenu(text("Application_menu_help"));
  QAction* about = help->addAction(text("Application_menu_about"), this, [this] { AboutBox::openAbout(this); });
  about->setMenuRole(QAction::AboutRole);
}

bool ClinicMainWindow::loadPolicy(const std::filesystem::path& file)
{
  PolicyLoadError error;
  std::optional<PolicySet> loaded = PolicySet::load({file}, error);
  // A file that fails to load leaves the policies already in force untouched.
  if (!loaded) {
    showAlert(error.text());
    return false;
  }
  // Shared and constant: the window and the folder view use one set, and replacing it here doesn't
  // alter a set someone still holds.
  policies_ = std::make_shared<const PolicySet>(std::move(*loaded));
  folderView_->setPolicies(policies_);
  // Results already listed were judged by the earlier policies, so the folder is examined again.
  if (!folderView_->folder().empty())
    folderView_->examineFolder(folderView_->folder());
  // The page on show may carry verdicts, which have to follow the new policies too.
  updateDetails();
  return true;
}

void ClinicMainWindow::choose()
{
  // The patient must not be exchanged while a repair is reading it.
  if (clinic_.treating())
    return;
  dialogs_->chooseFile(this, [this](const std::filesystem::path& file) { admitPatient(file); });
}

void ClinicMainWindow::makeFolderDock()
{
  folderView_ = new FolderView;
  connect(folderView_, &FolderView::fileSelected, this,
          [this](const QString& path) { admitPatient(pathFromQString(path)); });
  connect(folderView_, &FolderView::saveReportRequested, this, &ClinicMainWindow::chooseReportDestination);
  connect(folderView_, &FolderView::repairAllRequested, this, &ClinicMainWindow::chooseCopiesFolder);
  folderDock_ = new QDockWidget;
  // QMainWindow identifies docks by object name when it saves and restores its layout.
  folderDock_->setObjectName(QStringLiteral("folderDock"));
  folderDock_->setWidget(folderView_);
  folderDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  addDockWidget(Qt::LeftDockWidgetArea, folderDock_);
  // Shown by examineFolder once there is a folder to list.
  folderDock_->hide();
}

void ClinicMainWindow::chooseFolder()
{
  dialogs_->chooseFolder(this, [this](const std::filesystem::path& folder) { examineFolder(folder); });
}

void ClinicMainWindow::examineFolder(const std::filesystem::path& folder)
{
  if (folderView_->repairing())
    return;  // the list is the one Repair All works through
  // A path that ends in a separator has an empty filename, so "/music/" is titled with the whole
  // path and "/music" with "music".
  folderDock_->setWindowTitle(qStringFromPath(folder.filename().empty() ? folder : folder.filename()));
  if (folderDock_->isHidden()) {
    // The list comes in beside the chart rather than taking its room.
    constexpr int kListWidth = 440;
    const QScreen* display = screen();
    const int room = display != nullptr ? display->availableGeometry().width() : width() + kListWidth;
    // The window grows by the list's width but not past the screen: 960 + 440 = 1400 becomes 1280
    // where 1280 is available. One already wider than the screen keeps its width, and a maximized
    // or full-screen window isn't resized.
    if (!isMaximized() && !isFullScreen())
      resize(std::min(width() + kListWidth, std::max(room, width())), height());
    folderDock_->show();
    resizeDocks({folderDock_}, {kListWidth}, Qt::Horizontal);
  }
  folderView_->examineFolder(folder);
}

void ClinicMainWindow::chooseReportDestination()
{
  const std::filesystem::path proposed = folderView_->folder() / QORLocalizedString("FolderView_reportFileName");
  dialogs_->chooseReportDestination(this, proposed, [this](const std::filesystem::path& file) {
    // The view reports failure by returning false; the alert then names the file.
    if (!folderView_->saveReport(file))
      showAlert(QORLocalizedFormat("FolderView_reportNotSaved", file.string()));
  });
}

void ClinicMainWindow::chooseCopiesFolder()
{
  dialogs_->chooseCopiesFolder(this, [this](const std::filesystem::path& folder) {
    std::string reason;
    // A refusal without a reason shows no alert.
    if (!folderView_->repairAll(folder, &reason) && !reason.empty())
      showAlert(QORLocalizedFormat("FolderView_repairAll_refused", folder.string(), reason));
  });
}

std::filesystem::path ClinicMainWindow::proposedRepairDestination(const std::filesystem::path& patient)
{
  // The space and the localised suffix go before the extension, so the proposal lies beside the
  // patient without having its name.
  const std::string name =
      FileURL::filename(patient) + " " + QORLocalizedString("Clinic_repairedFilenameSuffix") + patient.extension().string();
  return patient.parent_path() / name;
}

void ClinicMainWindow::repair(size_t index)
{
  // The index is checked before it is used on the clinic's buttons; a button without a treatment
  // is caught by chooseDestinationFor.
  if (index >= Clinic::kRepairButtonCount || clinic_.treating())
    return;
  chooseDestinationFor(clinic_.repairButtons()[index].treatment);
}

void ClinicMainWindow::chooseDestinationFor(const std::shared_ptr<const Treatment>& treatment)
{
  // Checked here as well as in repair, because the menu's actions call this method directly.
  if (!treatment || clinic_.treating())
    return;
  // The dialog returns at once, so the callback holds its own shared pointer: the treatment stays
  // alive until the user answers, even if the menu is refilled meanwhile.
  dialogs_->chooseRepairDestination(this, proposedRepairDestination(clinic_.patientURL()),
                                    [this, treatment](const std::filesystem::path& destination) {
                                      startRepair(treatment, destination);
                                    });
}

void ClinicMainWindow::startRepair(const std::shared_ptr<const Treatment>& treatment,
                                   const std::filesystem::path& destination)
{
  // The repair reads the patient: the deep check gives way.
  deepPass_->cancel();
  // The chart of the file repaired, kept for the comparison with its copy.
  repairedFrom_ = RepairedFrom{clinic_.patientURL(), clinic_.chart(), clinic_.audioFacts(), destination,
                               clinic_.deepCheck() ? clinic_.deepCheck()->audioMD5Text() : std::string()};
  // Looked for before the repair makes its own.
  const std::vector<std::filesystem::path> partialFilesLeft = ClinicRepair::partialFilesLeft(destination);
  // From a successful start on, the relay may be called from the worker thread at any moment. A
  // refusal shows nothing here, and leftover files are mentioned just when a repair has really
  // begun.
  switch (clinic_.repair().start(treatment, destination, *relay_)) {
  case ClinicRepair::Start::changesNothing:
    showAlert(QORLocalizedFormat("Clinic_repair_changesNothing", treatment->plainName()));
    break;
  case ClinicRepair::Start::started:
    showPartialFilesLeft(destination, partialFilesLeft);
    break;
  case ClinicRepair::Start::refused:
    break;
  }
}

// The hidden files LEFT beside DESTINATION by interrupted repairs to it are
// named, never removed behind the person's back.
void ClinicMainWindow::showPartialFilesLeft(const std::filesystem::path& destination,
                                            const std::vector<std::filesystem::path>& left)
{
  if (left.empty())
    return;
  std::string names;
  for (const std::filesystem::path& file : left)
    names += (names.empty() ? "" : ", ") + file.filename().string();
  showAlert(QORLocalizedFormat("Clinic_repair_partialFilesLeft", destination.string(), names));
}

void ClinicMainWindow::repairDidEnd()
{
  // finish yields an error only if there is one to show, so a repair that went well ends without
  // an alert.
  if (const std::optional<QORError> error = clinic_.repair().finish())
    showAlert(error->localizedDescription());
}

void ClinicMainWindow::compareWithOriginal()
{
  // The comparison makes sense only while the copy is the file shown; once another file is
  // admitted, the kept chart no longer matches it.
  if (!repairedFrom_ || clinic_.patientURL() != repairedFrom_->copy)
    return;
  // Uses what startRepair set aside, since the clinic now holds the copy's chart and no longer the
  // original's.
  openComparison({repairedFrom_->original, repairedFrom_->chart, repairedFrom_->audio, repairedFrom_->audioMD5});
}

void ClinicMainWindow::compareWith(const std::filesystem::path& original)
{
  if (clinic_.patientURL().empty())
    return;
  SilentWindow silent;
  // A second clinic examines the original, so the patient admitted in this window stays as it is.
  Clinic other(silent);
  other.admitPatient(original);
  // The checksum text is left empty, as no deep check is made of the original here.
  openComparison({original, other.chart(), other.audioFacts(), {}});
}

void ClinicMainWindow::openComparison(const RepairComparisonDialog::Side& original)
{
  // Empty if the deep pass over the copy hasn't finished yet.
  const std::string copyMD5 = clinic_.deepCheck() ? clinic_.deepCheck()->audioMD5Text() : std::string();
  auto* dialog = new RepairComparisonDialog(
      original, {clinic_.patientURL(), clinic_.chart(), clinic_.audioFacts(), copyMD5}, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

void ClinicMainWindow::showTreating(bool treating)
{
  header_->chooseButton()->setEnabled(!treating);
  openAction_->setEnabled(!treating);
  // Treating alone doesn't decide: an empty menu stays disabled after the repair as well.
  recentMenu_->setEnabled(!treating && !recentFiles_->files().isEmpty());
  repairMenu_->setEnabled(!treating && !repairMenu_->isEmpty());
  repairBar_->showTreating(treating);
  if (treating) {
    deepPass_->cancel();
    // Shows the progress at once; the timer's first tick comes only after half a second.
    updateProgress();
    // Starting an active timer would begin its interval anew, so repeated calls during one repair
    // leave it running.
    if (!progressTimer_.isActive())
      progressTimer_.start();
  } else {
    progressTimer_.stop();
  }
  emit treatingChanged(treating);
}

void ClinicMainWindow::updateProgress()
{
  // A tick can arrive when no repair is running, and then there is no progress to read.
  if (clinic_.repair().running())
    repairBar_->setProgress(clinic_.repair().progress());
}

void ClinicMainWindow::showAlert(const std::string& message)
{
  dialogs_->showAlert(this, QString::fromStdString(message));
}

void ClinicMainWindow::showParticulars(const PatientParticulars& particulars)
{
  header_->showParticulars(particulars);
  // Qt can derive the window's title from this path; an empty string clears it when no patient is
  // admitted.
  setWindowFilePath(particulars.path.empty() ? QString() : qStringFromPath(particulars.path));
}

void ClinicMainWindow::setRepairButton(size_t index, const RepairButton& button)
{
  repairBar_->setButton(index, button, clinic_.treating());
}

void ClinicMainWindow::reloadChart()
{
  // Patient, chart and row are noted first, because the reload below replaces the chart and with
  // it the selection that chooseRow wants to restore.
  const std::filesystem::path previousPatient = shownPatient_;
  const Chart previousChart = chartModel_->chart();
  const int previousRow = selectedRow();
  shownPatient_ = clinic_.patientURL();
  {
    // The selection is chosen anew below; the page follows it once.
    const QSignalBlocker quiet(chartTable_->selectionModel());
    chartModel_->reload(clinic_.chart());
  }
  fillRepairMenu();
  showChunkMap();
  header_->showContainer(clinic_.audioFacts().container);
  // False while deepPassDidEnd adds its result. The file is still the same then, so the inspector
  // is not set up again and no second pass begins.
  if (!joiningDeepCheck_) {
    inspector_->showPatient(clinic_);
    startDeepPass();
  }
  // A file that produced no chart is not remembered among the recent ones.
  if (!shownPatient_.empty() && !clinic_.chart().empty())
    recentFiles_->add(shownPatient_);
  compareButton_->setVisible(repairedFrom_ && !shownPatient_.empty() && shownPatient_ == repairedFrom_->copy);
  // Comes last, since it compares with the new shownPatient_ and chooses from the chart just
  // loaded.
  chooseRow(previousPatient, previousChart, previousRow);
}

void ClinicMainWindow::startDeepPass()
{
  // A pass still running belongs to the previous state, so it is stopped even if no new one
  // follows.
  deepPass_->cancel();
  // No pass during a repair, without a patient or a doctor for it, or when the chart already has a
  // deep check.
  if (clinic_.treating() || clinic_.doctorName().empty() || clinic_.patientURL().empty() || clinic_.deepCheck())
    return;
  deepPass_->start(clinic_.patientURL(), clinic_.audioFacts());
}

void ClinicMainWindow::deepPassDidEnd(const std::filesystem::path& file, DeepCheckResult result)
{
  // The result may arrive after another file was admitted or a repair began; it is then dropped,
  // as it would be added to the wrong chart.
  if (file != clinic_.patientURL() || clinic_.treating() || clinic_.deepCheck())
    return;
  // Worked out before the result is moved into the clinic below, after which its runs could no
  // longer be read.
  std::vector<WaveformView::Mark> marks;
  if (result.lostSectors && result.audioLength > 0) {
    // Marks are fractions of the audio. With audio at offset 44 and 1000 bytes long, a run of 100
    // bytes at 544 becomes 0.5 to 0.6. The check above keeps the divisor from being zero.
    const auto length = static_cast<double>(result.audioLength);
    for (const LostSectorRun& run : result.lostSectors->runs)
      marks.push_back({static_cast<double>(run.offset - result.audioOffset) / length,
                       static_cast<double>(run.offset + run.length - result.audioOffset) / length});
  }
  // Tells a reloadChart that happens during addDeepCheck to leave the inspector and the pass
  // alone; without it, the arriving result would reset the view it belongs to.
  joiningDeepCheck_ = true;
  clinic_.addDeepCheck(std::move(result));
  joiningDeepCheck_ = false;
  inspector_->waveformView()->setMarks(std::move(marks), viewColors::warning());
}

void ClinicMainWindow::showChunkMap()
{
  std::error_code error;
  const uint64_t length = shownPatient_.empty() ? 0 : std::filesystem::file_size(shownPatient_, error);
  // On failure file_size returns the largest possible number, so 0 is passed in its place and the
  // map gives its segments no width.
  chunkMap_->showChart(clinic_.chart(), error ? 0 : length, clinic_.audioFacts());
}

void ClinicMainWindow::chooseRow(const std::filesystem::path& previousPatient, const Chart& previousChart,
                                 int previousRow)
{
  std::optional<ChartRowChoice::RowKey> kept;
  // The earlier row is looked up only when the same file is reloaded, for instance after a deep
  // check; a row of another file says nothing about this chart.
  if (!previousPatient.empty() && previousPatient == shownPatient_)
    kept = ChartRowChoice::keyOf(previousChart, previousRow);
  selectRow(ChartRowChoice::choose(chartModel_->chart(), kept));
}

int ClinicMainWindow::selectedRow() const
{
  const QModelIndexList selected = chartTable_->selectionModel()->selectedIndexes();
  // The table allows a single selection, so the first index is the whole answer.
  return selected.isEmpty() ? -1 : selected.front().row();
}

void ClinicMainWindow::selectRow(int row)
{
  // An out-of-range row such as -1 gives an invalid index, which clears the selection.
  const QModelIndex index = chartModel_->index(row, 0);
  if (index.isValid()) {
    chartTable_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    chartTable_->scrollTo(index);
  } else {
    chartTable_->selectionModel()->clearSelection();
  }
  // Called directly because selecting the row that is already current emits no signal, although a
  // reload may have changed its contents. When the selection does change, the page is filled
  // twice, with the same result.
  updateDetails();
}

void ClinicMainWindow::fillRepairMenu()
{
  // Deletes the old actions, and with them their hold on the previous patient's treatments.
  repairMenu_->clear();
  const auto add = [this](const std::shared_ptr<Treatment>& treatment, const QString& title) {
    return repairMenu_->addAction(title, this, [this, treatment] { chooseDestinationFor(treatment); });
  };
  // The plan, if there is one, comes first and has the shortcut; the single treatments follow,
  // numbered from 1.
  if (const std::shared_ptr<Treatment>& plan = clinic_.repairPlan())
    add(plan, QString::fromStdString(plan->plainName()))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  const auto& treatments = clinic_.treatments();
  // A separator is needed only when there is something on both sides of it.
  if (clinic_.repairPlan() && !treatments.empty())
    repairMenu_->addSeparator();
  for (size_t i = 0; i < treatments.size(); ++i)
    add(treatments[i], QStringLiteral("%1. %2").arg(i + 1).arg(QString::fromStdString(treatments[i]->plainName())));
  repairMenu_->setEnabled(!repairMenu_->isEmpty() && !clinic_.treating());
}

// PAGE with the patient's judgement by the policies in use: each policy's
// result and the rules the file did not pass.
std::string ClinicMainWindow::withPolicyVerdicts(const std::string& page) const
{
  std::error_code unknown;
  const uintmax_t size = std::filesystem::file_size(clinic_.patientURL(), unknown);
  FileCheck check;
  // policies_ must be set, which updateDetails checks before calling. A size that can't be read is
  // judged as 0.
  PolicySet::record(policies_->judge(clinic_, unknown ? 0 : size), check);
  std::string html = "<h3>" + htmlEscape(QORLocalizedString("FolderView_column_policy")) + ": " +
                     htmlEscape(check.policyResult) + "</h3>";
  if (!check.policyNotes.empty()) {
    html += "<ul>";
    // Splits the notes at line breaks. "a\nb\n" gives the items a and b; the final break adds no
    // empty third, because start then equals the size and the loop ends.
    for (size_t start = 0; start < check.policyNotes.size();) {
      size_t end = check.policyNotes.find('\n', start);
      if (end == std::string::npos)
        end = check.policyNotes.size();
      html += "<li>" + htmlEscape(check.policyNotes.substr(start, end - start)) + "</li>";
      start = end + 1;
    }
    html += "</ul>";
  }
  // The verdicts go in before the last closing body tag so that the page stays well formed; a page
  // without one gets them at its end.
  const size_t body = page.rfind("</body>");
  std::string joined = page;
  joined.insert(body == std::string::npos ? joined.size() : body, html);
  return joined;
}

void ClinicMainWindow::updateDetails()
{
  const QModelIndexList selected = chartTable_->selectionModel()->selectedIndexes();
  std::string page;
  if (selected.isEmpty()) {
    page = pageTemplate("Clinic_noSelection");
  } else {
    const ChartEntry* entry = chartModel_->entryAt(selected.front().row());
    // An entry that has details but yields no value shows an empty page, while an entry without
    // details gets the template.
    if (entry != nullptr && entry->hasDetails())
      page = entry->details().value_or(std::string());
    else
      page = pageTemplate("Clinic_noDetails");
    // The verdicts concern the whole file, so they join the summary's page and no other.
    if (entry != nullptr && entry->kind() == "summary" && policies_)
      page = withPolicyVerdicts(page);
  }
  entryDetails_->setHtml(QString::fromStdString(page));
  const int row = selected.isEmpty() ? -1 : selected.front().row();
  // The map emits nothing in reply, so this can't lead back into selectRow. Row -1 removes its
  // frame.
  chunkMap_->setSelectedRow(row);
  inspector_->showEntry(clinic_, chartModel_->entryAt(row));
}

}  // namespace auscult
