/*
 * Parses an iXML chunk into a list of fields for display and a set of numbers for comparison with
 * the audio. Decoding strips the NUL padding, stops at a blank text, lets pugixml build the tree,
 * and then reads fields from whatever tree there is, even after a syntax error. Texts are copied
 * out of the tree, which is gone when decoding returns. A value that isn't a number still appears
 * as a field, but its fact stays unset.
 */
#include "metadata/IXML.h"

#include "metadata/MetadataText.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <pugixml.hpp>

namespace auscult {
namespace {

// Blanks around the number are accepted, but anything else left over is not: " 24 " gives 24, "24
// bit" gives nothing.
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
  // With a slash both sides must be numbers and the divisor not zero: "30000/1001" gives about
  // 29.97, "25/0" gives nothing.
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos)
    return numberIn<double>(text);
  const auto numerator = numberIn<double>(text.substr(0, slash));
  const auto denominator = numberIn<double>(text.substr(slash + 1));
  if (!numerator || !denominator || *denominator == 0)
    return std::nullopt;
  return *numerator / *denominator;
}

// A missing child gives an empty text, since pugixml's null nodes can be queried. The view points
// into the document's memory, so it must be used or copied while the document lives.
std::string_view textOf(pugi::xml_node node, const char* child)
{
  return node.child(child).text().as_string();
}

// The fields of the element GROUP of the root (the root itself when empty),
// each where present.
void addGroup(IXML& ixml, pugi::xml_node root, std::string_view group, std::initializer_list<std::string_view> paths)
{
  // For a missing group this is a null node, whose children are null too, so nothing is added.
  const pugi::xml_node parent = group.empty() ? root : root.child(std::string(group).c_str());
  for (const std::string_view path : paths) {
    // Cuts the group and its slash off: "SPEED/TIMECODE_RATE" loses 6 characters and leaves
    // "TIMECODE_RATE". The field keeps the full path as a view, so the paths passed in must
    // outlive it; the callers here pass string literals.
    const std::string element(group.empty() ? path : path.substr(group.size() + 1));
    if (pugi::xml_node node = parent.child(element.c_str()))
      ixml.fields.push_back({path, std::string(trimmed(node.text().as_string()))});
  }
}

// The fields of the document's root element BWFXML, where present.
void readFields(IXML& ixml, pugi::xml_node root)
{
  addGroup(ixml, root, "", {"PROJECT", "SCENE", "TAKE", "TAPE", "CIRCLED", "NOTE", "UBITS", "FILE_UID"});

  if (pugi::xml_node speed = root.child("SPEED")) {
    addGroup(ixml, root, "SPEED",
             {"SPEED/TIMECODE_RATE", "SPEED/TIMECODE_FLAG", "SPEED/FILE_SAMPLE_RATE", "SPEED/AUDIO_BIT_DEPTH",
              "SPEED/TIMESTAMP_SAMPLE_RATE"});
    IXMLFacts& facts = ixml.facts;
    facts.timecodeRate = frameRateIn(textOf(speed, "TIMECODE_RATE"));
    // The test tells an absent element, which leaves the flag unset, from an empty one, which sets
    // it to an empty text.
    if (speed.child("TIMECODE_FLAG"))
      facts.timecodeFlag = std::string(trimmed(textOf(speed, "TIMECODE_FLAG")));
    facts.fileSampleRate = numberIn<uint32_t>(textOf(speed, "FILE_SAMPLE_RATE"));
    facts.bitDepth = numberIn<uint32_t>(textOf(speed, "AUDIO_BIT_DEPTH"));
    const auto high = numberIn<uint32_t>(textOf(speed, "TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI"));
    const auto low = numberIn<uint32_t>(textOf(speed, "TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO"));
    // Half a timestamp would be a wrong number, so both halves are required.
    if (high && low) {
      // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1 and low 5
      // give 4294967301.
      facts.timestampSamples = (uint64_t{*high} << 32) | *low;
      ixml.fields.push_back({"SPEED/TIMESTAMP_SAMPLES_SINCE_MIDNIGHT", fmt::format("{}", *facts.timestampSamples)});
    }
  }

  if (pugi::xml_node tracks = root.child("TRACK_LIST")) {
    if (pugi::xml_node count = tracks.child("TRACK_COUNT")) {
      ixml.fields.push_back({"TRACK_LIST/TRACK_COUNT", std::string(trimmed(count.text().as_string()))});
      ixml.facts.trackCount = numberIn<uint32_t>(count.text().as_string());
    }
    uint32_t number = 0;
    for (pugi::xml_node track : tracks.children("TRACK")) {
      // Counts TRACK elements by their place, whatever CHANNEL_INDEX or TRACK_COUNT says.
      ++number;
      ixml.fields.push_back({"TRACK_LIST/TRACK",
                             fmt::format("{}: {}", trimmed(textOf(track, "CHANNEL_INDEX")), trimmed(textOf(track, "NAME"))),
                             number});
    }
  }

  addGroup(ixml, root, "FILE_SET", {"FILE_SET/FAMILY_UID", "FILE_SET/TOTAL_FILES", "FILE_SET/FILE_SET_INDEX"});
  addGroup(ixml, root, "HISTORY",
           {"HISTORY/ORIGINAL_FILENAME", "HISTORY/PARENT_FILENAME", "HISTORY/PARENT_UID"});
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

std::string_view withoutTrailingNULs(std::string_view text)
{
  // NULs inside the text stay; a text of nothing but NULs becomes empty.
  const size_t end = text.find_last_not_of('\0');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

IXML IXML::decode(std::string_view text)
{
  IXML ixml;
  // Writers pad the chunk with NULs (and some end it with one).
  text = withoutTrailingNULs(text);
  // Tested after the NULs are gone, so blanks followed by padding also count as blank.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    ixml.blank = true;
    return ixml;
  }
  pugi::xml_document document;
  // No DOCTYPE is read (parse_doctype is off); the document is copied, as
  // the buffer is the caller's.
  const pugi::xml_parse_result result =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  // A document that breaks keeps the nodes read before the break.
  readFields(ixml, document.child("BWFXML"));
  // A negative offset is raised to 0 before the cast, which would otherwise make it huge.
  // Stripping cut the end alone, so offsets still fit the text.
  if (!result)
    ixml.malformed = XMLSyntaxError{placeOfOffset(text, static_cast<uint64_t>(std::max<ptrdiff_t>(result.offset, 0))),
                              result.description()};
  ixml.document = std::string(text);
  return ixml;
}

}  // namespace auscult
