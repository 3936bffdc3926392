/*
 * Builds a small fixed-width dialog as one column of icon, name, version, coloured rule, texts and
 * a Close button. The constructor makes the widgets, using two helpers for wrapped labels and
 * palette colours; openAbout() shows the dialog without blocking and leaves it to delete itself.
 */
#include "app/AboutBox.h"

#include "app/Application.h"
#include "platform/QORLocalizedString.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace auscult {
namespace {

// The label has no parent yet; adding it to the dialog's layout hands it to the dialog.
QLabel* centredLabel(const QString& text)
{
  auto* label = new QLabel(text);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  return label;
}

void setTextColor(QWidget* widget, const QColor& color)
{
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QString::fromStdString(QORLocalizedString("AboutBox_title")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 24, 28, 16);
  layout->setSpacing(8);

  auto* icon = new QLabel;
  // The pixel ratio keeps the icon sharp: at ratio 2, 96 by 96 asks for 192 by 192 pixels.
  icon->setPixmap(Application::applicationIcon().pixmap(QSize(96, 96), devicePixelRatioF()));
  icon->setAlignment(Qt::AlignHCenter);
  layout->addWidget(icon);

  QLabel* name = centredLabel(QString::fromStdString(QORLocalizedString("Application_name")));
  name->setObjectName("aboutName");
  QFont nameFont = name->font();
  nameFont.setBold(true);
  // A font sized in pixels reports -1 here and keeps its size; 10 points become 18.
  if (nameFont.pointSizeF() > 0.0)
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.8);
  name->setFont(nameFont);
  setTextColor(name, Application::titleColor());
  layout->addWidget(name);

  QLabel* version = centredLabel(QString::fromStdString(QORLocalizedFormat("AboutBox_version", AUSCULT_VERSION)));
  setTextColor(version, QColor::fromRgbF(0.0, 0.0, 0.0, 0.55));
  layout->addWidget(version);

  auto* rule = new QFrame;
  rule->setObjectName("aboutRule");
  rule->setFixedHeight(2);
  // A plain QFrame draws no background of its own, so the Window colour shows only with this set.
  rule->setAutoFillBackground(true);
  QPalette rulePalette = rule->palette();
  rulePalette.setColor(QPalette::Window, Application::tintColor());
  rule->setPalette(rulePalette);
  layout->addWidget(rule);

  layout->addWidget(centredLabel(QString::fromStdString(QORLocalizedString("AboutBox_summary"))));
  QLabel* formats = centredLabel(QString::fromStdString(QORLocalizedString("AboutBox_formats")));
  setTextColor(formats, Application::titleColor());
  layout->addWidget(formats);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Less the side margins of 28, labels wrap at 304.
  setFixedWidth(360);
}

// The returned pointer dangles once the box is closed.
AboutBox* AboutBox::openAbout(QWidget* parent)
{
  auto* box = new AboutBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->QDialog::open();
  return box;
}

}  // namespace auscult
