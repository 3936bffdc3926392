#pragma once

#include "app/AudioSink.h"
#include "app/RawAudioEncoding.h"
#include "chart/ByteRange.h"

#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace auscult {

class RawAudioReader;

// Plays a file's audio bytes decoded as the waveform decodes them (so a
// file whose header is damaged plays from its audio as it lies), into a
// sink fed from a timer on the window's thread: whatever room the sink has
// is filled, a block at a time.
class Playback : public QObject {
  Q_OBJECT
public:
  static constexpr uint64_t kFramesPerBlock = 4096;
  static constexpr int kFeedIntervalMilliseconds = 20;

  explicit Playback(std::unique_ptr<AudioSink> sink, QObject* parent = nullptr);
  ~Playback() override;

  void setSink(std::unique_ptr<AudioSink> sink);
  AudioSink& sink() const { return *sink_; }

  // The sound to play: the bytes AUDIO of FILE as ENCODING with CHANNELS
  // channels at RATE; it starts at its first frame, paused.
  void load(const std::filesystem::path& file, ByteRange audio, const RawAudioEncoding& encoding, int channels,
            int rate, uint64_t frames);
  void unload();
  // Whether there is sound loaded and somewhere to play it.
  bool canPlay() const;

  void play();
  void pause();
  void toggle();
  bool playing() const { return playing_; }
  // Moves to FRAME; playing goes on from there.
  void seek(uint64_t frame);
  // The frame being heard now.
  uint64_t position() const;
  uint64_t frames() const { return frames_; }

  // Hands the sink what it has room for; the timer calls it.
  void feed();

signals:
  void playingChanged(bool playing);
  void positionChanged(uint64_t frame);

private:
  void stopSink();

  std::unique_ptr<AudioSink> sink_;
  QTimer* timer_ = nullptr;
  std::filesystem::path file_;
  ByteRange audio_;
  RawAudioEncoding encoding_;
  int channels_ = 0;
  int rate_ = 0;
  uint64_t frames_ = 0;
  bool loaded_ = false;
  std::unique_ptr<RawAudioReader> reader_;
  uint64_t next_ = 0;  // the next frame handed to the sink
  bool playing_ = false;
  bool sinkStarted_ = false;
  std::vector<float> block_;
};

}  // namespace auscult
