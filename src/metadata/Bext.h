#pragma once

#include "metadata/ChunkFieldReader.h"
#include "metadata/CodingHistory.h"
#include "metadata/MetadataField.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace auscult {

// What a SMPTE UMID field holds. A basic UMID is 32 bytes: a 12-byte
// universal label, a length byte (0x13), a 3-byte instance number and a
// 16-byte material number. An extended one (length 0x33) adds a 32-byte
// source pack: time and date (8), spatial coordinates (12), country (4),
// organisation (4) and user (4). Version 0 reserved the bytes.
enum class UMIDKind { notSet, reserved, basic, extended, other };

// One part of a UMID, by its place in the 64-byte field.
struct UMIDPart {
  uint64_t offset;
  uint64_t size;
  std::string_view name;
};

// The broadcast audio extension (bext), versions 0 to 2:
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
// Every integer is in the container's byte order (little-endian but in RIFX).
struct Bext {
  static constexpr uint64_t kFixedSize = 602;
  // A coding history is a few lines of text; a huge one is read only this
  // far so that a damaged size never loads gigabytes.
  static constexpr uint64_t kCodingHistoryShown = 65536;
  static constexpr uint16_t kNewestVersion = 2;
  // A loudness value the writer did not measure.
  static constexpr int16_t kLoudnessNotSet = 0x7FFF;

  static constexpr UMIDPart kUMIDBasicParts[] = {
      {0, 12, "universalLabel"},
      {12, 1, "length"},
      {13, 3, "instanceNumber"},
      {16, 16, "materialNumber"},
  };
  static constexpr UMIDPart kUMIDSourcePack[] = {
      {32, 8, "timeDate"},
      {40, 12, "spatialCoordinates"},
      {52, 4, "country"},
      {56, 4, "organisation"},
      {60, 4, "user"},
  };

  // The five loudness values of version 2, in their order in the chunk.
  struct Loudness {
    std::string_view name;
    std::string_view unit;
    MetadataField<int16_t> hundredths;
  };

  BytesField description;
  // The description's KEY=VALUE lines as field recorders write them, the
  // key's first letter its type (sSPEED=, zTAKE=, gSCENE=, dUBITS=, ...);
  // a description of free text has none.
  std::vector<std::pair<std::string, std::string>> descriptionPairs;
  BytesField originator;
  BytesField originatorReference;
  BytesField originationDate;
  BytesField originationTime;
  MetadataField<int64_t> timeReference;
  MetadataField<uint16_t> version;
  BytesField umid;
  UMIDKind umidKind = UMIDKind::notSet;
  // The parts of a basic or extended UMID, the source pack's after the basic ones.
  std::vector<BytesField> umidParts;
  std::vector<Loudness> loudness;  // version 2 on
  // Whether the chunk holds a coding history; its bytes as far as they are
  // read, whether it was cut short there, and its lines.
  bool hasCodingHistory = false;
  BytesField codingHistoryBytes;
  bool codingHistoryCut = false;
  CodingHistory codingHistory;

  bool versionUnknown() const { return version.value > kNewestVersion; }

  static Bext decode(ChunkFieldReader& fields);
};

// The KEY=VALUE lines of a bext description: a key is a letter, then
// letters, digits or underscores.
std::vector<std::pair<std::string, std::string>> bextDescriptionPairs(std::string_view text);

}  // namespace auscult
