/*
 * Draws the rows of an iXML document that has already been parsed into an IXML value. Fields are
 * shown in the order the parser left them, each named through a lookup of its path. A malformed
 * document keeps its field rows and gains a warning after them, and the document's whole text is
 * the last row.
 */
#include "doctors/MetadataRows.h"

#include "chart/ChartEntryLevel.h"
#include "chart/Html.h"
#include "chart/RowFlags.h"
#include "metadata/MetadataText.h"

#include <string_view>
#include <utility>

namespace auscult {
namespace {

// The row names of the document's fields, by their path.
constexpr std::pair<std::string_view, std::string_view> kFieldKeys[] = {
    {"PROJECT", "Doctor_iXML_project"},
    {"SCENE", "Doctor_iXML_scene"},
    {"TAKE", "Doctor_iXML_take"},
    {"TAPE", "Doctor_iXML_tape"},
    {"CIRCLED", "Doctor_iXML_circled"},
    {"NOTE", "Doctor_iXML_note"},
    {"UBITS", "Doctor_iXML_ubits"},
    {"FILE_UID", "Doctor_iXML_fileUID"},
    {"SPEED/TIMECODE_RATE", "Doctor_iXML_timecodeRate"},
    {"SPEED/TIMECODE_FLAG", "Doctor_iXML_timecodeFlag"},
    {"SPEED/FILE_SAMPLE_RATE", "Doctor_iXML_fileSampleRate"},
    {"SPEED/AUDIO_BIT_DEPTH", "Doctor_iXML_bitDepth"},
    {"SPEED/TIMESTAMP_SAMPLE_RATE", "Doctor_iXML_timestampSampleRate"},
    {"SPEED/TIMESTAMP_SAMPLES_SINCE_MIDNIGHT", "Doctor_iXML_timestampSamples"},
    {"TRACK_LIST/TRACK_COUNT", "Doctor_iXML_trackCount"},
    {"TRACK_LIST/TRACK", "Doctor_iXML_track"},
    {"FILE_SET/FAMILY_UID", "Doctor_iXML_familyUID"},
    {"FILE_SET/TOTAL_FILES", "Doctor_iXML_totalFiles"},
    {"FILE_SET/FILE_SET_INDEX", "Doctor_iXML_fileSetIndex"},
    {"HISTORY/ORIGINAL_FILENAME", "Doctor_iXML_originalFilename"},
    {"HISTORY/PARENT_FILENAME", "Doctor_iXML_parentFilename"},
    {"HISTORY/PARENT_UID", "Doctor_iXML_parentUID"},
};

// Matches the whole path, case included, by a linear search: "SPEED/TIMECODE_RATE" is found,
// "TIMECODE_RATE" is not. An unlisted path gives an empty key, which the caller passes on as the
// row's name, so a new field needs its entry in kFieldKeys.
std::string_view keyOf(std::string_view path)
{
  for (const auto& [fieldPath, key] : kFieldKeys) {
    if (fieldPath == path)
      return key;
  }
  return {};
}

}  // namespace

void addIXMLRows(ChartEntry& entry, const IXML& ixml)
{
  if (ixml.blank) {
    entry.addContentItem(localized("Doctor_iXML_document"), "", "", false);
    return;
  }
  for (const IXMLField& field : ixml.fields) {
    const std::string_view key = keyOf(field.path);
    // A number above 0 goes into the row's name, which keeps repeated fields apart: number 2 is
    // formatted into the name, 0 leaves the plain one.
    entry.addContentItem(field.number > 0 ? localizedFormat(key, field.number) : localized(key), "",
                         htmlEscape(field.text), false);
  }
  if (ixml.malformed) {
    // The reason is escaped here because the note is shown as HTML, like the field values above.
    flagRowWithNote(entry,
                    localizedFormat("Doctor_iXML_error_malformed", ixml.malformed->place.line,
                                    ixml.malformed->place.column, htmlEscape(ixml.malformed->reason)),
                    ChartEntryLevelWarning);
  }
  entry.addContentItem(localized("Doctor_iXML_document"), "", MetadataText(ixml.document).html(), false);
}

}  // namespace auscult
