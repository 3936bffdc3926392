#include "app/HeaderBackgroundView.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

#include <random>

namespace auscult {
namespace {

constexpr int kNoiseSide = 128;

QImage makeNoiseImage()
{
  QImage image(kNoiseSide, kNoiseSide, QImage::Format_Grayscale8);
  // A fixed seed: the band looks the same on every run.
  std::minstd_rand random(1);
  for (int y = 0; y < kNoiseSide; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < kNoiseSide; ++x)
      row[x] = static_cast<uchar>((random() % 256) * 0.015);  // 0 to 3.825, cut to 0..3
  }
  return image;
}

}  // namespace

HeaderBackgroundView::HeaderBackgroundView(QWidget* parent) : QWidget(parent)
{
  setAutoFillBackground(false);
}

const QImage& HeaderBackgroundView::noiseImage()
{
  static const QImage image = makeNoiseImage();
  return image;
}

std::pair<qreal, qreal> HeaderBackgroundView::gradientGreys(bool windowIsActive)
{
  return windowIsActive ? std::pair<qreal, qreal>{0.71, 0.85} : std::pair<qreal, qreal>{0.82, 0.96};
}

void HeaderBackgroundView::changeEvent(QEvent* event)
{
  // The gradient follows whether the window is the active one.
  if (event->type() == QEvent::ActivationChange)
    update();
  QWidget::changeEvent(event);
}

void HeaderBackgroundView::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  const QRectF bounds = rect();

  // Above the bottom line: the start grey at the bottom, the end grey at the top.
  const auto [start, end] = gradientGreys(isActiveWindow());
  const QRectF band(0.0, 0.0, bounds.width(), bounds.height() - 1.0);
  QLinearGradient gradient(band.bottomLeft(), band.topLeft());
  gradient.setColorAt(0.0, QColor::fromRgbF(start, start, start, 1.0));
  gradient.setColorAt(1.0, QColor::fromRgbF(end, end, end, 1.0));
  painter.fillRect(band, gradient);

  // The dark line in the bottom pixel row.
  painter.setPen(QPen(QColor::fromRgbF(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0), 1.0));
  const qreal lineY = bounds.height() - 0.5;
  painter.drawLine(QPointF(0.0, lineY), QPointF(bounds.width(), lineY));

  // The noise lightens each channel by 0 to 3 levels.
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Plus);
  painter.setBrushOrigin(0, 0);
  painter.fillRect(rect(), QBrush(noiseImage()));
  painter.restore();
}

}  // namespace auscult
