#pragma once

#include "repair/QORAudioStream.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace auscult {

class AudioStreamReader;

// What a stream tells the operation that runs it: the share done, 0 to 1.
// Called on the thread that runs the stream.
class QOROperationProgress {
public:
  virtual ~QOROperationProgress() = default;
  virtual void setProgress(float fraction) = 0;
};

// The stream's writer stage, the one place a copy is written: it takes the
// copy from the reader stage before it in blocks of 131072 bytes through one
// page-aligned buffer, into a hidden file created fresh beside the
// destination (".NAME.RANDOM.auscult-partial", its owner's alone), gives the
// file its permission bits, puts it on the disk and renames it over the
// destination in one step. Whatever fails, the hidden file is removed and
// the destination is left as it was.
class AudioStreamWriter : public QORAudioProcessor {
public:
  // The bytes per read and write (0x20000).
  static constexpr uint64_t kBlockSize = 131072;

  explicit AudioStreamWriter(std::string identifier) : QORAudioProcessor(std::move(identifier)) {}
  ~AudioStreamWriter() override;  // removes a hidden file it did not move into place

  // Learns, before each block, the share of the copy written; not owned.
  void setOperation(QOROperationProgress* operation) { operation_ = operation; }
  void setDestination(std::filesystem::path destination) { destination_ = std::move(destination); }
  // The copy's read, write and execute bits once it is complete; until then,
  // and when none are set, only its owner may read or write it.
  void setPermissions(std::filesystem::perms permissions) { permissions_ = permissions; }

  // The destination, once the stream has run to its end and the copy is in place.
  const std::filesystem::path& resultURL() const { return resultURL_; }
  // Where the last run failed on the copy, if it did: a failure that is
  // none of these came from the reader stage.
  enum class OutputFailure : uint8_t { none, creating, writing, moving };
  OutputFailure outputFailure() const { return outputFailure_; }

private:
  bool initialize(QORAudioProcessor* input, QORError* error) override;
  bool render(QORError* error) override;
  void uninitialize() override { input_ = nullptr; }
  bool createPartialFile(QORError* error);
  bool writeCopy(QORError* error);
  bool moveIntoPlace(QORError* error);
  bool failed(OutputFailure failure);

  QOROperationProgress* operation_ = nullptr;
  std::filesystem::path destination_;
  std::optional<std::filesystem::perms> permissions_;

  AudioStreamReader* input_ = nullptr;
  std::filesystem::path partialURL_;  // created and not yet moved into place
  std::filesystem::path resultURL_;
  OutputFailure outputFailure_ = OutputFailure::none;
};

}  // namespace auscult
