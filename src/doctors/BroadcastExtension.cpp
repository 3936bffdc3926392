/*
 * Turns a bext chunk into chart rows, reading each field by its offset through the
 * ChunkFieldReader. addRows leads: it adds the text, time reference and version rows, then uses
 * the version to decide how addUMIDRows reads the UMID and whether addLoudnessRows runs, and ends
 * with the coding history. It leaves the time reference and the last history line in the facts.
 * addTimeRows stands apart because it needs a sample rate, which addRows does not have. The
 * methods keep no state between calls.
 */
#include "doctors/BroadcastExtension.h"

#include "chart/ChartEntry.h"
#include "chart/ChartEntryLevel.h"
#include "doctors/BextDescription.h"
#include "doctors/CodingHistory.h"
#include "doctors/Doctor.h"
#include "doctors/MetadataText.h"
#include "doctors/RIFFChunkReaders.h"
#include "doctors/TimeText.h"

#include <algorithm>
#include <fmt/format.h>

namespace auscult {
namespace {

// The suffix goes on the readable text only, so the hex column still shows exactly the bytes that
// were read.
void addTextRow(ChartEntry& entry, std::string_view nameKey, const std::vector<uint8_t>& bytes,
                std::string suffix = {})
{
  entry.addContentItem(localized(nameKey), ChartEntry::hexStringForData(bytes), metadataTextValue(bytes) + suffix,
                       false);
}

// True for an empty vector as well, so a UMID of which no bytes were read counts as not set.
bool allZero(const std::vector<uint8_t>& bytes)
{
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

std::string hexValue(const std::vector<uint8_t>& bytes)
{
  std::string text;
  for (const uint8_t byte : bytes)
    text += fmt::format("{:02X}", byte);
  return text;
}

}  // namespace

void BroadcastExtension::addRows(ChartEntry& entry, ChunkFieldReader& fields, const RIFFChunkRowKeys& keys,
                                 MetadataFacts& facts)
{
  // Kept in a variable because it is used twice: for the plain row, and for the rows
  // BextDescription makes from its text.
  const std::vector<uint8_t> description = fields.bytes(0, 256);
  addTextRow(entry, keys.bextDescription, description);
  BextDescription(MetadataText(description).text()).addRows(entry);
  addTextRow(entry, keys.bextOriginator, fields.bytes(256, 32));
  addTextRow(entry, keys.bextOriginatorReference, fields.bytes(288, 32));
  addTextRow(entry, keys.bextOriginationDate, fields.bytes(320, 10));
  addTextRow(entry, keys.bextOriginationTime, fields.bytes(330, 8));
  const int64_t timeReference = fields.s64(338);  // 338, 8
  entry.addContentItemWithLongLongValue(localized(keys.bextTimeReference), timeReference, false);
  facts.bextTimeReference = timeReference;

  const uint16_t version = fields.u16(346);  // 346, 2
  // A newer version is flagged but still decoded: version 3 gets the warning and also the loudness
  // rows, as the test below is for 2 or more.
  const bool unknownVersion = version > kNewestVersion;
  entry.addContentItem(localized("Doctor_bext_version"), ChartEntry::hexStringForShortValue(static_cast<int16_t>(version)),
                       fmt::format("{}", version), unknownVersion);
  if (unknownVersion)
    Doctor::flagWithNote(entry, localizedFormat("Doctor_bext_version_error_unknown", version), ChartEntryLevelWarning);
  addUMIDRows(entry, fields, version, keys.bextSMPTEUMID);
  if (version >= 2)
    addLoudnessRows(entry, fields);

  const uint64_t length = fields.length();
  // A chunk of exactly 602 bytes has no history and gets no row for it.
  if (length > kFixedSize) {
    const uint64_t historyLength = length - kFixedSize;
    // With a length of 70000 the history is 69398 bytes: 65536 are read and the row's text ends in
    // "...".
    const uint64_t shown = std::min(historyLength, kCodingHistoryShown);
    const std::vector<uint8_t> history = fields.bytes(kFixedSize, shown);
    addTextRow(entry, keys.bextCodingHistory, history, shown < historyLength ? "..." : "");
    const CodingHistory lines(MetadataText(history).text());
    lines.addRows(entry);
    // back() on an empty list is undefined, so a history without lines leaves the fact untouched.
    if (!lines.lines().empty())
      facts.lastCodingHistoryLine = lines.lines().back();
  }
}

// A basic UMID is 32 bytes: a 12-byte universal label, a length byte (0x13),
// a 3-byte instance number and a 16-byte material number. An extended one
// (length 0x33) adds a 32-byte source pack: time and date (8), spatial
// coordinates (12), country (4), organisation (4) and user (4).
void BroadcastExtension::addUMIDRows(ChartEntry& entry, ChunkFieldReader& fields, uint16_t version,
                                     std::string_view umidKey)
{
  const std::vector<uint8_t> umid = fields.bytes(348, 64);
  // A short read gives 0, which matches neither known length, so the function returns before
  // addPart slices the 64 bytes.
  const uint8_t lengthByte = umid.size() == 64 ? umid[12] : 0;
  std::string_view kindKey = "Doctor_bext_umid_notSet";
  // Tested before the length byte: in version 0 these bytes are reserved, even if byte 12 happens
  // to be 0x13.
  if (version == 0 && !allZero(umid))
    kindKey = "Doctor_bext_umid_reserved";
  else if (lengthByte == 0x13 || lengthByte == 0x33)
    kindKey = lengthByte == 0x33 ? "Doctor_bext_umid_extended" : "Doctor_bext_umid_basic";
  else if (!allZero(umid))
    kindKey = "Doctor_bext_umid_other";
  entry.addContentItem(localized(umidKey), ChartEntry::hexStringForData(umid), QORLocalizedString(kindKey), false);
  if (version == 0 || (lengthByte != 0x13 && lengthByte != 0x33))
    return;
  struct Part {
    uint64_t offset;
    uint64_t size;
    const char* nameKey;
  };
  static constexpr Part kBasic[] = {
      {0, 12, "Doctor_bext_umid_universalLabel"},
      {12, 1, "Doctor_bext_umid_length"},
      {13, 3, "Doctor_bext_umid_instanceNumber"},
      {16, 16, "Doctor_bext_umid_materialNumber"},
  };
  static constexpr Part kSourcePack[] = {
      {32, 8, "Doctor_bext_umid_timeDate"},
      {40, 12, "Doctor_bext_umid_spatialCoordinates"},
      {52, 4, "Doctor_bext_umid_country"},
      {56, 4, "Doctor_bext_umid_organisation"},
      {60, 4, "Doctor_bext_umid_user"},
  };
  // Part offsets count from the start of the UMID, not of the chunk: the country at 52 lies at
  // chunk offset 400.
  const auto addPart = [&](const Part& part) {
    const std::vector<uint8_t> bytes(umid.begin() + static_cast<long>(part.offset),
                                     umid.begin() + static_cast<long>(part.offset + part.size));
    entry.addContentItem(localized(part.nameKey), ChartEntry::hexStringForData(bytes), hexValue(bytes), false);
  };
  for (const Part& part : kBasic)
    addPart(part);
  if (lengthByte == 0x33) {
    for (const Part& part : kSourcePack)
      addPart(part);
  }
}

// Signed 16-bit values in hundredths; 0x7FFF means the value was not measured.
void BroadcastExtension::addLoudnessRows(ChartEntry& entry, ChunkFieldReader& fields)
{
  struct Value {
    uint64_t offset;
    const char* nameKey;
    const char* unit;
  };
  static constexpr Value kValues[] = {
      {412, "Doctor_bext_loudnessValue", "LUFS"},
      {414, "Doctor_bext_loudnessRange", "LU"},
      {416, "Doctor_bext_maxTruePeakLevel", "dBTP"},
      {418, "Doctor_bext_maxMomentaryLoudness", "LUFS"},
      {420, "Doctor_bext_maxShortTermLoudness", "LUFS"},
  };
  for (const Value& value : kValues) {
    const int16_t raw = fields.s16(value.offset);
    // A raw value of -2300 shows as "-23.00 LUFS"; the hex column keeps the raw value even when
    // the text says not set.
    const std::string shown = raw == 0x7FFF ? QORLocalizedString("Doctor_bext_notSet")
                                            : fmt::format("{:.2f} {}", raw / 100.0, value.unit);
    entry.addContentItem(localized(value.nameKey), ChartEntry::hexStringForShortValue(raw), shown, false);
  }
}

void BroadcastExtension::addTimeRows(ChartEntry& entry, int64_t samples, double sampleRate,
                                     std::optional<double> timecodeRate)
{
  // Guards the division below; a negative count gives no time of day, so no rows are added.
  if (sampleRate <= 0 || samples < 0)
    return;
  // For example, 172800000 samples at 48000 per second give 3600 seconds.
  const double seconds = static_cast<double>(samples) / sampleRate;
  entry.addContentItem(localized("Doctor_bext_timeReferenceSeconds"), "", fmt::format("{:.6f} s", seconds), false);
  entry.addContentItem(localized("Doctor_bext_timeOfDay"), "", clockTime(seconds), false);
  // Without a positive timecode rate only this row is left out.
  if (timecodeRate && *timecodeRate > 0)
    entry.addContentItem(localized("Doctor_bext_timecode"), "", timecode(seconds, *timecodeRate), false);
}

}  // namespace auscult
