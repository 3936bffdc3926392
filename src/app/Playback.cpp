/*
 * Moves decoded frames from a RawAudioReader to an AudioSink in blocks, driven by a timer. next_
 * is the next frame to hand over, so the frame being heard lies behind it by what the sink still
 * buffers. load() only records its parameters; play() opens the reader when there is none yet.
 * sinkStarted_ pairs the sink's starts with its stops.
 */
#include "app/Playback.h"

#include "app/RawAudioReader.h"

#include <QTimer>

#include <algorithm>

namespace auscult {

Playback::Playback(std::unique_ptr<AudioSink> sink, QObject* parent) : QObject(parent), sink_(std::move(sink))
{
  timer_ = new QTimer(this);
  timer_->setInterval(kFeedIntervalMilliseconds);
  connect(timer_, &QTimer::timeout, this, &Playback::feed);
}

Playback::~Playback()
{
  stopSink();
}

void Playback::setSink(std::unique_ptr<AudioSink> sink)
{
  pause();
  stopSink();
  sink_ = std::move(sink);
}

void Playback::load(const std::filesystem::path& file, ByteRange audio, const RawAudioEncoding& encoding, int channels,
                    int rate, uint64_t frames)
{
  // Drops the earlier sound's reader too, so the next play() opens one for the new file.
  unload();
  file_ = file;
  audio_ = audio;
  encoding_ = encoding;
  channels_ = channels;
  rate_ = rate;
  frames_ = frames;
  loaded_ = channels > 0 && rate > 0 && frames > 0;
}

void Playback::unload()
{
  pause();
  stopSink();
  reader_.reset();
  loaded_ = false;
  frames_ = 0;
  next_ = 0;
  emit positionChanged(0);
}

bool Playback::canPlay() const
{
  return loaded_ && sink_ && sink_->available();
}

void Playback::play()
{
  if (playing_ || !canPlay())
    return;
  if (!reader_) {
    reader_ = std::make_unique<RawAudioReader>(file_, audio_, encoding_, channels_, rate_);
    if (!reader_->isOpen()) {
      reader_.reset();
      return;
    }
  }
  if (next_ >= frames_)
    next_ = 0;  // from the start again after the end
  if (!sinkStarted_ && !sink_->start(rate_, channels_))
    return;
  sinkStarted_ = true;
  reader_->seek(next_);
  playing_ = true;
  timer_->start();
  emit playingChanged(true);
  feed();
}

void Playback::pause()
{
  if (!playing_)
    return;
  // What the sink holds unheard is played again on Play.
  next_ = position();
  // Cleared only after position() was taken, since position() counts the sink's buffer only while
  // playing_ is set.
  playing_ = false;
  timer_->stop();
  stopSink();
  emit playingChanged(false);
  emit positionChanged(next_);
}

void Playback::toggle()
{
  if (playing_)
    pause();
  else
    play();
}

void Playback::seek(uint64_t frame)
{
  next_ = std::min(frame, frames_);
  if (playing_) {
    stopSink();  // what the sink holds belongs to the old place
    if (!sink_->start(rate_, channels_)) {
      pause();
      return;
    }
    sinkStarted_ = true;
    reader_->seek(next_);
  }
  emit positionChanged(next_);
}

uint64_t Playback::position() const
{
  // With next_ at 10000 and 3000 frames still buffered, the answer is 7000. The comparison below
  // keeps the unsigned subtraction from wrapping.
  const uint64_t buffered = playing_ ? sink_->buffered() : 0;
  return next_ > buffered ? next_ - buffered : 0;
}

void Playback::feed()
{
  if (!playing_ || !reader_)
    return;
  uint64_t room = sink_->room();
  while (room > 0 && next_ < frames_) {
    // The last term cuts the final block: of 10000 frames with next_ at 8192, at most 1808 are
    // asked for.
    const uint64_t wanted = std::min({room, kFramesPerBlock, frames_ - next_});
    block_.resize(static_cast<size_t>(wanted * static_cast<uint64_t>(channels_)));
    const uint64_t got = reader_->read(block_.data(), wanted);
    if (got == 0) {
      next_ = frames_;  // the bytes ended before the frames did
      break;
    }
    sink_->write(block_.data(), got);
    next_ += got;
    room -= got;
  }
  emit positionChanged(position());
  // Playing ends only once the sink has run dry as well; until then the timer goes on, so the tail
  // is heard.
  if (next_ >= frames_ && sink_->buffered() == 0) {
    playing_ = false;
    timer_->stop();
    stopSink();
    emit playingChanged(false);
  }
}

void Playback::stopSink()
{
  if (sink_ && sinkStarted_)
    sink_->stop();
  sinkStarted_ = false;
}

}  // namespace auscult
