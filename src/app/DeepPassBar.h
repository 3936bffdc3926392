#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace auscult {

class DeepPass;

// Under the waveform while the deep check reads the audio: how far it has
// read, and a button that cancels it.
class DeepPassBar : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSteps = 1000;

  explicit DeepPassBar(QWidget* parent = nullptr);

  // Follows PASS: shown while it runs, its progress polled.
  void follow(DeepPass* pass);

  QProgressBar* progressIndicator() const { return progress_; }
  QPushButton* cancelButton() const { return cancel_; }

private:
  void update();

  DeepPass* pass_ = nullptr;
  QLabel* label_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer timer_;
};

}  // namespace auscult
