#include "app/WaveformView.h"

#include "app/ViewColors.h"
#include "clinic/Examination.h"
#include "platform/FourCharCode.h"
#include "platform/QORLocalizedString.h"

#include <QLabel>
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
  const auto milliseconds = static_cast<long long>(std::llround(seconds * 1000.0));
  const long long hours = milliseconds / 3'600'000;
  const long long minutes = milliseconds / 60'000 % 60;
  const double rest = static_cast<double>(milliseconds % 60'000) / 1000.0;
  const QString tail = QStringLiteral("%1:%2").arg(minutes).arg(rest, 6, 'f', 3, QLatin1Char('0'));
  return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(tail.rightJustified(9, QLatin1Char('0'))) : tail;
}

// The encoding as the file names it: a code of four characters, else its number.
QString encodingName(const AudioFacts& facts)
{
  if (!facts.encoding)
    return QString::fromStdString(facts.containerText());
  const uint32_t code = *facts.encoding;
  bool printable = true;
  for (int shift = 0; shift < 32; shift += 8)
    printable = printable && ((code >> shift) & 0xFF) >= 0x20 && ((code >> shift) & 0xFF) < 0x7F;
  const QString name = printable && code > 0xFFFF ? QString::fromStdString(stringWithFourCharCode(code))
                                                  : QString::number(code);
  return QStringLiteral("%1 %2").arg(QString::fromStdString(facts.containerText()), name);
}

}  // namespace

// The lanes, drawn from the summary at the widget's width.
class WaveformView::Plot : public QWidget {
public:
  explicit Plot(WaveformView& view) : view_(view) { setMinimumHeight(80); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const auto& channels = view_.summary_.channels;
    const int lanes = std::min<int>(static_cast<int>(channels.size()), kMostLanes);
    if (lanes == 0 || view_.busy_)
      return;
    const double laneHeight = static_cast<double>(height()) / lanes;
    const int width = std::max(1, this->width());
    // Marked stretches behind the lanes, a pixel wide at least.
    for (const Mark& mark : view_.marks_) {
      const double left = std::floor(mark.start * width);
      const double right = std::max(left + 1.0, std::ceil(mark.end * width));
      painter.fillRect(QRectF(left, 0, right - left, height()), view_.markColor_);
    }
    for (int lane = 0; lane < lanes; ++lane) {
      const auto& columns = channels[static_cast<size_t>(lane)];
      const double middle = laneHeight * (lane + 0.5);
      const double half = laneHeight * 0.45;
      painter.setPen(palette().color(QPalette::Mid));
      painter.drawLine(QPointF(0, middle), QPointF(width, middle));
      painter.setPen(QPen(viewColors::chunkHeader(), 1.0));
      const int count = static_cast<int>(columns.size());
      for (int x = 0; x < width && count > 0; ++x) {
        const int first = x * count / width;
        const int last = std::max(first, (x + 1) * count / width - 1);
        float low = columns[static_cast<size_t>(first)].minimum;
        float high = columns[static_cast<size_t>(first)].maximum;
        for (int i = first + 1; i <= last; ++i) {
          low = std::min(low, columns[static_cast<size_t>(i)].minimum);
          high = std::max(high, columns[static_cast<size_t>(i)].maximum);
        }
        const double top = middle - std::clamp(static_cast<double>(high), -1.0, 1.0) * half;
        const double bottom = middle - std::clamp(static_cast<double>(low), -1.0, 1.0) * half;
        // Silence still shows as a line.
        painter.drawLine(QPointF(x + 0.5, top), QPointF(x + 0.5, std::max(bottom, top + 1.0)));
      }
    }
  }

private:
  WaveformView& view_;
};

WaveformView::WaveformView(QWidget* parent) : QWidget(parent)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 0);
  plot_ = new Plot(*this);
  caption_ = new QLabel;
  caption_->setWordWrap(true);
  layout->addWidget(plot_, 1);
  layout->addWidget(caption_);
  clear();
}

WaveformView::~WaveformView()
{
  stopWorker();
}

void WaveformView::stopWorker()
{
  if (stop_)
    stop_->store(true);
  if (worker_.joinable())
    worker_.join();
  stop_.reset();
  ++generation_;
}

void WaveformView::clear()
{
  stopWorker();
  busy_ = false;
  summary_ = {};
  marks_.clear();
  caption_->setText(text("Views_waveform_none"));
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
  const int rate = facts.sampleRate ? static_cast<int>(std::lround(*facts.sampleRate)) : 0;
  // Headers that give the audio no bytes (a recording cut off before its
  // sizes were written) leave it to the rebuild's lenient reader to find.
  std::optional<ByteRange> audio;
  if (facts.audioOffset && facts.audioLength && *facts.audioLength > 0)
    audio = ByteRange{*facts.audioOffset, *facts.audioLength};
  busy_ = true;
  caption_->setText(text("Views_waveform_reading"));
  plot_->update();
  stop_ = std::make_shared<std::atomic<bool>>(false);
  const int generation = generation_;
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
    QMetaObject::invokeMethod(
        this,
        [this, generation, summary = std::move(summary), caption]() mutable {
          if (generation == generation_)
            finished(std::move(summary), caption);
        },
        Qt::QueuedConnection);
  });
}

void WaveformView::setMarks(std::vector<Mark> marks, QColor color)
{
  marks_ = std::move(marks);
  markColor_ = color;
  plot_->update();
}

void WaveformView::finished(WaveformSummary summary, QString caption)
{
  if (worker_.joinable())
    worker_.join();
  busy_ = false;
  summary_ = std::move(summary);
  if (!summary_.failure.empty())
    caption = QString::fromStdString(QORLocalizedFormat("Views_waveform_unreadable", summary_.failure));
  caption_->setText(caption);
  plot_->update();
  emit summaryReady();
}

}  // namespace auscult
