/*
 * Turns an already parsed bext chunk into rows of a chart entry. addBextRows sets the order: text
 * fields, time reference, version, UMID, loudness and, where there is one, the coding history,
 * with small helpers for the groups. Rows for stored fields carry the field's byte range and its
 * raw value in hex; rows derived from them carry neither. addBextTimeRows is a separate step,
 * because it needs a sample rate, which its caller passes in.
 */
#include "doctors/MetadataRows.h"

#include "chart/ChartEntry.h"
#include "chart/ChartEntryLevel.h"
#include "chart/Html.h"
#include "chart/RowFlags.h"
#include "doctors/RIFFChunkReaders.h"
#include "metadata/MetadataText.h"
#include "metadata/TimeText.h"

#include <fmt/format.h>
#include <iterator>

namespace auscult {
namespace {

void addTextRow(ChartEntry& entry, std::string_view nameKey, const BytesField& field, std::string suffix = {})
{
  // The suffix joins the readable text only; the hex column still shows just the field's own
  // bytes.
  entry.addContentItem(localized(nameKey), ChartEntry::hexStringForData(field.value),
                       metadataTextValue(field.value) + suffix, false, field.range);
}

std::string hexValue(const std::vector<uint8_t>& bytes)
{
  std::string text;
  for (const uint8_t byte : bytes)
    text += fmt::format("{:02X}", byte);
  return text;
}

std::string_view umidKindKey(UMIDKind kind)
{
  switch (kind) {
  case UMIDKind::reserved:
    return "Doctor_bext_umid_reserved";
  case UMIDKind::basic:
    return "Doctor_bext_umid_basic";
  case UMIDKind::extended:
    return "Doctor_bext_umid_extended";
  case UMIDKind::other:
    return "Doctor_bext_umid_other";
  // Leaves the switch for the shared return below, which also gives a value outside the
  // enumerators a valid key.
  case UMIDKind::notSet:
    break;
  }
  return "Doctor_bext_umid_notSet";
}

// The rows' names of the UMID's parts, in the order of Bext::umidParts.
constexpr std::string_view kUMIDPartKeys[] = {
    "Doctor_bext_umid_universalLabel", "Doctor_bext_umid_length",
    "Doctor_bext_umid_instanceNumber", "Doctor_bext_umid_materialNumber",
    "Doctor_bext_umid_timeDate",       "Doctor_bext_umid_spatialCoordinates",
    "Doctor_bext_umid_country",        "Doctor_bext_umid_organisation",
    "Doctor_bext_umid_user",
};
// A part added to either list without a name here stops the build. Only the counts are compared,
// so a changed order would pass and put names on the wrong parts.
static_assert(std::size(kUMIDPartKeys) == std::size(Bext::kUMIDBasicParts) + std::size(Bext::kUMIDSourcePack));

// The rows' names of the loudness values, in the order of Bext::loudness.
constexpr std::string_view kLoudnessKeys[] = {
    "Doctor_bext_loudnessValue",        "Doctor_bext_loudnessRange",       "Doctor_bext_maxTruePeakLevel",
    "Doctor_bext_maxMomentaryLoudness", "Doctor_bext_maxShortTermLoudness",
};

void addUMIDRows(ChartEntry& entry, const Bext& bext, std::string_view umidKey)
{
  entry.addContentItem(localized(umidKey), ChartEntry::hexStringForData(bext.umid.value),
                       QORLocalizedString(umidKindKey(bext.umidKind)), false, bext.umid.range);
  // Bounded by both lists: fewer parts give fewer rows, and parts beyond the names are left out
  // rather than read past the array's end.
  for (size_t i = 0; i < bext.umidParts.size() && i < std::size(kUMIDPartKeys); ++i) {
    const BytesField& part = bext.umidParts[i];
    entry.addContentItem(localized(kUMIDPartKeys[i]), ChartEntry::hexStringForData(part.value),
                         hexValue(part.value), false, part.range);
  }
}

// Signed 16-bit values in hundredths; 0x7FFF means the value was not measured.
void addLoudnessRows(ChartEntry& entry, const Bext& bext)
{
  for (size_t i = 0; i < bext.loudness.size() && i < std::size(kLoudnessKeys); ++i) {
    const Bext::Loudness& value = bext.loudness[i];
    const int16_t raw = value.hundredths.value;
    // The marker is tested before the division, or 0x7FFF would read as a measured 327.67. A raw
    // -2300 is shown as -23.00 and its unit.
    const std::string shown = raw == Bext::kLoudnessNotSet ? QORLocalizedString("Doctor_bext_notSet")
                                                           : fmt::format("{:.2f} {}", raw / 100.0, value.unit);
    entry.addContentItem(localized(kLoudnessKeys[i]), ChartEntry::hexStringForShortValue(raw), shown, false,
                         value.hundredths.range);
  }
}

void addCodingHistoryRows(ChartEntry& entry, const CodingHistory& history)
{
  // The part rows follow the order of this table, not the order in the line, and a part whose
  // letter is not listed gets no row of its own; it still shows in the line's full text.
  static constexpr std::pair<char, std::string_view> kPartKeys[] = {
      {'A', "Doctor_bext_historyPart_algorithm"}, {'F', "Doctor_bext_historyPart_frequency"},
      {'B', "Doctor_bext_historyPart_bitRate"},   {'W', "Doctor_bext_historyPart_wordLength"},
      {'M', "Doctor_bext_historyPart_mode"},      {'T', "Doctor_bext_historyPart_text"},
  };
  int number = 0;
  for (const CodingHistoryLine& line : history.lines) {
    ++number;
    // The full line comes first, then its parts under the same number, counted from 1, so that the
    // parts of several lines can be told apart.
    entry.addContentItem(localizedFormat("Doctor_bext_historyLine", number), "", htmlEscape(line.text), false);
    for (const auto& [letter, key] : kPartKeys) {
      const auto part = line.parts.find(letter);
      if (part != line.parts.end())
        entry.addContentItem(localizedFormat(key, number), "", htmlEscape(part->second), false);
    }
  }
}

}  // namespace

void addBextRows(ChartEntry& entry, const Bext& bext, const RIFFChunkRowKeys& keys)
{
  addTextRow(entry, keys.bextDescription, bext.description);
  // These pairs come from the description shown just above, so they have no hex or range of their
  // own. Keys and values are text from the file and are escaped before they reach the chart.
  for (const auto& [key, value] : bext.descriptionPairs)
    entry.addContentItem(LocalizedText(htmlEscape(key)), "", htmlEscape(value), false);
  addTextRow(entry, keys.bextOriginator, bext.originator);
  addTextRow(entry, keys.bextOriginatorReference, bext.originatorReference);
  addTextRow(entry, keys.bextOriginationDate, bext.originationDate);
  addTextRow(entry, keys.bextOriginationTime, bext.originationTime);
  entry.addContentItem(localized(keys.bextTimeReference),
                       ChartEntry::hexStringForLongLongValue(bext.timeReference.value),
                       fmt::format("{}", bext.timeReference.value), false, bext.timeReference.range);

  const uint16_t version = bext.version.value;
  // The cast only suits the hex helper's signed parameter; the decimal text uses the unsigned
  // value, so 65535 does not read as -1.
  entry.addContentItem(localized("Doctor_bext_version"),
                       ChartEntry::hexStringForShortValue(static_cast<int16_t>(version)), fmt::format("{}", version),
                       bext.versionUnknown(), bext.version.range);
  // The call names no row, so it comes right after the version's row and before the next one is
  // added.
  if (bext.versionUnknown())
    flagRowWithNote(entry, localizedFormat("Doctor_bext_version_error_unknown", version), ChartEntryLevelWarning);
  addUMIDRows(entry, bext, keys.bextSMPTEUMID);
  addLoudnessRows(entry, bext);

  if (bext.hasCodingHistory) {
    // The dots tell the reader that the history goes on past the bytes held here.
    addTextRow(entry, keys.bextCodingHistory, bext.codingHistoryBytes, bext.codingHistoryCut ? "..." : "");
    addCodingHistoryRows(entry, bext.codingHistory);
  }
}

void addBextTimeRows(ChartEntry& entry, int64_t samples, double sampleRate, std::optional<double> timecodeRate)
{
  // Guards the division below and keeps negative times out of the clock and timecode; no row at
  // all is added then. With 172800000 samples at 48000 Hz the result is 3600 seconds.
  if (sampleRate <= 0 || samples < 0)
    return;
  const double seconds = static_cast<double>(samples) / sampleRate;
  entry.addContentItem(localized("Doctor_bext_timeReferenceSeconds"), "", fmt::format("{:.6f} s", seconds), false);
  // A recording that started past midnight of its day counts on from it.
  const TimeOfDay time = timeOfDay(seconds);
  // For example, 90000 seconds are 25 hours, one day past midnight, so the clock gets the next-day
  // wording; from two days on the number of days is given too.
  const std::string shown = time.daysLater == 0   ? time.clock
                            : time.daysLater == 1 ? QORLocalizedFormat("Doctor_bext_timeOfDay_nextDay", time.clock)
                                                  : QORLocalizedFormat("Doctor_bext_timeOfDay_daysLater", time.clock,
                                                                       time.daysLater);
  entry.addContentItem(localized("Doctor_bext_timeOfDay"), "", shown, false);
  // Without a positive rate only this row is missing; the seconds and the time of day are already
  // added.
  if (timecodeRate && *timecodeRate > 0)
    entry.addContentItem(localized("Doctor_bext_timecode"), "", timecode(seconds, *timecodeRate), false);
}

}  // namespace auscult
