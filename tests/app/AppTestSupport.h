#pragma once

#include "app/ClinicDialogs.h"
#include "support/AUFile.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>
#include <vector>

namespace auscult::test {

// Answers the window's questions without a dialog: the files to give (none
// cancels) and a record of what was asked and alerted.
class RecordingDialogs : public ClinicDialogs {
public:
  struct Record {
    std::optional<std::filesystem::path> fileAnswer;
    std::optional<std::filesystem::path> destinationAnswer;
    int fileQuestions = 0;
    std::vector<std::filesystem::path> proposedDestinations;
    QStringList alerts;
  };

  // RECORD outlives the window that owns these dialogs.
  explicit RecordingDialogs(Record& record) : record_(record) {}

  void chooseFile(QWidget*, FileChosen chosen) override
  {
    ++record_.fileQuestions;
    if (record_.fileAnswer)
      chosen(*record_.fileAnswer);
  }
  void chooseRepairDestination(QWidget*, const std::filesystem::path& proposed, FileChosen chosen) override
  {
    record_.proposedDestinations.push_back(proposed);
    if (record_.destinationAnswer)
      chosen(*record_.destinationAnswer);
  }
  void showAlert(QWidget*, const QString& message) override { record_.alerts << message; }

private:
  Record& record_;
};

// Keeps the application's settings (the recent files) in a folder of its own
// for as long as it lives, so tests neither read nor change the user's.
class TemporarySettings {
public:
  TemporarySettings()
  {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
  }

private:
  QTemporaryDir folder_;
};

// An AU file of 16-bit mono at 8000 Hz whose data size field says one frame
// (two bytes) less than the file holds: the AU doctor proposes two treatments for it.
inline std::vector<uint8_t> auFileWithShortDataSize()
{
  constexpr uint32_t kSampleBytes = 200;
  std::vector<uint8_t> sound(kSampleBytes);
  for (uint32_t i = 0; i < kSampleBytes; ++i)
    sound[i] = static_cast<uint8_t>(i * 7);
  return AUFile().dataSize(kSampleBytes - 2).sampleRate(8000).channels(1).sound(sound);
}

}  // namespace auscult::test
