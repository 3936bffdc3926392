/*
 * Checks the application around the clinic: its colours, its global settings, the menus, the about
 * box and the program itself. Most tests build a window or box inside this process, on the
 * Application that main creates first. The last one starts the built program twice and compares
 * the pictures it saves, as only a separate process shows that the program ends and takes a file
 * argument.
 */
#include "app/AboutBox.h"
#include "app/Application.h"
#include "app/ClinicMainWindow.h"
#include "support/TemporaryFolder.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace auscult::test {
namespace {

// Finds an action by the titles the user sees, one level deep. Entries without a menu are passed
// over, and a title that isn't found gives nullptr, which callers check before they use the
// action.
QAction* menuAction(QMainWindow& window, const QString& menuTitle, const QString& actionTitle)
{
  for (QAction* menuEntry : window.menuBar()->actions()) {
    if (menuEntry->text() != menuTitle || menuEntry->menu() == nullptr)
      continue;
    for (QAction* action : menuEntry->menu()->actions()) {
      if (action->text() == actionTitle)
        return action;
    }
  }
  return nullptr;
}

// Looks titles up by key, so the tests hold in whichever language the strings are loaded.
QString localizedQ(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

// Runs the program on the offscreen platform; it saves its window to
// PICTURE and quits. Returns the picture.
QImage screenshotOfProgram(const QStringList& arguments, const QString& picture)
{
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // The program's settings (its recent files) go to a folder of the test's.
  static const QTemporaryDir settings;
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(AUSCULT_APP), QStringList{QStringLiteral("--screenshot"), picture} + arguments);
  // A start that fails, a run past 60 seconds, a crash or a nonzero exit code all give a null
  // image, which the caller tests with isNull.
  if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
    return {};
  return QImage(picture);
}

}  // namespace

class ApplicationShellTest : public QObject {
  Q_OBJECT

private slots:
  void colours();
  void applicationSettings();
  void menus();
  void quitClosesTheOnlyWindow();
  void aboutBoxUsesTheColours();
  void programAdmitsTheFileItIsGiven();
};

void ApplicationShellTest::colours()
{
  struct Case {
    QColor colour;
    double red, green, blue;
  };
  const Case cases[] = {
      {Application::tintColor(), 0.77, 0.34265, 0.2002},
      {Application::titleColor(), 0.27, 0.2538, 0.2457},
  };
  // The tolerance of 0.003 is wider than half an 8-bit step (1/510, about 0.002), so a colour
  // rounded to 8 bits per channel still passes.
  for (const Case& c : cases) {
    QVERIFY(std::abs(c.colour.redF() - c.red) < 0.003);
    QVERIFY(std::abs(c.colour.greenF() - c.green) < 0.003);
    QVERIFY(std::abs(c.colour.blueF() - c.blue) < 0.003);
    QCOMPARE(c.colour.alphaF(), 1.0f);
  }
}

void ApplicationShellTest::applicationSettings()
{
  QVERIFY(qApp->quitOnLastWindowClosed());
  QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(AUSCULT_APP_ID));
  QVERIFY(!QGuiApplication::windowIcon().isNull());
  QVERIFY(!QGuiApplication::windowIcon().pixmap(64, 64).isNull());
  // A write past the file-size limit fails and is alerted; the signal would end the program.
  struct sigaction fileSizeAction {};
  // With a null new action, sigaction only reports the present one and changes nothing.
  QCOMPARE(::sigaction(SIGXFSZ, nullptr, &fileSizeAction), 0);
  QVERIFY(fileSizeAction.sa_handler == SIG_IGN);
}

void ApplicationShellTest::menus()
{
  ClinicMainWindow window;
  const QString file = localizedQ("Application_menu_file");
  QAction* open = menuAction(window, file, localizedQ("Application_menu_open"));
  QAction* quit = menuAction(window, file, localizedQ("Application_menu_quit"));
  QAction* about = menuAction(window, localizedQ("Application_menu_help"), localizedQ("Application_menu_about"));
  QVERIFY(open != nullptr);
  QVERIFY(quit != nullptr);
  QVERIFY(about != nullptr);
  QCOMPARE(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
  QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
  // The same object, not just an equal title: the menu and the window's accessor must share one
  // action.
  QCOMPARE(open, window.openAction());
}

void ApplicationShellTest::quitClosesTheOnlyWindow()
{
  ClinicMainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // That the process then ends is checked on the program itself below.
  menuAction(window, localizedQ("Application_menu_file"), localizedQ("Application_menu_quit"))->trigger();
  QVERIFY(!window.isVisible());
}

void ApplicationShellTest::aboutBoxUsesTheColours()
{
  AboutBox box;
  auto* name = box.findChild<QLabel*>(QStringLiteral("aboutName"));
  QVERIFY(name != nullptr);
  QCOMPARE(name->text(), localizedQ("Application_name"));
  QCOMPARE(name->palette().color(QPalette::WindowText), Application::titleColor());
  auto* rule = box.findChild<QWidget*>(QStringLiteral("aboutRule"));
  QVERIFY(rule != nullptr);
  // The rule is a plain widget, so its colour is the palette's Window role, where the label above
  // uses WindowText.
  QCOMPARE(rule->palette().color(QPalette::Window), Application::tintColor());
}

void ApplicationShellTest::programAdmitsTheFileItIsGiven()
{
  // The program ends once its window is closed; with a file, the icon view
  // shows the file's icon instead of the drop area and the header its name.
  TemporaryFolder folder;
  // The space in the name also checks that the path reaches the program as one argument.
  const auto file = folder.write("take one.wav", {1, 2, 3});
  const QImage without = screenshotOfProgram({}, qStringFromPath(folder / "without.png"));
  const QImage with = screenshotOfProgram({qStringFromPath(file)}, qStringFromPath(folder / "with.png"));
  QVERIFY(!without.isNull());
  QVERIFY(!with.isNull());
  // Images of different sizes are unequal whatever they show, so equal sizes must come first for
  // the next check to speak of the content.
  QCOMPARE(with.size(), without.size());
  QVERIFY(with != without);
}

}  // namespace auscult::test

int main(int argc, char** argv)
{
  // The test makes its own Application instead of using QTEST_MAIN, because applicationSettings
  // checks what that class sets up. It must exist before any widget does.
  auscult::Application application(argc, argv);
  auscult::test::ApplicationShellTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ApplicationShellTest.moc"
