#pragma once

#include "app/ChunkMapSegments.h"

#include <QWidget>

#include <vector>

namespace auscult {

// The file drawn to scale as a horizontal strip: one segment per chunk
// header, data and pad, the file header, audio no row covers and stray
// bytes, findings in their level's colour. Every segment keeps a minimum
// width, so a 1-byte chunk stays visible beside gigabytes of audio. Marks
// (changed bytes) are drawn as ticks over the strip. It takes the keyboard
// focus: the arrows move from row to row.
class ChunkMapView : public QWidget {
  Q_OBJECT
public:
  // The smallest width of a segment, in pixels, while the strip has room.
  static constexpr double kMinimumSegmentWidth = 3.0;

  explicit ChunkMapView(QWidget* parent = nullptr);

  // The map of CHART over a file of FILE_LENGTH bytes: its segments, each
  // row's title for the hover text and its chunk ID as the label.
  void showChart(const Chart& chart, uint64_t fileLength, const AudioFacts& audio);
  void setSegments(std::vector<ChunkMapSegment> segments, uint64_t fileLength);
  const std::vector<ChunkMapSegment>& segments() const { return segments_; }
  void setSelectedRow(int row);
  int selectedRow() const { return selectedRow_; }
  void setMarks(std::vector<ByteRange> marks);
  // Optional names of rows for the hover text (the chart's titles), and the
  // short labels drawn inside their segments where they fit (chunk IDs).
  void setRowNames(std::vector<QString> names) { rowNames_ = std::move(names); }
  void setRowLabels(std::vector<QString> labels) { rowLabels_ = std::move(labels); }

  // Where segment INDEX is drawn, and the segment under X (-1 for none).
  QRectF segmentRect(size_t index) const;
  int segmentAt(double x) const;
  // What hovering at X tells: the segment's part, row and offsets.
  QString hoverText(double x) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  // A segment of chart row ROW was clicked.
  void rowClicked(int row);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // Left and Right (Home, End) step to the row before or after the selected one.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

private:
  void layOut();
  // The rows the segments belong to, in file order, each once.
  std::vector<int> rowsInOrder() const;
  QRectF stripRect() const;
  double xOfOffset(uint64_t offset) const;

  std::vector<ChunkMapSegment> segments_;
  std::vector<double> edges_;  // segment i spans [edges_[i], edges_[i + 1])
  std::vector<ByteRange> marks_;
  std::vector<QString> rowNames_;
  std::vector<QString> rowLabels_;
  uint64_t fileLength_ = 0;
  int selectedRow_ = -1;
};

}  // namespace auscult
