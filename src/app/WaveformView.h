#pragma once

#include "app/AudioSink.h"
#include "app/WaveformSummary.h"
#include "chart/AudioFacts.h"
#include "chart/ChartEntry.h"

#include <QWidget>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QLabel;
class QToolButton;

namespace auscult {

class Playback;

// A thumbnail of the sound: the lowest and highest sample of each pixel
// column, one lane a channel, a time axis, and the duration under it. The
// summary is made on a worker thread, so the window stays responsive; a new
// file stops the one before. It zooms (Ctrl with the wheel, + and -, the
// buttons) down to single samples, each stretch shown read afresh from the
// file; a stretch dragged across is selected, and its bytes are offered.
// Play plays the audio decoded the same way, a playhead follows it, and a
// click moves it.
class WaveformView : public QWidget {
  Q_OBJECT
public:
  static constexpr int kColumns = 2048;
  static constexpr int kMostLanes = 8;

  explicit WaveformView(QWidget* parent = nullptr);
  ~WaveformView() override;  // stops and waits for the worker

  // Starts summarizing the audio of FILE that FACTS locate.
  void showAudio(const std::filesystem::path& file, const AudioFacts& facts);
  void clear();
  // Stretches of the audio to draw in a finding's colour (lost sectors), as
  // fractions of its length from 0 to 1; they stay until the next file.
  struct Mark {
    double start = 0;
    double end = 0;
  };
  void setMarks(std::vector<Mark> marks, QColor color);
  const std::vector<Mark>& marks() const { return marks_; }

  // Whether a summary is being made, and the last one made.
  bool busy() const { return busy_; }
  const WaveformSummary& summary() const { return summary_; }
  QLabel* caption() const { return caption_; }

  // The frames shown: from firstFrame(), shownFrames() of them (all of them
  // when the view fits the sound).
  uint64_t firstFrame() const { return firstFrame_; }
  uint64_t shownFrames() const { return shownFrames_; }
  // The columns drawn for the frames shown: the summary's, or when zoomed in
  // those of the stretch shown, one a frame when there are few enough.
  const WaveformSummary& shownSummary() const { return zoomed() ? detail_ : summary_; }
  bool zoomed() const { return shownFrames_ < summary_.frames; }
  // Halves or doubles the frames shown about the frame at FOCUS (a fraction of the width).
  void zoomIn(double focus = 0.5);
  void zoomOut(double focus = 0.5);
  void zoomToFit();
  // Shows FRAMES frames from FIRST, kept within the sound.
  void showFrames(uint64_t first, uint64_t frames);
  // The fewest frames the view shows across its width.
  static constexpr uint64_t kFewestFramesShown = 16;

  // The selected frames, and the bytes of the file that hold them.
  struct Selection {
    uint64_t first = 0;
    uint64_t frames = 0;
  };
  const std::optional<Selection>& selection() const { return selection_; }
  std::optional<ByteRange> selectedBytes() const;
  void select(uint64_t first, uint64_t frames);
  void clearSelection();

  QWidget* plot() const;
  Playback* playback() const { return playback_; }
  // Plays into SINK from now on (tests bring one in memory).
  void setAudioSink(std::unique_ptr<AudioSink> sink);
  QToolButton* playButton() const { return playButton_; }
  QToolButton* zoomInButton() const { return zoomInButton_; }
  QToolButton* zoomOutButton() const { return zoomOutButton_; }
  QToolButton* fitButton() const { return fitButton_; }

signals:
  void summaryReady();
  // A stretch was selected: its bytes in FILE.
  void selectionMade(const std::filesystem::path& file, ByteRange bytes);

private:
  class Plot;
  void stopWorker();
  void finished(WaveformSummary summary, QString caption, std::optional<ByteRange> audio);
  // Reads the columns of the frames shown when zoomed in.
  void readDetail();
  void updateControls();
  void updatePlayButton();

  Plot* plot_ = nullptr;
  QLabel* caption_ = nullptr;
  WaveformSummary summary_;
  WaveformSummary detail_;
  // What the worker read, kept to read the stretches a zoom shows.
  std::filesystem::path file_;
  std::optional<ByteRange> audio_;
  std::optional<RawAudioEncoding> encoding_;
  int channels_ = 0;
  int rate_ = 0;
  uint64_t firstFrame_ = 0;
  uint64_t shownFrames_ = 0;
  std::optional<Selection> selection_;
  QToolButton* zoomInButton_ = nullptr;
  QToolButton* zoomOutButton_ = nullptr;
  QToolButton* fitButton_ = nullptr;
  QToolButton* playButton_ = nullptr;
  Playback* playback_ = nullptr;
  std::vector<Mark> marks_;
  QColor markColor_;
  bool busy_ = false;
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> stop_;
  int generation_ = 0;
};

}  // namespace auscult
