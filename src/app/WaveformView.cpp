/*
 * Shows a sound as lanes of lows and highs that can be zoomed, scrolled, selected and played.
 * showAudio() clears the view and starts a thread that summarizes the audio; the result comes back
 * through the event loop to finished(), which fills the members and enables the controls. After
 * that, zooming and scrolling go through showFrames(), which rereads the stretch shown into
 * detail_ on the calling thread. Plot draws what shownSummary() gives and turns mouse and keys
 * into calls on the view. The worker uses copies and reports with a generation number, so a late
 * result for an earlier file is dropped.
 */
#include "app/WaveformView.h"

#include "app/Playback.h"
#include "app/ViewColors.h"
#include "clinic/Examination.h"
#include "platform/FourCharCode.h"
#include "platform/QORLocalizedString.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace auscult {
namespace {

QString text(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

// "1:02.500": minutes, seconds and milliseconds; hours where there are any.
QString formattedDuration(double seconds)
{
  // Rounded before it is split, so the carry reaches the minutes: 59.9996 seconds gives 1:00.000
  // and not 0:60.000.
  const auto milliseconds = static_cast<long long>(std::llround(seconds * 1000.0));
  const long long hours = milliseconds / 3'600'000;
  const long long minutes = milliseconds / 60'000 % 60;
  const double rest = static_cast<double>(milliseconds % 60'000) / 1000.0;
  const QString tail = QStringLiteral("%1:%2").arg(minutes).arg(rest, 6, 'f', 3, QLatin1Char('0'));
  // With hours the minutes need two digits, so the tail is filled to nine characters: 3723.5
  // seconds has the tail 2:03.500 and becomes 1:02:03.500.
  return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(tail.rightJustified(9, QLatin1Char('0'))) : tail;
}

// The encoding as the file names it: a code of four characters, else its number.
QString encodingName(const AudioFacts& facts)
{
  if (!facts.encoding)
    return QString::fromStdString(facts.containerText());
  const uint32_t code = *facts.encoding;
  bool printable = true;
  // All four bytes must be printable ASCII. A small number has zero bytes at the top and fails
  // here, so 85 is shown as 85.
  for (int shift = 0; shift < 32; shift += 8)
    printable = printable && ((code >> shift) & 0xFF) >= 0x20 && ((code >> shift) & 0xFF) < 0x7F;
  const QString name = printable && code > 0xFFFF ? QString::fromStdString(stringWithFourCharCode(code))
                                                  : QString::number(code);
  return QStringLiteral("%1 %2").arg(QString::fromStdString(facts.containerText()), name);
}

// A time on the axis, with as many decimals as the step between ticks needs.
QString axisLabel(double seconds, double step)
{
  // A step of 0.5 gives 1 decimal, 0.01 gives 2 and 10 gives 0. The 1e-9 keeps a logarithm that
  // lands a hair above a whole number from adding a decimal.
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
  const auto minutes = static_cast<long long>(seconds / 60.0);
  const double rest = seconds - static_cast<double>(minutes) * 60.0;
  // Two digits for the seconds, then the point and the decimals, so 65.5 at a step of 0.5 reads
  // 1:05.5.
  const int width = decimals > 0 ? decimals + 3 : 2;
  return QStringLiteral("%1:%2").arg(minutes).arg(rest, width, 'f', decimals, QLatin1Char('0'));
}

// The step between ticks: 1, 2 or 5 times a power of ten, at least LEAST seconds.
double tickStep(double least)
{
  // The power of ten at or below LEAST: for 0.03 it is 0.01, and the factors try 0.01, 0.02 and
  // then 0.05, which is returned.
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= least)
      return factor * power;
  }
  return 10.0 * power;
}

}  // namespace

// The lanes, drawn from the columns of the frames shown at the widget's
// width, the time axis under them and the selection over them. It takes the
// keys and the mouse of zooming and selecting.
class WaveformView::Plot : public QWidget {
public:
  explicit Plot(WaveformView& view) : view_(view)
  {
    setMinimumHeight(100);
    // Focus by click and by Tab; without it keyPressEvent() would get no keys.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text("Views_waveform_accessibleName"));
    setAccessibleDescription(text("Views_waveform_accessibleDescription"));
  }

  int axisHeight() const { return fontMetrics().height() + 6; }

  // The frame under X, within the frames shown.
  uint64_t frameAt(double x) const
  {
    // A drag may leave the widget, so the share is held to the edges. At the right edge the result
    // is one past the last frame shown, which lets a selection take in that last frame.
    const double share = std::clamp(x / std::max(1, width()), 0.0, 1.0);
    const auto frame = view_.firstFrame_ + static_cast<uint64_t>(share * static_cast<double>(view_.shownFrames_));
    return std::min(frame, view_.firstFrame_ + view_.shownFrames_);
  }
  // The inverse of frameAt(), but not clamped: a frame outside the view gives an x below 0 or
  // beyond the width, and the callers clip or skip it.
  double xOf(double frame) const
  {
    if (view_.shownFrames_ == 0)
      return 0;
    return (frame - static_cast<double>(view_.firstFrame_)) / static_cast<double>(view_.shownFrames_) * width();
  }

protected:
  // Paints from back to front: marks, selection, lanes, axis, playhead, focus frame. The order
  // matters, since the fills would hide the lanes if they came later. While a summary is being
  // made, or with no frames, only the background is painted.
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const WaveformSummary& shown = view_.shownSummary();
    const auto& channels = shown.channels;
    const int lanes = std::min<int>(static_cast<int>(channels.size()), kMostLanes);
    if (lanes == 0 || view_.busy_ || view_.shownFrames_ == 0)
      return;
    const int plotHeight = std::max(1, height() - axisHeight());
    const double laneHeight = static_cast<double>(plotHeight) / lanes;
    const int width = std::max(1, this->width());
    // Marked stretches behind the lanes, a pixel wide at least.
    const auto total = static_cast<double>(view_.summary_.frames);
    for (const Mark& mark : view_.marks_) {
      // Marks are fractions of the whole sound, so they go through frames to follow the zoom. In
      // 8000 frames a mark from 0.25 to 0.5 covers 2000 to 4000; with 4000 frames shown from 2000
      // on 800 pixels it spans x 0 to 400.
      const double left = std::floor(xOf(mark.start * total));
      const double right = std::max(left + 1.0, std::ceil(xOf(mark.end * total)));
      if (right >= 0 && left <= width)
        painter.fillRect(QRectF(left, 0, right - left, plotHeight), view_.markColor_);
    }
    if (view_.selection_) {
      const double left = xOf(static_cast<double>(view_.selection_->first));
      const double right = std::max(left + 1.0, xOf(static_cast<double>(view_.selection_->first + view_.selection_->frames)));
      QColor colour = palette().color(QPalette::Highlight);
      colour.setAlpha(70);
      painter.fillRect(QRectF(left, 0, right - left, plotHeight), colour);
    }
    // Each lane is centred in its share of the height and uses 0.45 of it either way, which leaves
    // a gap between lanes. Two lanes on 200 pixels reach from 5 to 95 and from 105 to 195.
    for (int lane = 0; lane < lanes; ++lane)
      drawLane(painter, channels[static_cast<size_t>(lane)], laneHeight * (lane + 0.5), laneHeight * 0.45, width);
    drawAxis(painter, plotHeight, width);
    // The playhead, once the sound has been played or a place chosen.
    if (view_.playback_->frames() > 0 && (view_.playback_->playing() || view_.playback_->position() > 0)) {
      const double x = xOf(static_cast<double>(view_.playback_->position()));
      if (x >= 0 && x <= width) {
        painter.setPen(QPen(viewColors::error(), 1.5));
        painter.drawLine(QPointF(x, 0), QPointF(x, plotHeight));
      }
    }
    if (hasFocus()) {
      painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
      // drawLane() may leave the brush of its dots set, and drawRect() would then fill the whole
      // plot with it.
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
  }

  // Whether this is a click or a drag is known only later, so the press just sets the anchor. The
  // old selection goes at once, without a signal.
  void mousePressEvent(QMouseEvent* event) override
  {
    if (event->button() != Qt::LeftButton)
      return;
    // Also the sign that a press is under way: moves and releases without an anchor are ignored.
    anchor_ = frameAt(event->position().x());
    dragged_ = false;
    view_.selection_.reset();
    update();
  }
  void mouseMoveEvent(QMouseEvent* event) override
  {
    if (!anchor_)
      return;
    const uint64_t here = frameAt(event->position().x());
    // Ordered, so dragging left works like dragging right: from 500 back to 300 selects 200 frames
    // from 300.
    const uint64_t first = std::min(*anchor_, here);
    const uint64_t last = std::max(*anchor_, here);
    // A few pixels of shake are still a click.
    if (std::abs(xOf(static_cast<double>(here)) - xOf(static_cast<double>(*anchor_))) >= 3)
      dragged_ = true;
    // Set directly, without a signal, while the drag goes on; the release hands the final stretch
    // to select(), which announces it.
    if (dragged_ && last > first)
      view_.selection_ = Selection{first, last - first};
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override
  {
    if (!anchor_)
      return;
    // Takes in the final position, and must run before the anchor is reset or it would return at
    // once.
    mouseMoveEvent(event);
    const uint64_t clicked = *anchor_;
    anchor_.reset();
    if (!dragged_) {
      // A click moves the playhead there.
      view_.playback_->seek(clicked);
      update();
    } else if (view_.selection_) {
      view_.select(view_.selection_->first, view_.selection_->frames);
    }
  }
  // With Ctrl the wheel zooms about the pointer; alone it scrolls, up to the left and down to the
  // right, and only when zoomed in. The event is accepted in any case, so a surrounding widget
  // does not scroll as well.
  void wheelEvent(QWheelEvent* event) override
  {
    const double focus = event->position().x() / std::max(1, width());
    const int steps = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
      if (steps > 0)
        view_.zoomIn(focus);
      else if (steps < 0)
        view_.zoomOut(focus);
    } else if (steps != 0 && view_.zoomed()) {
      scroll(steps > 0 ? -1 : 1);
    }
    event->accept();
  }
  void keyPressEvent(QKeyEvent* event) override
  {
    switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is the shifted equals key, so zooming in works without Shift.
    case Qt::Key_Equal: view_.zoomIn(); break;
    case Qt::Key_Minus: view_.zoomOut(); break;
    case Qt::Key_0: view_.zoomToFit(); break;
    case Qt::Key_Left: scroll(-1); break;
    case Qt::Key_Right: scroll(1); break;
    case Qt::Key_Escape: view_.clearSelection(); break;
    // Returns before the accept below, so a key not used here can go on to the parent widget.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
  }
  void focusInEvent(QFocusEvent* event) override
  {
    QWidget::focusInEvent(event);
    // The focus frame is part of paintEvent(), so gaining or losing focus needs a repaint.
    update();
  }
  void focusOutEvent(QFocusEvent* event) override
  {
    QWidget::focusOutEvent(event);
    update();
  }

private:
  // An eighth of the frames shown to the left (-1) or the right (1).
  void scroll(int direction)
  {
    // At least one frame, so a scroll step cannot round down to nothing.
    const uint64_t step = std::max<uint64_t>(1, view_.shownFrames_ / 8);
    // Frames are unsigned, so the left end is checked before subtracting; the right end is left to
    // showFrames() to hold.
    const uint64_t first = direction < 0 ? (view_.firstFrame_ > step ? view_.firstFrame_ - step : 0) : view_.firstFrame_ + step;
    view_.showFrames(first, view_.shownFrames_);
  }

  // Draws one channel about the height MIDDLE, reaching HALF up and down. With few columns it
  // joins them by a line; otherwise each pixel gets a vertical stroke from the lowest to the
  // highest value of the columns that fall on it.
  void drawLane(QPainter& painter, const std::vector<WaveformSummary::Column>& columns, double middle, double half,
                int width)
  {
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(QPointF(0, middle), QPointF(width, middle));
    painter.setPen(QPen(viewColors::chunkHeader(), 1.0));
    const int count = static_cast<int>(columns.size());
    const auto yOf = [&](float value) { return middle - std::clamp(static_cast<double>(value), -1.0, 1.0) * half; };
    // On 800 pixels up to 400 columns are drawn as a line, and up to 133 of them with dots.
    if (count > 0 && count * 2 <= width) {
      // Few enough to see each sample: a line through them, and a dot on each where there is room.
      QPolygonF line;
      // Where a column holds a single frame its minimum and maximum are the same sample, so one of
      // them is enough.
      for (int i = 0; i < count; ++i)
        line << QPointF((i + 0.5) * width / count, yOf(columns[static_cast<size_t>(i)].maximum));
      painter.setRenderHint(QPainter::Antialiasing);
      painter.drawPolyline(line);
      if (count * 6 <= width) {
        painter.setBrush(viewColors::chunkHeader());
        for (const QPointF& point : line)
          painter.drawEllipse(point, 2.0, 2.0);
      }
      // The painter is shared with the lanes and the axis that follow, so the setting is put back.
      painter.setRenderHint(QPainter::Antialiasing, false);
      return;
    }
    for (int x = 0; x < width && count > 0; ++x) {
      // The columns under pixel x. With 2048 columns on 1000 pixels, x = 1 takes columns 2 and 3;
      // with fewer columns than pixels, last falls back to first and neighbouring pixels repeat a
      // column.
      const int first = x * count / width;
      const int last = std::max(first, (x + 1) * count / width - 1);
      float low = columns[static_cast<size_t>(first)].minimum;
      float high = columns[static_cast<size_t>(first)].maximum;
      for (int i = first + 1; i <= last; ++i) {
        low = std::min(low, columns[static_cast<size_t>(i)].minimum);
        high = std::max(high, columns[static_cast<size_t>(i)].maximum);
      }
      const double top = yOf(high);
      const double bottom = yOf(low);
      // Silence still shows as a line.
      painter.drawLine(QPointF(x + 0.5, top), QPointF(x + 0.5, std::max(bottom, top + 1.0)));
    }
  }

  void drawAxis(QPainter& painter, int top, int width)
  {
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(QPointF(0, top + 0.5), QPointF(width, top + 0.5));
    // Without a sample rate frames cannot be turned into times, so the axis stays a bare line.
    if (view_.rate_ <= 0)
      return;
    const double rate = view_.rate_;
    const double start = static_cast<double>(view_.firstFrame_) / rate;
    const double span = static_cast<double>(view_.shownFrames_) / rate;
    // Measured on the longest form of label, with the six decimals axisLabel() allows at most, so
    // that labels do not run into each other.
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("00:00.000000")) + 8;
    // The time one label covers is the least step: 60 seconds on 800 pixels with labels of 80 give
    // 6 seconds, and tickStep() makes that 10.
    const double step = tickStep(span * labelWidth / width);
    painter.setPen(palette().color(QPalette::Text));
    // Begins at the first multiple of the step inside the view, so ticks stay on round times while
    // scrolling: from 12.3 with a step of 5 the first is 15.
    for (double tick = std::ceil(start / step) * step; tick <= start + span; tick += step) {
      const double x = (tick - start) / span * width;
      painter.drawLine(QPointF(x, top), QPointF(x, top + 4));
      painter.drawText(QPointF(x + 2, top + 3 + fontMetrics().ascent()), axisLabel(tick, step));
    }
  }

  WaveformView& view_;
  // The frame where the left button went down; empty when no press is under way.
  std::optional<uint64_t> anchor_;
  // Set once the pointer has moved 3 pixels from the anchor, and kept until the next press, so a
  // drag that returns to its start does not become a click.
  bool dragged_ = false;
};

WaveformView::WaveformView(QWidget* parent) : QWidget(parent)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 0);
  plot_ = new Plot(*this);
  caption_ = new QLabel;
  caption_->setWordWrap(true);
  // The key sequence is only written into the tool tip, not bound to the button;
  // Plot::keyPressEvent() handles the zoom keys.
  const auto button = [this](const char* key, QKeySequence keys, auto action) {
    auto* made = new QToolButton;
    made->setText(text(key));
    made->setToolTip(QStringLiteral("%1 (%2)").arg(text(key), keys.toString(QKeySequence::NativeText)));
    made->setAccessibleName(text(key));
    connect(made, &QToolButton::clicked, this, action);
    return made;
  };
  zoomOutButton_ = button("Views_waveform_zoomOut", QKeySequence(Qt::Key_Minus), [this] { zoomOut(); });
  zoomInButton_ = button("Views_waveform_zoomIn", QKeySequence(Qt::Key_Plus), [this] { zoomIn(); });
  fitButton_ = button("Views_waveform_fit", QKeySequence(Qt::Key_0), [this] { zoomToFit(); });
  playback_ = new Playback(AudioSink::systemOutput(), this);
  playButton_ = button("Views_play", QKeySequence(Qt::Key_Space), [this] { playback_->toggle(); });
  connect(playback_, &Playback::playingChanged, this, &WaveformView::updatePlayButton);
  connect(playback_, &Playback::positionChanged, plot_, [this] { plot_->update(); });
  auto* foot = new QHBoxLayout;
  foot->addWidget(playButton_);
  foot->addWidget(caption_, 1);
  foot->addWidget(zoomOutButton_);
  foot->addWidget(zoomInButton_);
  foot->addWidget(fitButton_);
  layout->addWidget(plot_, 1);
  layout->addLayout(foot);
  // Must come last: it writes to the caption, the buttons, the plot and the playback made above.
  clear();
}

WaveformView::~WaveformView()
{
  // The worker posts to this object, and destroying a std::thread that is still joinable ends the
  // program, so it is joined first.
  stopWorker();
}

// Blocks until the worker has ended, so at most one runs at a time. Does no harm when there is
// none.
void WaveformView::stopWorker()
{
  if (stop_)
    stop_->store(true);
  if (worker_.joinable())
    worker_.join();
  stop_.reset();
  // The worker may have queued its result just before it saw the flag. The new number makes that
  // call do nothing when it arrives.
  ++generation_;
}

// Puts the view back to having no sound. file_, channels_ and rate_ keep their old values, so
// readDetail() and selectedBytes() look at audio_ and encoding_ first.
void WaveformView::clear()
{
  // Comes first, so that no earlier result can fill the members again after they are emptied.
  stopWorker();
  busy_ = false;
  summary_ = {};
  detail_ = {};
  audio_.reset();
  encoding_.reset();
  playback_->unload();
  firstFrame_ = 0;
  shownFrames_ = 0;
  selection_.reset();
  marks_.clear();
  caption_->setText(text("Views_waveform_none"));
  updateControls();
  plot_->update();
}

void WaveformView::showAudio(const std::filesystem::path& file, const AudioFacts& facts)
{
  clear();
  if (!facts.audioOffset && !facts.encoding)
    return;
  const std::optional<RawAudioEncoding> encoding = RawAudioEncoding::of(facts);
  if (!encoding) {
    caption_->setText(QString::fromStdString(
        QORLocalizedFormat("Views_waveform_unreadable", encodingName(facts).toStdString())));
    return;
  }
  const int channels = static_cast<int>(*facts.channels);
  // 0 stands for an unknown rate; the caption then gives no duration and the axis no times.
  const int rate = facts.sampleRate ? static_cast<int>(std::lround(*facts.sampleRate)) : 0;
  // Headers that give the audio no bytes (a recording cut off before its
  // sizes were written) leave it to the rebuild's lenient reader to find.
  std::optional<ByteRange> audio;
  if (facts.audioOffset && facts.audioLength && *facts.audioLength > 0)
    audio = ByteRange{*facts.audioOffset, *facts.audioLength};
  file_ = file;
  encoding_ = *encoding;
  channels_ = channels;
  rate_ = rate;
  // Holds back painting, zooming and the zoom buttons until finished() clears it.
  busy_ = true;
  caption_->setText(text("Views_waveform_reading"));
  plot_->update();
  // A new flag for each run, shared with the thread, so stopping one run cannot touch the next.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  const int generation = generation_;
  // The thread works on copies and uses this only as the target of the queued call, so the members
  // need no lock.
  worker_ = std::thread([this, file, audio, encoding = *encoding, channels, rate, stop = stop_, generation] {
    std::optional<ByteRange> range = audio;
    if (!range) {
      if (const std::unique_ptr<QORFileReader> reader = QORFileReader::open(file)) {
        if (const std::optional<AudioByteRange> found = AudioByteRange::lenientlyRead(*reader); found && found->length > 0)
          range = ByteRange{found->offset, found->length};
      }
    }
    WaveformSummary summary;
    QString caption = text("Views_waveform_none");
    if (range) {
      // A fixed number of columns instead of the widget's width, so resizing needs no new read;
      // drawLane() fits them to the pixels.
      summary = WaveformSummary::of(file, *range, encoding, channels, rate, kColumns, *stop);
      if (rate > 0)
        caption = QString::fromStdString(QORLocalizedFormat(
            "Views_waveform_duration", formattedDuration(static_cast<double>(summary.frames) / rate).toStdString(),
            channels, QLocale().toString(rate).toStdString()));
      else
        caption.clear();
    }
    if (stop->load())
      return;
    // Queued, so finished() runs on the widget's own thread. The generation is compared there,
    // where stopWorker() changes it too.
    QMetaObject::invokeMethod(
        this,
        [this, generation, summary = std::move(summary), caption, range]() mutable {
          if (generation == generation_)
            finished(std::move(summary), caption, range);
        },
        Qt::QueuedConnection);
  });
}

// showAudio() clears the marks, so they must be set after it. They may come while the summary is
// still being made and show once it is there.
void WaveformView::setMarks(std::vector<Mark> marks, QColor color)
{
  marks_ = std::move(marks);
  markColor_ = color;
  plot_->update();
}

void WaveformView::finished(WaveformSummary summary, QString caption, std::optional<ByteRange> audio)
{
  // Posting the result is the worker's last act, so this wait is short; it leaves worker_ free for
  // the next file.
  if (worker_.joinable())
    worker_.join();
  busy_ = false;
  summary_ = std::move(summary);
  audio_ = audio;
  firstFrame_ = 0;
  shownFrames_ = summary_.frames;
  // Nothing is loaded for playing when no audio was found or it could not be read. Loading comes
  // before updateControls(), which asks the playback whether it can play.
  if (audio_ && encoding_ && summary_.failure.empty())
    playback_->load(file_, *audio_, *encoding_, channels_, rate_, summary_.frames);
  updateControls();
  if (!summary_.failure.empty())
    caption = QString::fromStdString(QORLocalizedFormat("Views_waveform_unreadable", summary_.failure));
  caption_->setText(caption);
  plot_->update();
  // Emitted last, so a slot finds the view complete and may zoom or seek. It is emitted after a
  // failure too.
  emit summaryReady();
}

QWidget* WaveformView::plot() const
{
  return plot_;
}

// Keeps the frame under FOCUS in place. With 800 frames from 1000 and a focus of 0.25, frame 1200
// is under it; the view becomes 400 frames from 1100, where a quarter of the way is 1200 again.
void WaveformView::zoomIn(double focus)
{
  showFrames(firstFrame_ + static_cast<uint64_t>(std::clamp(focus, 0.0, 1.0) * static_cast<double>(shownFrames_) / 2),
             shownFrames_ / 2);
}

// The reverse of zoomIn(): 400 frames from 1100 at a focus of 0.25 become 800 from 1000. Near the
// ends the start is held within the sound and the focus shifts.
void WaveformView::zoomOut(double focus)
{
  const uint64_t frames = shownFrames_ * 2;
  const auto before = static_cast<uint64_t>(std::clamp(focus, 0.0, 1.0) * static_cast<double>(shownFrames_));
  showFrames(firstFrame_ > before ? firstFrame_ - before : 0, frames);
}

void WaveformView::zoomToFit()
{
  showFrames(0, summary_.frames);
}

// The one way to change the stretch shown after a summary is in. Does nothing while busy, without
// frames, or when the stretch stays the same, which saves a read of the file.
void WaveformView::showFrames(uint64_t first, uint64_t frames)
{
  const uint64_t total = summary_.frames;
  if (busy_ || total == 0)
    return;
  // The length is settled before the start, since total - frames must not go below zero. A sound
  // of 10 frames is shown whole, as its lower bound is 10 and not 16; in 1000 frames, 400 from 900
  // become 400 from 600.
  frames = std::clamp(frames, std::min(kFewestFramesShown, total), total);
  first = std::min(first, total - frames);
  if (first == firstFrame_ && frames == shownFrames_)
    return;
  // Both are set before readDetail(), which works from them.
  firstFrame_ = first;
  shownFrames_ = frames;
  readDetail();
  updateControls();
  plot_->update();
}

// Runs on the calling thread, which waits for it; the sparse reading bounds the work however long
// the stretch. Not zoomed, it only empties detail_, and summary_ is drawn.
void WaveformView::readDetail()
{
  detail_ = {};
  if (!zoomed() || !audio_ || !encoding_ || channels_ <= 0)
    return;
  const uint64_t frameBytes = static_cast<uint64_t>(encoding_->bytesPerSample) * static_cast<uint64_t>(channels_);
  // With 2 channels of 2 bytes a frame takes 4 bytes, so frame 1000 of audio at byte 44 starts at
  // 4044.
  const uint64_t start = audio_->start + firstFrame_ * frameBytes;
  // Cut at the end of the audio. The inner min makes the rest 0 when start lies past the end,
  // where the unsigned difference would wrap.
  const uint64_t length = std::min(shownFrames_ * frameBytes, audio_->end() - std::min(start, audio_->end()));
  const std::atomic<bool> never = false;
  // One column a frame while they fit; the summary reads long stretches sparsely.
  const int columns = static_cast<int>(std::min<uint64_t>(shownFrames_, kColumns));
  detail_ = WaveformSummary::of(file_, ByteRange{start, length}, *encoding_, channels_, rate_, columns, never);
}

void WaveformView::setAudioSink(std::unique_ptr<AudioSink> sink)
{
  playback_->setSink(std::move(sink));
  updatePlayButton();
}

// Runs when playing starts or stops, when the sink changes and from updateControls(), so the
// button follows all three. A sink that is not available gives its reason as the tool tip.
void WaveformView::updatePlayButton()
{
  const bool playing = playback_->playing();
  playButton_->setText(text(playing ? "Views_pause" : "Views_play"));
  playButton_->setAccessibleName(playButton_->text());
  playButton_->setEnabled(playback_->canPlay());
  if (!playback_->sink().available())
    playButton_->setToolTip(QString::fromStdString(playback_->sink().unavailableReason()));
  else
    playButton_->setToolTip(QStringLiteral("%1 (%2)").arg(text("Views_playPause"),
                                                          QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)));
}

void WaveformView::updateControls()
{
  updatePlayButton();
  const bool some = !busy_ && summary_.frames > 0;
  // The same lower limit as in showFrames(), so the button goes off when no further zoom is
  // possible.
  zoomInButton_->setEnabled(some && shownFrames_ > std::min(kFewestFramesShown, summary_.frames));
  zoomOutButton_->setEnabled(some && zoomed());
  fitButton_->setEnabled(some && zoomed());
}

// Turns the selected frames into a range of the file, cut at the end of the audio. Frames 10 to 14
// of 4 bytes each, in audio at byte 44, give 20 bytes from 84. Empty without a selection or when
// it starts past the audio.
std::optional<ByteRange> WaveformView::selectedBytes() const
{
  if (!selection_ || !audio_ || !encoding_ || channels_ <= 0)
    return std::nullopt;
  const uint64_t frameBytes = static_cast<uint64_t>(encoding_->bytesPerSample) * static_cast<uint64_t>(channels_);
  const uint64_t start = audio_->start + selection_->first * frameBytes;
  if (start >= audio_->end())
    return std::nullopt;
  return ByteRange{start, std::min(selection_->frames * frameBytes, audio_->end() - start)};
}

// Cuts the stretch at the end of the sound and announces its bytes, if it has any. A start past
// the end or a length of 0 clears the selection instead, as does any call while a summary is being
// made, when the frame count is 0.
void WaveformView::select(uint64_t first, uint64_t frames)
{
  if (first >= summary_.frames || frames == 0) {
    clearSelection();
    return;
  }
  selection_ = Selection{first, std::min(frames, summary_.frames - first)};
  plot_->update();
  if (const std::optional<ByteRange> bytes = selectedBytes())
    emit selectionMade(file_, *bytes);
}

// Sends no signal, so receivers of selectionMade() are not told that the selection is gone.
void WaveformView::clearSelection()
{
  selection_.reset();
  plot_->update();
}

}  // namespace auscult
