#include "app/IconView.h"

#include "clinic/Clinic.h"
#include "platform/FileURL.h"
#include "platform/QORLocalizedString.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace auscult {
namespace {

// The drop area's outline and text: dark grey, faded unless a file hovers.
const QColor kDarkGrey = QColor::fromRgbF(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
constexpr qreal kFadedAlpha = 0.33;

// The patient is only read: the drop is taken as a copy, or a link when the
// source offers no copy, but never as a move, after which the source would
// delete the file.
bool acceptWithoutMove(QDropEvent* event)
{
  for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
    if (event->possibleActions() & action) {
      event->setDropAction(action);
      event->accept();
      return true;
    }
  }
  return false;
}

}  // namespace

IconView::IconView(QWidget* parent) : QWidget(parent)
{
  setAcceptDrops(true);
}

void IconView::setIcon(const QIcon& icon)
{
  icon_ = icon;
  update();
}

QString IconView::dropAreaText() const
{
  return QString::fromStdString(QORLocalizedString(hovering_ ? "IconView_drop" : "IconView_drag"));
}

std::optional<std::filesystem::path> IconView::onlyURL(const QMimeData* data)
{
  if (data == nullptr || !data->hasUrls())
    return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1)
    return std::nullopt;
  return std::filesystem::path(QFile::encodeName(urls.front().toLocalFile()).toStdString());
}

void IconView::setHovering(bool hovering)
{
  if (hovering_ == hovering)
    return;
  hovering_ = hovering;
  update();
}

void IconView::dragEnterEvent(QDragEnterEvent* event)
{
  const std::optional<std::filesystem::path> url = onlyURL(event->mimeData());
  if (!url || !FileURL::existsAsFile(*url) || !acceptWithoutMove(event)) {
    event->ignore();
    return;
  }
  setHovering(true);
}

void IconView::dragLeaveEvent(QDragLeaveEvent*)
{
  setHovering(false);
}

void IconView::dropEvent(QDropEvent* event)
{
  const std::optional<std::filesystem::path> url = onlyURL(event->mimeData());
  if (!url || !acceptWithoutMove(event)) {
    event->ignore();
    return;
  }
  setHovering(false);
  // Admission itself turns away what is not a file.
  if (clinic_ != nullptr)
    clinic_->admitPatient(*url);
}

void IconView::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!icon_.isNull()) {
    icon_.paint(&painter, rect(), Qt::AlignCenter);
    return;
  }
  paintDropArea(painter);
}

void IconView::paintDropArea(QPainter& painter)
{
  const QRectF bounds = rect();
  QPainterPath area;
  area.addRoundedRect(bounds.adjusted(2.0, 2.0, -2.0, -2.0), 8.0, 8.0);
  painter.fillPath(area, QColor::fromRgbF(0.0, 0.0, 0.0, 0.03));

  QColor stroke = kDarkGrey;
  stroke.setAlphaF(hovering_ ? 1.0 : kFadedAlpha);
  QPen pen(stroke, 4.0, Qt::CustomDashLine, Qt::FlatCap);
  // Dashes of 12 drawn, 2 blank, in points; Qt counts them in pen widths.
  pen.setDashPattern({12.0 / 4.0, 2.0 / 4.0});
  pen.setDashOffset(0.0);
  painter.strokePath(area, pen);

  QFont font = this->font();
  font.setBold(true);
  // The small size of the system font: 11 against 13.
  if (font.pointSizeF() > 0.0)
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
  painter.setFont(font);
  painter.setPen(stroke);
  const QString text = dropAreaText();
  const QRectF measured = painter.boundingRect(bounds, Qt::AlignHCenter | Qt::TextWordWrap, text);
  const qreal height = measured.height();
  painter.drawText(QRectF(bounds.x(), bounds.y() + bounds.height() / 2.0 - height / 2.0, bounds.width(), height),
                   Qt::AlignHCenter | Qt::AlignTop, text);
}

}  // namespace auscult
