#pragma once

#include <QIcon>
#include <QWidget>

#include <filesystem>
#include <optional>

class QMimeData;

namespace auscult {

class Clinic;

// The patient's icon. Until there is one it draws a dashed drop area, and it
// takes exactly one dropped file to admit.
class IconView : public QWidget {
  Q_OBJECT
public:
  explicit IconView(QWidget* parent = nullptr);

  void setClinic(Clinic* clinic) { clinic_ = clinic; }
  const QIcon& icon() const { return icon_; }
  void setIcon(const QIcon& icon);
  // A usable file is being dragged over the view.
  bool hovering() const { return hovering_; }
  // The three-line text of the drop area as it reads now.
  QString dropAreaText() const;

  QSize sizeHint() const override { return QSize(80, 80); }

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  // The one URL on a drag as a path, or nothing when it carries none or more than one.
  static std::optional<std::filesystem::path> onlyURL(const QMimeData* data);
  void setHovering(bool hovering);
  void paintDropArea(QPainter& painter);

  Clinic* clinic_ = nullptr;  // not owned
  QIcon icon_;
  bool hovering_ = false;
};

}  // namespace auscult
