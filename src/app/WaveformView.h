#pragma once

#include "app/WaveformSummary.h"
#include "chart/AudioFacts.h"
#include "chart/ChartEntry.h"

#include <QWidget>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

class QLabel;

namespace auscult {

// A thumbnail of the sound: the lowest and highest sample of each pixel
// column, one lane a channel, and the duration under it. The summary is made
// on a worker thread, so the window stays responsive; a new file stops the
// one before.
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

signals:
  void summaryReady();

private:
  class Plot;
  void stopWorker();
  void finished(WaveformSummary summary, QString caption);

  Plot* plot_ = nullptr;
  QLabel* caption_ = nullptr;
  WaveformSummary summary_;
  std::vector<Mark> marks_;
  QColor markColor_;
  bool busy_ = false;
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> stop_;
  int generation_ = 0;
};

}  // namespace auscult
