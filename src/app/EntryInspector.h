#pragma once

#include <QTabWidget>

class QTextBrowser;

namespace auscult {

class ByteView;
class ChartEntry;
class DeepPassBar;
class Clinic;
class WaveformView;

// The right side of the window: the selected row's page, its bytes and the
// waveform of the file's audio, one tab each.
class EntryInspector : public QTabWidget {
  Q_OBJECT
public:
  // PAGE: the browser the window fills with the row's page.
  explicit EntryInspector(QTextBrowser* page, QWidget* parent = nullptr);

  // A new chart: the waveform of its audio.
  void showPatient(const Clinic& clinic);
  // The bytes of ENTRY (none when null), with the patches of the clinic's treatments.
  void showEntry(const Clinic& clinic, const ChartEntry* entry);

  ByteView* byteView() const { return byteView_; }
  WaveformView* waveformView() const { return waveformView_; }
  DeepPassBar* deepPassBar() const { return deepPassBar_; }

private:
  ByteView* byteView_ = nullptr;
  WaveformView* waveformView_ = nullptr;
  DeepPassBar* deepPassBar_ = nullptr;
};

}  // namespace auscult
