#pragma once

#include "app/FileComparison.h"
#include "chart/AudioFacts.h"
#include "chart/ChartEntry.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace auscult {

class AudioSink;
class ChunkMapView;
class Playback;

// A repaired copy beside its original: both chunk maps, the original above,
// with the bytes that differ at the same offsets marked on each, both
// files' sizes, and the copy's sound to play.
class RepairComparisonDialog : public QDialog {
  Q_OBJECT
public:
  struct Side {
    std::filesystem::path file;
    Chart chart;
    AudioFacts audio;
    std::string audioMD5;  // the deep check's fingerprint; empty when it was not read
  };

  RepairComparisonDialog(const Side& original, const Side& copy, QWidget* parent = nullptr);

  ChunkMapView* originalMap() const { return originalMap_; }
  ChunkMapView* copyMap() const { return copyMap_; }
  const FileComparison& comparison() const { return comparison_; }
  QLabel* fingerprintText() const { return fingerprintText_; }
  // Each file's name and size, and how many bytes differ in how many places.
  QLabel* originalCaption() const { return originalCaption_; }
  QLabel* copyCaption() const { return copyCaption_; }
  QLabel* changesText() const { return changesText_; }
  // Plays and pauses the copy's audio.
  QPushButton* playCopyButton() const { return playCopyButton_; }
  Playback* copyPlayback() const { return copyPlayback_; }
  void setAudioSink(std::unique_ptr<AudioSink> sink);

private:
  QLabel* originalCaption_ = nullptr;
  QLabel* copyCaption_ = nullptr;
  QLabel* changesText_ = nullptr;
  QPushButton* playCopyButton_ = nullptr;
  Playback* copyPlayback_ = nullptr;
  void updatePlayButton();
  ChunkMapView* originalMap_ = nullptr;
  ChunkMapView* copyMap_ = nullptr;
  FileComparison comparison_;
  QLabel* fingerprintText_ = nullptr;
};

}  // namespace auscult
