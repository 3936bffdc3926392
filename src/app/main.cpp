// auscult: the window. "auscult FILE" admits FILE at start.
#include "app/Application.h"
#include "app/ClinicDialogs.h"
#include "app/ClinicMainWindow.h"
#include "app/EntryInspector.h"
#include "app/FolderModel.h"
#include "app/FolderView.h"
#include "app/Playback.h"
#include "app/WaveformView.h"

#include <QComboBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QScreen>
#include <QListView>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <cstdio>

// Reads the command line, opens the window and applies the options to it, so that a run can be set
// up, and pictured, without a hand on it. The file and the folder come first, because the row,
// view, filter and waveform options act on what they bring in. Work that ends later is followed by
// signals: a finished folder check starts the repairs, a finished summary the zoom, and either
// folder step the picture. These connections are made before exec() starts the event loop that
// delivers queued results and timers.
int main(int argc, char** argv)
{
  // Qt needs the application object before any widget. Declared before the window, it is also
  // destroyed after it.
  auscult::Application application(argc, argv);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Examines an audio file and writes repaired copies."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The audio file to examine."), QStringLiteral("[FILE]"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Save a picture of the window to PATH and quit."),
                                      QStringLiteral("PATH"));
  const QCommandLineOption select(QStringLiteral("select"),
                                  QStringLiteral("Select chart row ROW (from 0) after admission."),
                                  QStringLiteral("ROW"));
  const QCommandLineOption folder(QStringLiteral("folder"),
                                  QStringLiteral("List and check the audio files of FOLDER at start."),
                                  QStringLiteral("FOLDER"));
  const QCommandLineOption view(QStringLiteral("view"),
                                QStringLiteral("Show the selected row's VIEW: page, bytes or waveform."),
                                QStringLiteral("VIEW"));
  const QCommandLineOption compare(QStringLiteral("compare-with"),
                                   QStringLiteral("Compare FILE with ORIGINAL, of which it is a repaired copy."),
                                   QStringLiteral("ORIGINAL"));
  const QCommandLineOption show(QStringLiteral("show"),
                                QStringLiteral("Show only the folder's files of WHICH: all, attention, or a verdict."),
                                QStringLiteral("WHICH"));
  const QCommandLineOption zoom(QStringLiteral("zoom"),
                                QStringLiteral("Zoom the waveform in STEPS times about its PLACE (a fraction, with --at)."),
                                QStringLiteral("STEPS"));
  const QCommandLineOption at(QStringLiteral("at"),
                              QStringLiteral("Put the playhead at PLACE, a fraction of the sound from 0 to 1."),
                              QStringLiteral("PLACE"));
  const QCommandLineOption repairAll(QStringLiteral("repair-all-to"),
                                     QStringLiteral("Once the folder is checked, repair all its files into COPIES."),
                                     QStringLiteral("COPIES"));
  parser.addOption(show);
  parser.addOption(zoom);
  parser.addOption(at);
  parser.addOption(repairAll);
  parser.addOption(screenshot);
  parser.addOption(select);
  parser.addOption(view);
  parser.addOption(compare);
  parser.addOption(folder);
  // Ends the program itself for help, version or an unknown option, so no window is opened then.
  // The options must have been added before.
  parser.process(application);

  auscult::ClinicMainWindow window;
  window.show();
  window.activateWindow();
  const QStringList files = parser.positionalArguments();
  // Only the first file is admitted. A relative path is resolved against the working directory.
  if (!files.isEmpty())
    window.admitPatient(auscult::pathFromQString(QFileInfo(files.front()).absoluteFilePath()));
  if (parser.isSet(folder)) {
    window.examineFolder(auscult::pathFromQString(QFileInfo(parser.value(folder)).absoluteFilePath()));
    // The list widens the window, which the screen's size bounds in a picture.
    if (parser.isSet(screenshot) && window.screen() != nullptr)
      window.resize(window.screen()->availableGeometry().size());
  }
  if (parser.isSet(select)) {
    // Text that is not a number becomes 0 in toInt() and selects the first row.
    const QModelIndex row = window.chartTable()->model()->index(parser.value(select).toInt(), 0);
    window.chartTable()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
  }
  if (parser.isSet(view)) {
    const QStringList views = {QStringLiteral("page"), QStringLiteral("bytes"), QStringLiteral("waveform")};
    // The place in the list is used as the inspector's index, so the list must keep the order of
    // its pages. An unknown name gives -1, which max turns into the first page.
    window.inspector()->setCurrentIndex(std::max<qsizetype>(0, views.indexOf(parser.value(view))));
  }
  if (parser.isSet(show)) {
    QComboBox* filter = window.folderView()->verdictFilter();
    const QString which = parser.value(show);
    // These two words are matched by the item's data, so they work whatever text the filter shows.
    // Any other word leaves this empty and is compared with the item texts, ignoring case; one
    // that matches nothing leaves the filter alone.
    const auto shown = which == QStringLiteral("attention") ? auscult::FolderModel::Show::needsAttention
                       : which == QStringLiteral("all")     ? auscult::FolderModel::Show::all
                                                            : std::optional<auscult::FolderModel::Show>();
    for (int i = 0; i < filter->count(); ++i) {
      const bool named = filter->itemText(i).compare(which, Qt::CaseInsensitive) == 0;
      if (named || (shown && filter->itemData(i).toInt() == static_cast<int>(*shown)))
        filter->setCurrentIndex(i);
    }
  }
  if (parser.isSet(folder) && parser.isSet(repairAll)) {
    const auto copies = auscult::pathFromQString(QFileInfo(parser.value(repairAll)).absoluteFilePath());
    // The path is captured by value, since the slot runs long after this block has ended.
    QObject::connect(window.folderView(), &auscult::FolderView::finished, &window,
                     [&window, copies] { window.folderView()->repairAll(copies); });
  }
  auscult::WaveformView* waveform = window.inspector()->waveformView();
  if (parser.isSet(zoom) || parser.isSet(at)) {
    // An option left out counts as 0: a place alone zooms no steps, and steps alone zoom about the
    // start of the sound.
    const int steps = parser.value(zoom).toInt();
    const double place = std::clamp(parser.value(at).toDouble(), 0.0, 1.0);
    // Waits for the summary because the view ignores zooming while it is being made. The
    // connection stays, so each later summary is zoomed and placed the same way.
    QObject::connect(waveform, &auscult::WaveformView::summaryReady, &window, [waveform, steps, place] {
      // Each step halves the frames shown, until the view's smallest stretch is reached.
      for (int i = 0; i < steps; ++i)
        waveform->zoomIn(place);
      // In 1000000 frames a place of 0.5 is frame 500000. After 3 steps 125000 frames are shown,
      // so the view starts at 437500. Near the start the subtraction would wrap, hence the 0; the
      // end is held by showFrames().
      const auto frame = static_cast<uint64_t>(place * static_cast<double>(waveform->summary().frames));
      // About the playhead, wherever the zoom steps took the view.
      waveform->showFrames(frame > waveform->shownFrames() / 2 ? frame - waveform->shownFrames() / 2 : 0,
                           waveform->shownFrames());
      waveform->playback()->seek(frame);
    });
  }
  if (parser.isSet(compare))
    window.compareWith(auscult::pathFromQString(QFileInfo(parser.value(compare)).absoluteFilePath()));
  if (parser.isSet(screenshot)) {
    // Once the window has been laid out and painted; the comparison when it is open.
    const QString path = parser.value(screenshot);
    // Called at once or by one of the signals connected below. The check for running() is there
    // because a folder check that has already ended would send no further signal, and the picture
    // would never be taken.
    const auto grab = [&window, path] {
      QTimer::singleShot(700, &window, [&window, path] {
        QWidget* shown = &window;
        // A dialog that exists but is hidden is passed over, and the window is pictured.
        if (auto* dialog = window.findChild<QDialog*>(); dialog != nullptr && dialog->isVisible())
          shown = dialog;
        if (!shown->grab().save(path))
          std::fprintf(stderr, "auscult: could not save %s\n", qPrintable(path));
        // Closes whether or not the picture was saved, so a script is not left waiting; a failure
        // shows only as the line on stderr.
        window.close();
      });
    };
    // A folder's list is pictured once its check (and Repair All) has ended.
    if (parser.isSet(folder) && parser.isSet(repairAll))
      QObject::connect(window.folderView(), &auscult::FolderView::repairFinished, &window, grab);
    else if (parser.isSet(folder) && window.folderView()->running())
      QObject::connect(window.folderView(), &auscult::FolderView::finished, &window, grab);
    else
      grab();
  }
  return application.exec();
}
