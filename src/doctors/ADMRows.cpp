/*
 * Turns ADM metadata that is already parsed into chart rows and warnings; the functions take
 * finished structures and read no bytes of the file themselves. The compressed document's function
 * ends in the plain document's, so XML stored either way gets the same count rows. Figures that
 * disagree are still shown, with a warning beside them.
 */
#include "doctors/MetadataRows.h"

#include "chart/ChartEntryLevel.h"
#include "chart/Html.h"
#include "chart/RowFlags.h"
#include "metadata/ChunkRecordCap.h"

#include <fmt/format.h>
#include <iterator>

namespace auscult {

void addChnaRows(ChartEntry& entry, const Chna& chna)
{
  // The casts to int16_t below serve only the hex column: 40000 becomes -25536, the same 16 bits,
  // while the decimal text is made from the unsigned value.
  const uint16_t trackCount = chna.trackCount.value;
  const uint16_t uidCount = chna.uidCount.value;
  entry.addContentItem(localized("Doctor_chna_trackCount"),
                       ChartEntry::hexStringForShortValue(static_cast<int16_t>(trackCount)),
                       fmt::format("{}", trackCount), false, chna.trackCount.range);
  entry.addContentItem(localized("Doctor_chna_uidCount"), ChartEntry::hexStringForShortValue(static_cast<int16_t>(uidCount)),
                       fmt::format("{}", uidCount), chna.uidCountPastChunk, chna.uidCount.range);
  if (chna.uidCountPastChunk)
    flagRow(entry, "Doctor_chna_error_uidCountPastChunk", ChartEntryLevelWarning);

  for (const Chna::Entry& used : chna.entries) {
    // The UID and the two format references are text, so the joined value is escaped before it
    // enters the page.
    const std::string value = fmt::format("{}: {}, {}, {}", used.track.trackIndex, used.track.uid, used.trackFormat,
                                          used.packFormat);
    entry.addContentItem(localizedFormat("Doctor_chna_entry", used.number), ChartEntry::hexStringForData(used.bytes.value),
                         htmlEscape(value), false, used.bytes.range);
  }
  addRecordsLeftOutRow(entry, chna.entriesLeftOut);
  if (chna.countsDisagree()) {
    entry.addContentItem(localized("Doctor_chna_countsDisagree"), "",
                         localizedFormat("Doctor_chna_countsDisagree_value", chna.tracks.size(),
                                         chna.distinctTrackIndexes)
                             .text,
                         true);
    flagRow(entry, "Doctor_chna_error_countsDisagree", ChartEntryLevelWarning);
  }
}

void addADMDocumentRows(ChartEntry& entry, const ADMDocument& document)
{
  static constexpr std::string_view kCountKeys[] = {"Doctor_ADM_programmes", "Doctor_ADM_contents",
                                                    "Doctor_ADM_objects", "Doctor_ADM_packFormats",
                                                    "Doctor_ADM_trackUIDs"};
  // kCountKeys[i] labels counts[i], so the keys must keep the order of kCountedElements; the
  // assertion catches a differing length but not two keys swapped.
  static_assert(std::size(kCountKeys) == std::size(ADMDocument::kCountedElements));
  for (size_t i = 0; i < std::size(kCountKeys); ++i)
    entry.addContentItem(localized(kCountKeys[i]), "", fmt::format("{}", document.counts[i]), false);
  if (document.malformed) {
    flagRowWithNote(entry,
                    localizedFormat("Doctor_ADM_error_malformed", document.malformed->place.line,
                                    document.malformed->place.column, htmlEscape(document.malformed->reason)),
                    ChartEntryLevelWarning);
  }
}

void addCompressedADMRows(ChartEntry& entry, const CompressedADM& compressed)
{
  if (compressed.version) {
    // The hex column wants bytes, so the number is split again, low byte first: version 0x0102
    // gives 02 01.
    const uint8_t bytes[] = {static_cast<uint8_t>(*compressed.version & 0xFF),
                             static_cast<uint8_t>(*compressed.version >> 8)};
    entry.addContentItem(localized("Doctor_bxml_version"), ChartEntry::hexStringForBytes(bytes, 2),
                         fmt::format("{}", *compressed.version), false);
  }
  // Tested before the inflated size, so a document over the limit gets a plain row naming that
  // limit and no warning about failed inflation.
  if (compressed.tooLarge) {
    entry.addContentItem(localized("Doctor_ADM_notSummarised"), "", fmt::format("{}", ADMDocument::kMostXMLBytes),
                         false);
    return;
  }
  // Returning here keeps the counts of a document that was never inflated off the chart.
  if (!compressed.inflatedSize) {
    flagRow(entry, "Doctor_bxml_error_notInflated", ChartEntryLevelWarning);
    return;
  }
  entry.addContentItem(localized("Doctor_bxml_inflatedSize"), "", fmt::format("{}", *compressed.inflatedSize), false);
  addADMDocumentRows(entry, compressed.document);
}

}  // namespace auscult
