#pragma once

#include <QImage>
#include <QWidget>

namespace auscult {

// The shaded band at the top of the window: a grey gradient, lighter while
// the window is inactive, a dark line along its bottom edge, and a faint
// noise added on top.
class HeaderBackgroundView : public QWidget {
  Q_OBJECT
public:
  explicit HeaderBackgroundView(QWidget* parent = nullptr);

  // The 128 by 128 grey noise tile, made once per process: every pixel is
  // 0, 1, 2 or 3.
  static const QImage& noiseImage();
  // The grey levels at the bottom and the top of the gradient.
  static std::pair<qreal, qreal> gradientGreys(bool windowIsActive);

protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace auscult
