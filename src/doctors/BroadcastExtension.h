#pragma once

#include "doctors/ChunkFieldReader.h"
#include "doctors/MetadataFacts.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace auscult {

class ChartEntry;
struct RIFFChunkRowKeys;

// The broadcast audio extension (bext), versions 0 to 2, decoded into rows:
//
//   offset  size  field
//        0   256  description (free text, or KEY=VALUE lines)
//      256    32  originator
//      288    32  originator reference
//      320    10  origination date, yyyy-mm-dd
//      330     8  origination time, hh:mm:ss
//      338     8  time reference: samples since midnight
//      346     2  version
//      348    64  SMPTE UMID (version 1 on)
//      412    10  five loudness values, signed, in 1/100 (version 2)
//      422   180  reserved
//      602     -  coding history, lines of text
//
// Every integer is little-endian.
class BroadcastExtension {
public:
  static constexpr uint64_t kFixedSize = 602;
  // A coding history is a few lines of text; a huge one is read only this
  // far so that a damaged size never loads gigabytes.
  static constexpr uint64_t kCodingHistoryShown = 65536;
  static constexpr uint16_t kNewestVersion = 2;

  // Adds the chunk's rows to ENTRY (the existing fields under KEYS) and
  // records what the cross-checks need in FACTS.
  static void addRows(ChartEntry& entry, ChunkFieldReader& fields, const RIFFChunkRowKeys& keys,
                      MetadataFacts& facts);

  // The rows of a time reference that need the sample rate: in seconds, as a
  // time of day and, with a timecode rate, as timecode.
  static void addTimeRows(ChartEntry& entry, int64_t samples, double sampleRate,
                          std::optional<double> timecodeRate);

private:
  static void addUMIDRows(ChartEntry& entry, ChunkFieldReader& fields, uint16_t version, std::string_view umidKey);
  static void addLoudnessRows(ChartEntry& entry, ChunkFieldReader& fields);
};

}  // namespace auscult
