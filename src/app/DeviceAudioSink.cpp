/*
 * Plays float samples through Qt Multimedia, or stands in as an output that is never available
 * when built without it. A successful start() opens the device and fixes the bytes per frame;
 * room(), write() and buffered() then convert between frames and bytes until stop().
 */
#include "app/AudioSink.h"

#include "platform/QORLocalizedString.h"

#if AUSCULT_HAS_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#endif

namespace auscult {
namespace {

#if AUSCULT_HAS_MULTIMEDIA

// The default output of Qt Multimedia, fed in push mode.
class DeviceAudioSink : public AudioSink {
public:
  // The default output is picked once, at construction; a later change of the system's default is
  // not followed.
  DeviceAudioSink() : device_(QMediaDevices::defaultAudioOutput()) {}

  bool available() const override { return !device_.isNull(); }
  std::string unavailableReason() const override { return QORLocalizedString("Views_play_noOutput"); }

  bool start(int rate, int channels) override
  {
    // Earlier playback ends first, even if the new format is then refused.
    stop();
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Float);
    if (device_.isNull() || !device_.isFormatSupported(format))
      return false;
    // One frame holds a sample for every channel: two channels of 4-byte floats make 8 bytes, so
    // 4096 free bytes are room for 512 frames.
    frameBytes_ = static_cast<uint64_t>(channels) * sizeof(float);
    sink_ = std::make_unique<QAudioSink>(device_, format);
    io_ = sink_->start();
    return io_ != nullptr;
  }
  uint64_t room() const override { return sink_ && io_ ? static_cast<uint64_t>(sink_->bytesFree()) / frameBytes_ : 0; }
  // Keep FRAMES within room(): how much the device accepted is not reported back.
  void write(const float* samples, uint64_t frames) override
  {
    if (io_ != nullptr)
      io_->write(reinterpret_cast<const char*>(samples), static_cast<qint64>(frames * frameBytes_));
  }
  uint64_t buffered() const override
  {
    if (!sink_)
      return 0;
    return static_cast<uint64_t>(std::max<qsizetype>(0, sink_->bufferSize() - sink_->bytesFree())) / frameBytes_;
  }
  void stop() override
  {
    if (sink_)
      sink_->stop();
    // The device pointer is internal to the sink, so it is dropped along with it.
    io_ = nullptr;
    sink_.reset();
  }

private:
  QAudioDevice device_;
  std::unique_ptr<QAudioSink> sink_;
  QIODevice* io_ = nullptr;
  uint64_t frameBytes_ = sizeof(float);
};

#else

// Built without Qt Multimedia: nowhere to play to.
class DeviceAudioSink : public AudioSink {
public:
  bool available() const override { return false; }
  std::string unavailableReason() const override { return QORLocalizedString("Views_play_notBuilt"); }
  bool start(int, int) override { return false; }
  uint64_t room() const override { return 0; }
  void write(const float*, uint64_t) override {}
  void stop() override {}
};

#endif

}  // namespace

std::unique_ptr<AudioSink> AudioSink::systemOutput()
{
  return std::make_unique<DeviceAudioSink>();
}

}  // namespace auscult
