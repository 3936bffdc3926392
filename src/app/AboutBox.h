#pragma once

#include <QDialog>

namespace auscult {

// The About box: the icon, the name in the title colour, the version and
// what the program does, over a rule in the tint colour.
class AboutBox : public QDialog {
  Q_OBJECT
public:
  explicit AboutBox(QWidget* parent = nullptr);

  // Shows a box that deletes itself when closed.
  static AboutBox* openAbout(QWidget* parent);
};

}  // namespace auscult
