#pragma once

#include <QApplication>
#include <QColor>

namespace auscult {

// The desktop application: its name, icon and two colours. The process ends
// when its one window closes.
class Application : public QApplication {
  Q_OBJECT
public:
  Application(int& argc, char** argv);

  // The accent: progress, selection and the About box's rule.
  static QColor tintColor();
  // Headings: the patient's name and the About box's title.
  static QColor titleColor();
  // The application icon, drawn from its SVG at any size.
  static QIcon applicationIcon();
};

}  // namespace auscult
