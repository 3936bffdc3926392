/*
 * Lays out the window's top band, with the patient's icon, name, size, folder and modification
 * date beside a button, and fills it in. The constructor builds every label once; showParticulars
 * then changes texts and visibility to switch between a patient and none. It has to run before the
 * band is first shown, because the hint and the size share a grid row and both start out visible.
 * It also resets the icon, so showContainer has an effect only when called after it.
 */
#include "app/PatientHeader.h"

#include "app/Application.h"
#include "app/ClinicDialogs.h"
#include "app/AudioFileIcon.h"
#include "app/CountedText.h"
#include "app/IconView.h"
#include "platform/QORLocalizedString.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>

namespace auscult {
namespace {

QString text(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

// A label that shortens its text in the middle rather than widening the
// window: folder paths can be long.
class ElidedLabel : public QLabel {
public:
  using QLabel::QLabel;
  // With no minimum width the layout may squeeze the label below its text; the height still comes
  // from QLabel.
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Here text() is the label's own, which hides the helper above. Only the painted copy is
    // shortened, so the label keeps its full text, and a resize elides it afresh.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    painter.drawText(contentsRect(), static_cast<int>(alignment()), shown);
  }
};

QLabel* particularName(const char* key)
{
  auto* label = new QLabel(text(key));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QPalette palette = label->palette();
  // A fixed dark colour rather than the theme's, since the gradient behind it is light grey under
  // any theme.
  palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.0, 0.0, 0.0, 0.55));
  label->setPalette(palette);
  return label;
}

QLabel* particularValue()
{
  auto* label = new ElidedLabel;
  // Ignoring the width hint keeps a long path from claiming space; the stretched column decides
  // the width.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  return label;
}

// The desktop's icon for the file's type, from the icon theme: the type's
// own icon, else its generic one ("audio-x-generic"), else the file icon of
// the platform.
QIcon iconForFile(const std::filesystem::path& path)
{
  const QFileInfo file(qStringFromPath(path));
  const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
  for (const QString& name : {type.iconName(), type.genericIconName()}) {
    const QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull())
      return icon;
  }
  return QFileIconProvider().icon(file);
}

QString formattedDate(const std::optional<std::chrono::system_clock::time_point>& date)
{
  // A missing date is put into words rather than shown as the epoch.
  if (!date)
    return text("Clinic_unknownDate");
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch());
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds.count());
  const QLocale locale;
  return locale.toString(local, locale.dateFormat(QLocale::LongFormat) + QLatin1Char(' ') +
                                    locale.timeFormat(QLocale::ShortFormat));
}

// Gives the size twice, rounded and exact: in an English locale 1536 becomes "1.50 KiB" and
// "1,536", the latter worded as a count of bytes.
QString formattedSize(uint64_t size)
{
  const QLocale locale;
  const QString human = locale.formattedDataSize(static_cast<qint64>(size));
  const QString bytes = locale.toString(static_cast<qulonglong>(size));
  return QString::fromStdString(
      QORLocalizedFormat("Clinic_sizeFormat", human.toStdString(),
                         QORLocalizedCount("Views_count_bytes", size, bytes.toStdString())));
}

}  // namespace

PatientHeader::PatientHeader(Clinic& clinic, QWidget* parent) : HeaderBackgroundView(parent)
{
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 13);
  layout->setSpacing(14);

  iconView_ = new IconView;
  // Files dropped on the icon go straight to this clinic. The view keeps a plain pointer, so the
  // clinic must outlive it.
  iconView_->setClinic(&clinic);
  iconView_->setFixedSize(iconView_->sizeHint());
  layout->addWidget(iconView_, 0, Qt::AlignVCenter);

  auto* particulars = new QGridLayout;
  particulars->setHorizontalSpacing(8);
  particulars->setVerticalSpacing(2);
  nameText_ = particularValue();
  QFont nameFont = nameText_->font();
  nameFont.setBold(true);
  // A font sized in pixels reports -1 points, which must not be scaled.
  if (nameFont.pointSizeF() > 0.0)
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
  nameText_->setFont(nameFont);
  QPalette namePalette = nameText_->palette();
  namePalette.setColor(QPalette::WindowText, Application::titleColor());
  nameText_->setPalette(namePalette);
  particulars->addWidget(nameText_, 0, 0, 1, 2);
  // Sits in the row of the size, spanning both columns; showParticulars shows one or the other.
  noPatientHint_ = new QLabel(text("Clinic_noPatient_hint"));
  particulars->addWidget(noPatientHint_, 1, 0, 1, 2);

  const char* names[] = {"Clinic_particulars_size", "Clinic_particulars_folder", "Clinic_particulars_modified"};
  // Runs parallel to the keys above: the same index gives a row's name and the member that
  // receives its value label. Rows start at 1, below the patient's name.
  QLabel** values[] = {&sizeText_, &locationText_, &modifiedText_};
  for (int row = 0; row < 3; ++row) {
    particularNames_[static_cast<size_t>(row)] = particularName(names[row]);
    *values[row] = particularValue();
    particulars->addWidget(particularNames_[static_cast<size_t>(row)], row + 1, 0);
    particulars->addWidget(*values[row], row + 1, 1);
  }
  particulars->setColumnStretch(1, 1);
  // The labels were made without a parent; adding the grid to this widget's layout makes them its
  // children, deleted with it.
  layout->addLayout(particulars, 1);

  chooseButton_ = new QPushButton(text("Clinic_choose"));
  layout->addWidget(chooseButton_, 0, Qt::AlignVCenter);
}

void PatientHeader::showContainer(std::optional<FileContainer> container)
{
  // Without a container the icon stays as showParticulars set it.
  if (container)
    iconView_->setIcon(AudioFileIcon::of(*container));
}

void PatientHeader::showParticulars(const PatientParticulars& particulars)
{
  // An empty path alone stands for no patient; the other fields are not consulted.
  const bool none = particulars.path.empty();
  // A null icon makes the view draw its dashed drop area.
  iconView_->setIcon(none ? QIcon() : iconForFile(particulars.path));
  nameText_->setText(none ? text("Clinic_noPatient") : QString::fromStdString(particulars.name));
  // The tooltip holds the whole path, as the label may be elided.
  nameText_->setToolTip(none ? QString() : qStringFromPath(particulars.path));
  sizeText_->setText(none ? QString() : formattedSize(particulars.size));
  locationText_->setText(QString::fromStdString(particulars.folder));
  locationText_->setToolTip(none ? QString() : QString::fromStdString(particulars.folder));
  modifiedText_->setText(none ? QString() : formattedDate(particulars.modificationDate));
  noPatientHint_->setVisible(none);
  // Hidden labels take no room in the grid, so without a patient only the title and the hint
  // remain.
  for (QLabel* label : particularNames_)
    label->setVisible(!none);
  for (QLabel* label : {sizeText_, locationText_, modifiedText_})
    label->setVisible(!none);
}

}  // namespace auscult
