#include "app/Application.h"

#include "app/AppResources.h"
#include "platform/QORLocalizedString.h"

#include <QIcon>

#include <csignal>

namespace auscult {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
  initAppResources();
  setApplicationName("auscult");
  setApplicationDisplayName(QString::fromStdString(QORLocalizedString("Application_name")));
  setApplicationVersion(AUSCULT_VERSION);
  setDesktopFileName(AUSCULT_APP_ID);
  setWindowIcon(applicationIcon());
  setQuitOnLastWindowClosed(true);
  // Without a desktop session there is no icon theme; file icons then come
  // from a theme that is commonly installed.
  QIcon::setFallbackThemeName("Adwaita");
  // A repair past the file-size limit then fails with EFBIG and is alerted,
  // instead of the signal ending the program with its window.
  std::signal(SIGXFSZ, SIG_IGN);
}

QColor Application::tintColor()
{
  // Hue 15 degrees: red 0.77, green 0.34265, blue 0.2002.
  return QColor::fromHsvF(1.0f / 24.0f, 0.74f, 0.77f, 1.0f);
}

QColor Application::titleColor()
{
  // Hue 20 degrees: red 0.27, green 0.2538, blue 0.2457.
  return QColor::fromHsvF(1.0f / 18.0f, 0.09f, 0.27f, 1.0f);
}

QIcon Application::applicationIcon()
{
  return QIcon(":/app/" AUSCULT_APP_ID ".svg");
}

}  // namespace auscult
