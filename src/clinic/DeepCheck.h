#pragma once

#include "chart/AudioFacts.h"
#include "chart/ChartEntry.h"
#include "clinic/LostSectorSearch.h"
#include "platform/MD5Digest.h"
#include "platform/QORFileReader.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace auscult {

// How a stored checksum compares with the audio's digest.
struct StoredChecksumCheck {
  enum class Order : uint8_t {
    littleEndianNumber,  // the digest taken as a 128-bit little-endian number: its bytes reversed
    digestOrder,         // the digest's bytes as they come
  };
  MD5Digest::Value stored{};
  std::optional<Order> matchingOrder;  // empty: it matches in neither order
};

// What one reading of a file's audio found.
struct DeepCheckResult {
  bool cancelled = false;
  std::optional<MD5Digest::Value> audioMD5;  // empty without audio, or when it could not be read
  uint64_t audioOffset = 0;
  uint64_t audioLength = 0;
  std::string readFailure;  // why the audio could not be read to its end
  std::optional<StoredChecksumCheck> storedChecksum;
  // Empty where the samples cannot be decoded (compressed audio).
  std::optional<LostSectorSearch::Result> lostSectors;
  uint64_t nonFiniteSamples = 0;
  std::optional<double> firstNonFiniteSeconds;

  // The fingerprint as 32 lower-case hex digits; empty without one.
  std::string audioMD5Text() const { return audioMD5 ? MD5Digest::hexOf(*audioMD5) : std::string(); }
};

// Reads the audio of a diagnosed file once, in large blocks and bounded
// memory: its MD5 (the fingerprint that metadata edits and repairs that
// keep the audio leave unchanged), the stored checksum compared with it,
// runs of lost sectors inside sound, and float samples that are not numbers.
class DeepCheck {
public:
  static constexpr uint64_t kReadBlockSize = 4 << 20;  // a multiple of the 512-byte sector

  // Reads the audio FACTS locate in FILE. PROGRESS (0 to 1) is updated as it
  // goes; CANCEL, when set, ends the reading early with a cancelled result.
  static DeepCheckResult run(QORFileReader& file, const AudioFacts& facts, std::atomic<float>* progress = nullptr,
                             const std::atomic<bool>* cancel = nullptr);

  // The chart rows that tell what RESULT found: the fingerprint, the stored
  // checksum's verdict and the findings in the audio.
  static std::vector<std::shared_ptr<ChartEntry>> rowsOf(const DeepCheckResult& result);
};

}  // namespace auscult
