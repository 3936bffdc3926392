#pragma once

#include "chart/AudioFacts.h"
#include "chart/ChartEntry.h"
#include "containers/ChunkKind.h"
#include "metadata/ChunkFieldReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace auscult {

class ChunkDoctor;
class ErrorChartEntry;

// The finding for a format chunk (FORMAT_NAME) that follows the audio chunk,
// with its rebuild; RIFF WAVE, Wave64 and AIFF share it.
std::shared_ptr<ErrorChartEntry> formatAfterAudioFinding(ChunkDoctor& doctor, std::string_view formatName);

// The keys of the field rows and notes the shared readers make. Each doctor
// writes its own set out as literals, where the localization scan sees them.
struct RIFFChunkRowKeys {
  std::string_view fmtCompressionCode;
  std::string_view fmtChannels;
  std::string_view fmtChannelsNoChannels;  // the note of a count of 0 or less
  std::string_view fmtSampleRate;
  std::string_view fmtAvgBytesPerSec;
  std::string_view fmtBlockAlign;
  std::string_view fmtDepth;
  std::string_view fmtDepthBadDepth;  // the note of a depth below 2
  std::string_view fmtExtraFormatLength;
  std::string_view fmtExtraFormatData;
  std::string_view dataSoundData;
  std::string_view factData;
  std::string_view bextDescription;
  std::string_view bextOriginator;
  std::string_view bextOriginatorReference;
  std::string_view bextOriginationDate;
  std::string_view bextOriginationTime;
  std::string_view bextTimeReference;
  std::string_view bextSMPTEUMID;
  std::string_view bextCodingHistory;
};

// The readers of the chunk kinds RIFF WAVE and Wave64 share: "fmt ", "data",
// "fact" and "bext", whose data is the same in both. A doctor holds one and
// lists a member of its own that calls each. The readers take the kinds'
// sizes and texts from the doctor's kinds table, the row keys from its key
// set, and the code of their rows from the doctor (Wave64's carry 0); they
// record what they read of the audio in the doctor's facts.
class RIFFChunkReaders {
public:
  // DOCTOR holds the readers and FACTS; KINDS and KEYS are static tables.
  RIFFChunkReaders(ChunkDoctor& doctor, std::span<const ChunkKind> kinds, const RIFFChunkRowKeys& keys,
                   AudioFacts& facts)
      : doctor_(doctor), kinds_(kinds), keys_(keys), facts_(facts)
  {
  }

  // Each is called with the patient at the chunk's first data byte and
  // returns exactly one entry, as every chunk reader does.
  std::shared_ptr<ChartEntry> entryForfmtChunk(uint64_t length);
  std::shared_ptr<ChartEntry> entryFordataChunk(uint64_t length);
  std::shared_ptr<ChartEntry> entryForfactChunk(uint64_t length);
  std::shared_ptr<ChartEntry> entryForbextChunk(uint64_t length);

  // Sets the facts' frame count from what the readers saw, in whatever order
  // the chunks came; called once the walk is over, however it ended.
  void completeFacts();

private:
  // The kind ID names in the doctor's table; every shared kind is listed there.
  const ChunkKind& kind(const char (&id)[5]) const;
  // The facts of the first fmt chunk read, and the place of the first data
  // chunk met, clamped to the file.
  static bool depthImpossibleForEncoding(ChunkFieldReader& fields);
  static std::optional<uint64_t> containerWidth(ChunkFieldReader& fields);
  static bool storesSamples(ChunkFieldReader& fields);
  void checkExtension(ChartEntry& entry, ChunkFieldReader& fields);
  void checkFrameFields(ChunkFieldReader& fields);
  void recordFormat(ChunkFieldReader& fields);
  void recordAudio(uint64_t length);

  ChunkDoctor& doctor_;
  std::span<const ChunkKind> kinds_;
  const RIFFChunkRowKeys& keys_;
  AudioFacts& facts_;
  bool formatRead_ = false;  // only the first fmt and the first data count
  bool audioRead_ = false;
  std::optional<uint32_t> factSampleCount_;  // from the first fact that holds one
};

}  // namespace auscult
