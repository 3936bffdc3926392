/*
 * Draws a file as a horizontal strip and turns points on it back into segments and chart rows. New
 * segments arrive through showChart or setSegments; layOut turns their lengths into the x
 * positions in edges_, and painting, hit testing and hover text read those same positions, so they
 * agree on where a segment lies. The edges depend on both the segments and the widget's width, so
 * a change to either has to run layOut again. Clicks and keys don't move the selection themselves:
 * they emit rowClicked, and the frame moves when setSelectedRow is called.
 */
#include "app/ChunkMapView.h"

#include "app/CountedText.h"

#include "app/ViewColors.h"
#include "platform/FourCharCode.h"
#include "platform/QORLocalizedString.h"

#include <QHelpEvent>
#include <QLocale>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace auscult {
namespace {

constexpr int kStripHeight = 30;
// Room round the strip, in which the dotted focus frame is drawn.
constexpr int kMargin = 2;

using Content = ChunkMapSegment::Content;

// A level without a colour gives an invalid QColor, and the part's plain colour is used. With a
// colour, a row's header, data and pad keep one hue: the header darker by a factor of 1.4, the pad
// lighter by 1.3. The file header, uncovered audio and stray bytes ignore the level.
QColor colourOf(const ChunkMapSegment& segment)
{
  const QColor finding = viewColors::finding(segment.level);
  switch (segment.content) {
  case Content::containerHeader: return viewColors::containerHeader();
  case Content::chunkHeader: return finding.isValid() ? finding.darker(140) : viewColors::chunkHeader();
  case Content::data: return finding.isValid() ? finding : viewColors::chunkData();
  case Content::pad: return finding.isValid() ? finding.lighter(130) : viewColors::pad();
  case Content::audio: return viewColors::audio();
  case Content::stray: return viewColors::warning();
  }
  // The switch has no default, so a compiler can warn when an enumerator is added without a
  // colour; this line serves values outside the enum.
  return viewColors::chunkData();
}

const char* contentKey(Content content)
{
  switch (content) {
  case Content::containerHeader: return "Views_map_containerHeader";
  case Content::chunkHeader: return "Views_map_chunkHeader";
  case Content::data: return "Views_map_data";
  case Content::pad: return "Views_map_pad";
  case Content::audio: return "Views_map_audio";
  case Content::stray: return "Views_map_stray";
  }
  return "Views_map_data";
}

}  // namespace

ChunkMapView::ChunkMapView(QWidget* parent) : QWidget(parent)
{
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Focus comes by Tab as well as by click; without a focus policy the arrow keys would not reach
  // keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QString::fromStdString(QORLocalizedString("Views_map_accessibleName")));
  setAccessibleDescription(QString::fromStdString(QORLocalizedString("Views_map_accessibleDescription")));
}

std::vector<int> ChunkMapView::rowsInOrder() const
{
  std::vector<int> rows;
  for (const ChunkMapSegment& segment : segments_) {
    // A row counts where it first appears. Segments of rows -1, 0, 0, 1, 1, 0 give 0, 1, although
    // row 0 comes back later.
    if (segment.row >= 0 && std::find(rows.begin(), rows.end(), segment.row) == rows.end())
      rows.push_back(segment.row);
  }
  return rows;
}

void ChunkMapView::keyPressEvent(QKeyEvent* event)
{
  const std::vector<int> rows = rowsInOrder();
  if (rows.empty()) {
    // With no rows to step through, the key is left to the base class, which lets the parent have
    // it.
    QWidget::keyPressEvent(event);
    return;
  }
  const auto at = std::find(rows.begin(), rows.end(), selectedRow_);
  // -1 stands for a selected row that has no segment, or for no selection. Both Left and Right
  // then go to the first row: Right computes min(last, -1 + 1) = 0.
  const auto here = at == rows.end() ? -1 : static_cast<std::ptrdiff_t>(at - rows.begin());
  const auto last = static_cast<std::ptrdiff_t>(rows.size()) - 1;
  std::ptrdiff_t next = here;
  switch (event->key()) {
  case Qt::Key_Left: next = here < 0 ? 0 : std::max<std::ptrdiff_t>(0, here - 1); break;
  case Qt::Key_Right: next = std::min(last, here + 1); break;
  case Qt::Key_Home: next = 0; break;
  case Qt::Key_End: next = last; break;
  default: QWidget::keyPressEvent(event); return;
  }
  // At either end the position stays the same and nothing is emitted, but the key still counts as
  // handled.
  if (next != here)
    emit rowClicked(rows[static_cast<size_t>(next)]);
  event->accept();
}

void ChunkMapView::focusInEvent(QFocusEvent* event)
{
  QWidget::focusInEvent(event);
  // paintEvent draws the focus frame from hasFocus(), so gaining or losing the focus needs a
  // repaint.
  update();
}

void ChunkMapView::focusOutEvent(QFocusEvent* event)
{
  QWidget::focusOutEvent(event);
  update();
}

QSize ChunkMapView::sizeHint() const
{
  return {600, kStripHeight + 2 * kMargin};
}

QSize ChunkMapView::minimumSizeHint() const
{
  return {120, kStripHeight + 2 * kMargin};
}

void ChunkMapView::showChart(const Chart& chart, uint64_t fileLength, const AudioFacts& audio)
{
  rowNames_.clear();
  rowLabels_.clear();
  for (const auto& entry : chart) {
    rowNames_.push_back(QString::fromStdString(entry->plainTitle()));
    const std::optional<uint32_t> code = entry->describedCode();
    // Every entry pushes a label, if need be an empty one, because rowLabels_ is indexed by chart
    // row; skipping one would shift all the labels after it. Trimming drops the padding of IDs
    // such as "fmt ".
    rowLabels_.push_back(code && *code != 0 ? QString::fromStdString(stringWithFourCharCode(*code)).trimmed() : QString());
  }
  setSegments(chunkMapSegments(chart, fileLength, audio), fileLength);
}

void ChunkMapView::setSegments(std::vector<ChunkMapSegment> segments, uint64_t fileLength)
{
  segments_ = std::move(segments);
  fileLength_ = fileLength;
  // Must follow the assignment of both members: edges_ has to hold one entry more than segments_
  // before anything indexes it.
  layOut();
  update();
}

void ChunkMapView::setSelectedRow(int row)
{
  // Emits nothing, so a receiver of rowClicked can call it without starting a loop.
  selectedRow_ = row;
  update();
}

void ChunkMapView::setMarks(std::vector<ByteRange> marks)
{
  marks_ = std::move(marks);
  update();
}

QRectF ChunkMapView::stripRect() const
{
  // The lower bound of 0 keeps the strip from getting a negative width when the widget is narrower
  // than its margins.
  return QRectF(kMargin, kMargin, std::max(0, width() - 2 * kMargin), kStripHeight);
}

// Each segment gets the minimum width and the rest of the strip in
// proportion to its bytes; with more segments than room, proportion alone.
void ChunkMapView::layOut()
{
  // One edge more than there are segments. If the strip can't be scaled, all edges stay 0: the
  // segments have no width and segmentAt finds none.
  edges_.assign(segments_.size() + 1, 0.0);
  const QRectF strip = stripRect();
  if (segments_.empty() || fileLength_ == 0)
    return;
  const double count = static_cast<double>(segments_.size());
  // In a widget 600 wide the strip has 596 pixels. Four segments reserve 12 and share 584, so one
  // with half the bytes gets 3 + 292 = 295. With 300 segments the minimum would need 900, so it
  // drops to 0.
  const double minimum = kMinimumSegmentWidth * count < strip.width() ? kMinimumSegmentWidth : 0.0;
  const double scaled = strip.width() - minimum * count;
  double x = strip.left();
  for (size_t i = 0; i < segments_.size(); ++i) {
    edges_[i] = x;
    x += minimum + scaled * static_cast<double>(segments_[i].range.length) / static_cast<double>(fileLength_);
  }
  // Pinned to the strip's end, so that rounding in the sum leaves no sliver uncovered.
  edges_.back() = strip.right();
}

double ChunkMapView::xOfOffset(uint64_t offset) const
{
  // Within the segment that holds OFFSET, in proportion.
  for (size_t i = 0; i < segments_.size(); ++i) {
    const ByteRange& range = segments_[i].range;
    // The segments are in file order, so the first one ending beyond the offset is the right one;
    // the last also takes offsets past its end.
    if (offset < range.end() || i + 1 == segments_.size()) {
      // Both minimums clamp: an offset before the segment gives 0, one past it gives 1. Offset 150
      // in bytes 100 to 300, drawn from x 40 to 80, gives 0.25 and so x 50.
      const double within = range.length == 0 ? 0.0
                                              : static_cast<double>(std::min(offset, range.end()) - std::min(offset, range.start)) /
                                                    static_cast<double>(range.length);
      return edges_[i] + within * (edges_[i + 1] - edges_[i]);
    }
  }
  return stripRect().left();
}

QRectF ChunkMapView::segmentRect(size_t index) const
{
  if (index >= segments_.size())
    return {};
  const QRectF strip = stripRect();
  return QRectF(QPointF(edges_[index], strip.top()), QPointF(edges_[index + 1], strip.bottom()));
}

int ChunkMapView::segmentAt(double x) const
{
  for (size_t i = 0; i < segments_.size(); ++i) {
    // A shared edge belongs to the segment on its right. Points in the margins, and the strip's
    // right edge itself, belong to none.
    if (x >= edges_[i] && x < edges_[i + 1])
      return static_cast<int>(i);
  }
  return -1;
}

QString ChunkMapView::hoverText(double x) const
{
  const int index = segmentAt(x);
  if (index < 0)
    return {};
  const ChunkMapSegment& segment = segments_[static_cast<size_t>(index)];
  const QLocale locale;
  QString text = QString::fromStdString(QORLocalizedString(contentKey(segment.content)));
  if (segment.row >= 0 && static_cast<size_t>(segment.row) < rowNames_.size())
    text = rowNames_[static_cast<size_t>(segment.row)] + QStringLiteral(" — ") + text;
  // The end is exclusive, while the text names the last byte itself: 4 bytes from offset 12 read
  // 0xC to 0xF.
  const uint64_t last = segment.range.end() - 1;
  return text + QStringLiteral("\n") +
         QString::fromStdString(QORLocalizedFormat(
             "Views_map_offsets", QStringLiteral("0x%1").arg(QString::number(segment.range.start, 16).toUpper()).toStdString(),
             QStringLiteral("0x%1").arg(QString::number(last, 16).toUpper()).toStdString(),
             QORLocalizedCount("Views_count_bytes", segment.range.length,
                               locale.toString(static_cast<qulonglong>(segment.range.length)).toStdString())));
}

void ChunkMapView::resizeEvent(QResizeEvent*)
{
  layOut();
}

void ChunkMapView::mousePressEvent(QMouseEvent* event)
{
  const int index = segmentAt(event->position().x());
  if (index >= 0 && segments_[static_cast<size_t>(index)].row >= 0)
    emit rowClicked(segments_[static_cast<size_t>(index)].row);
}

bool ChunkMapView::event(QEvent* event)
{
  // The tip is worked out for each request, since its text depends on the position within the
  // widget.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = hoverText(help->pos().x());
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, this);
    return true;
  }
  return QWidget::event(event);
}

void ChunkMapView::paintEvent(QPaintEvent*)
{
  // Later steps paint over earlier ones: segments, dividing lines, names, marks, the selection's
  // frame, then the outlines.
  QPainter painter(this);
  const QRectF strip = stripRect();
  painter.fillRect(strip, palette().color(QPalette::Base));
  for (size_t i = 0; i < segments_.size(); ++i)
    painter.fillRect(segmentRect(i), colourOf(segments_[i]));

  // A thin light line where one row's bytes end and the next begin.
  painter.setPen(QPen(QColor(255, 255, 255, 160), 1.0));
  for (size_t i = 1; i < segments_.size(); ++i) {
    // Header, data and pad of one row run together without a line; two neighbours that both lack a
    // row still get one.
    if (segments_[i].row != segments_[i - 1].row || segments_[i].row < 0)
      painter.drawLine(QPointF(edges_[i], strip.top()), QPointF(edges_[i], strip.bottom()));
  }

  // Each row's name inside its bytes, where it fits.
  painter.setPen(Qt::white);
  for (size_t i = 0; i < segments_.size();) {
    size_t next = i + 1;
    QRectF span = segmentRect(i);
    // Neighbouring segments of one row are joined, so a name is centred over header, data and pad
    // together. Segments without a row are not joined.
    while (segments_[i].row >= 0 && next < segments_.size() && segments_[next].row == segments_[i].row)
      span = span.united(segmentRect(next++));
    const int row = segments_[i].row;
    const QString name = row >= 0 && static_cast<size_t>(row) < rowLabels_.size() ? rowLabels_[static_cast<size_t>(row)]
                                                                                 : QString();
    // The 6 pixels leave 3 on each side of the centred name.
    if (!name.isEmpty() && painter.fontMetrics().horizontalAdvance(name) + 6 < span.width())
      painter.drawText(span, Qt::AlignCenter, name);
    i = next;
  }

  for (const ByteRange& mark : marks_) {
    const double left = xOfOffset(mark.start);
    // A changed byte in a huge file would be far thinner than a pixel, so a mark is at least 2
    // wide. It fills the top and bottom thirds and leaves the segment's colour visible between
    // them.
    const double right = std::max(left + 2.0, xOfOffset(mark.end()));
    painter.fillRect(QRectF(left, strip.top(), right - left, strip.height() / 3.0), viewColors::change());
    painter.fillRect(QRectF(left, strip.bottom() - strip.height() / 3.0, right - left, strip.height() / 3.0),
                     viewColors::change());
  }

  if (selectedRow_ >= 0) {
    QRectF selected;
    for (size_t i = 0; i < segments_.size(); ++i) {
      // The frame is one rectangle round all the row's segments, so it also encloses whatever lies
      // between them.
      if (segments_[i].row == selectedRow_)
        selected = selected.united(segmentRect(i));
    }
    if (!selected.isNull()) {
      painter.setPen(QPen(palette().color(QPalette::Highlight), 3.0));
      painter.setBrush(Qt::NoBrush);
      // Half the pen's width of 3, which keeps the stroke inside the row's own bytes.
      painter.drawRect(selected.adjusted(1.5, 1.5, -1.5, -1.5));
    }
  }
  painter.setPen(QPen(palette().color(QPalette::Mid), 1.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(strip.adjusted(0.5, 0.5, -0.5, -0.5));
  // The keyboard's focus: a dotted frame round the strip.
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Text), 1.0, Qt::DotLine));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

}  // namespace auscult
