/*
 * Parses an iXML chunk with pugixml and does two things in one pass: adds a row for each known
 * field, and stores in IXMLFacts the values that can be compared with the audio later. addRows
 * strips the padding, stops at a blank chunk, parses, and hands the root to addFieldRows. A parse
 * error does not stop the rows; it adds a warning with a line and column, and the full text is
 * still the last row.
 */
#include "doctors/IXMLSummary.h"

#include "chart/ChartEntry.h"
#include "chart/ChartEntryLevel.h"
#include "chart/Html.h"
#include "doctors/Doctor.h"
#include "doctors/MetadataText.h"

#include <charconv>
#include <fmt/format.h>
#include <pugixml.hpp>

namespace auscult {
namespace {

// Accepts a number only when it fills the whole trimmed text: " 48000 " gives 48000, while "48000
// Hz", an empty text or a value too large for Number gives nullopt. For unsigned types a minus
// sign fails too, so a negative value is never wrapped into a large one.
template <typename Number>
std::optional<Number> numberIn(std::string_view text)
{
  text = trimmed(text);
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// "25", "25/1", "30000/1001" or "29.97".
std::optional<double> frameRateIn(std::string_view text)
{
  // "30000/1001" splits into 30000 and 1001 and gives about 29.97. A second slash stays in the
  // denominator, which then fails to parse, and a zero denominator is refused before the division.
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos)
    return numberIn<double>(text);
  const auto numerator = numberIn<double>(text.substr(0, slash));
  const auto denominator = numberIn<double>(text.substr(slash + 1));
  if (!numerator || !denominator || *denominator == 0)
    return std::nullopt;
  return *numerator / *denominator;
}

// A missing child gives an empty text, not an error, since pugixml answers a lookup on a null node
// with "". The view points into the document's memory and must not outlive it.
std::string_view textOf(pugi::xml_node node, const char* child)
{
  return node.child(child).text().as_string();
}

void addRow(ChartEntry& entry, std::string_view nameKey, std::string_view value)
{
  entry.addContentItem(localized(nameKey), "", htmlEscape(trimmed(value)), false);
}

// The fields of the document's root element BWFXML, where present.
void addFieldRows(ChartEntry& entry, pugi::xml_node root, IXMLFacts& facts)
{
  // Each table below fixes the order of its rows, whatever order the elements have in the
  // document. A null root, when BWFXML is missing, finds no child anywhere and so adds nothing.
  struct Field {
    const char* element;
    const char* nameKey;
  };
  static constexpr Field kFields[] = {
      {"PROJECT", "Doctor_iXML_project"}, {"SCENE", "Doctor_iXML_scene"},     {"TAKE", "Doctor_iXML_take"},
      {"TAPE", "Doctor_iXML_tape"},       {"CIRCLED", "Doctor_iXML_circled"}, {"NOTE", "Doctor_iXML_note"},
      {"UBITS", "Doctor_iXML_ubits"},     {"FILE_UID", "Doctor_iXML_fileUID"},
  };
  for (const Field& field : kFields) {
    if (pugi::xml_node node = root.child(field.element))
      addRow(entry, field.nameKey, node.text().as_string());
  }

  if (pugi::xml_node speed = root.child("SPEED")) {
    static constexpr Field kSpeed[] = {
        {"TIMECODE_RATE", "Doctor_iXML_timecodeRate"},
        {"TIMECODE_FLAG", "Doctor_iXML_timecodeFlag"},
        {"FILE_SAMPLE_RATE", "Doctor_iXML_fileSampleRate"},
        {"AUDIO_BIT_DEPTH", "Doctor_iXML_bitDepth"},
        {"TIMESTAMP_SAMPLE_RATE", "Doctor_iXML_timestampSampleRate"},
    };
    for (const Field& field : kSpeed) {
      if (pugi::xml_node node = speed.child(field.element))
        addRow(entry, field.nameKey, node.text().as_string());
    }
    // The facts are read apart from the rows: an element whose text is no number still has its
    // row, but leaves its fact unset.
    facts.timecodeRate = frameRateIn(textOf(speed, "TIMECODE_RATE"));
    // The test keeps a missing flag (unset) apart from one that is present but empty (an empty
    // string).
    if (speed.child("TIMECODE_FLAG"))
      facts.timecodeFlag = std::string(trimmed(textOf(speed, "TIMECODE_FLAG")));
    facts.fileSampleRate = numberIn<uint32_t>(textOf(speed, "FILE_SAMPLE_RATE"));
    facts.bitDepth = numberIn<uint32_t>(textOf(speed, "AUDIO_BIT_DEPTH"));
    const auto high = numberIn<uint32_t>(textOf(speed, "TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI"));
    const auto low = numberIn<uint32_t>(textOf(speed, "TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO"));
    if (high && low) {
      // The timestamp is stored as two 32-bit halves, and both are needed. The high half is
      // widened before the shift, as shifting a 32-bit value by 32 is undefined: high 1 and low 5
      // give 4294967301.
      facts.timestampSamples = (uint64_t{*high} << 32) | *low;
      entry.addContentItem(localized("Doctor_iXML_timestampSamples"), "", fmt::format("{}", *facts.timestampSamples),
                           false);
    }
  }

  if (pugi::xml_node tracks = root.child("TRACK_LIST")) {
    if (pugi::xml_node count = tracks.child("TRACK_COUNT")) {
      addRow(entry, "Doctor_iXML_trackCount", count.text().as_string());
      facts.trackCount = numberIn<uint32_t>(count.text().as_string());
    }
    // The row's number is the track's place in the list, not its CHANNEL_INDEX: a first track with
    // index 3 and name Boom is row 1 with the value "3: Boom".
    int number = 0;
    for (pugi::xml_node track : tracks.children("TRACK")) {
      ++number;
      const std::string value = fmt::format("{}: {}", trimmed(textOf(track, "CHANNEL_INDEX")),
                                            trimmed(textOf(track, "NAME")));
      entry.addContentItem(localizedFormat("Doctor_iXML_track", number), "", htmlEscape(value), false);
    }
  }

  if (pugi::xml_node set = root.child("FILE_SET")) {
    static constexpr Field kSet[] = {
        {"FAMILY_UID", "Doctor_iXML_familyUID"},
        {"TOTAL_FILES", "Doctor_iXML_totalFiles"},
        {"FILE_SET_INDEX", "Doctor_iXML_fileSetIndex"},
    };
    for (const Field& field : kSet) {
      if (pugi::xml_node node = set.child(field.element))
        addRow(entry, field.nameKey, node.text().as_string());
    }
  }

  if (pugi::xml_node history = root.child("HISTORY")) {
    static constexpr Field kHistory[] = {
        {"ORIGINAL_FILENAME", "Doctor_iXML_originalFilename"},
        {"PARENT_FILENAME", "Doctor_iXML_parentFilename"},
        {"PARENT_UID", "Doctor_iXML_parentUID"},
    };
    for (const Field& field : kHistory) {
      if (pugi::xml_node node = history.child(field.element))
        addRow(entry, field.nameKey, node.text().as_string());
    }
  }
}

}  // namespace

TextPlace placeOfOffset(std::string_view text, uint64_t offset)
{
  TextPlace place;
  const uint64_t end = std::min<uint64_t>(offset, text.size());
  for (uint64_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
  return place;
}

void IXMLSummary::addRows(ChartEntry& entry, std::string_view text, IXMLFacts& facts)
{
  // Writers pad the chunk with NULs (and some end it with one).
  const size_t end = text.find_last_not_of('\0');
  // A chunk of nothing but NULs becomes an empty view and takes the blank path below.
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);

  // A chunk left blank (reserved room, never filled) holds no document to
  // judge.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    entry.addContentItem(localized("Doctor_iXML_document"), "", "", false);
    return;
  }
  pugi::xml_document document;
  // No DOCTYPE is read (parse_doctype is off); the document is copied, as
  // the buffer is the caller's.
  const pugi::xml_parse_result result =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  // A document that breaks keeps the nodes read before the break.
  addFieldRows(entry, document.child("BWFXML"), facts);
  if (!result) {
    // A negative offset is raised to 0 before the cast, which would otherwise turn it into a huge
    // one and point at the end of the text.
    const TextPlace place = placeOfOffset(text, static_cast<uint64_t>(std::max<ptrdiff_t>(result.offset, 0)));
    Doctor::flagWithNote(entry,
                         localizedFormat("Doctor_iXML_error_malformed", place.line, place.column,
                                         htmlEscape(result.description())),
                         ChartEntryLevelWarning);
  }
  entry.addContentItem(localized("Doctor_iXML_document"), "", MetadataText(text).html(), false);
}

}  // namespace auscult
