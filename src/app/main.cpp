// auscult: the window. "auscult FILE" admits FILE at start.
#include "app/Application.h"
#include "app/ClinicDialogs.h"
#include "app/ClinicMainWindow.h"
#include "app/EntryInspector.h"
#include "app/FolderView.h"

#include <QCommandLineParser>
#include <QDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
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
  parser.addOption(screenshot);
  parser.addOption(select);
  parser.addOption(view);
  parser.addOption(compare);
  parser.addOption(folder);
  parser.process(application);

  auscult::ClinicMainWindow window;
  window.show();
  window.activateWindow();
  const QStringList files = parser.positionalArguments();
  if (!files.isEmpty())
    window.admitPatient(auscult::pathFromQString(QFileInfo(files.front()).absoluteFilePath()));
  if (parser.isSet(folder))
    window.examineFolder(auscult::pathFromQString(QFileInfo(parser.value(folder)).absoluteFilePath()));
  if (parser.isSet(select)) {
    const QModelIndex row = window.chartTable()->model()->index(parser.value(select).toInt(), 0);
    window.chartTable()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
  }
  if (parser.isSet(view)) {
    const QStringList views = {QStringLiteral("page"), QStringLiteral("bytes"), QStringLiteral("waveform")};
    window.inspector()->setCurrentIndex(std::max<qsizetype>(0, views.indexOf(parser.value(view))));
  }
  if (parser.isSet(compare))
    window.compareWith(auscult::pathFromQString(QFileInfo(parser.value(compare)).absoluteFilePath()));
  if (parser.isSet(screenshot)) {
    // Once the window has been laid out and painted; the comparison when it is open.
    const QString path = parser.value(screenshot);
    const auto grab = [&window, path] {
      QTimer::singleShot(700, &window, [&window, path] {
        QWidget* shown = &window;
        if (auto* dialog = window.findChild<QDialog*>(); dialog != nullptr && dialog->isVisible())
          shown = dialog;
        if (!shown->grab().save(path))
          std::fprintf(stderr, "auscult: could not save %s\n", qPrintable(path));
        window.close();
      });
    };
    // A folder's list is pictured once its check has ended.
    if (parser.isSet(folder) && window.folderView()->running())
      QObject::connect(window.folderView(), &auscult::FolderView::finished, &window, grab);
    else
      grab();
  }
  return application.exec();
}
