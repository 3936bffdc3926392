#pragma once

#include "app/ClinicDialogs.h"
#include "support/Bytes.h"

#include <QStringList>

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

// An AU file of 16-bit mono at 8000 Hz whose data size field says one byte
// less than the file holds: the AU doctor proposes two treatments for it.
inline std::vector<uint8_t> auFileWithShortDataSize()
{
  constexpr uint32_t kSampleBytes = 200;
  constexpr uint32_t kLength = 24 + kSampleBytes;
  Bytes bytes;
  bytes.text(".snd")          // 0: magic number
      .u32be(24)              // 4: header size H, the offset of the sound data
      .u32be(kLength - 24 - 1)  // 8: data size D, one byte short of the file
      .u32be(3)               // 12: encoding E, 16-bit linear PCM
      .u32be(8000)            // 16: sample rate R
      .u32be(1);              // 20: channels C
  for (uint32_t i = 0; i < kSampleBytes; ++i)
    bytes.u8(static_cast<uint8_t>(i * 7));  // 24: sound data
  return bytes;
}

}  // namespace auscult::test
