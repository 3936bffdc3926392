#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// The line and column (both from 1) of OFFSET in TEXT.
struct TextPlace {
  uint64_t line = 1;
  uint64_t column = 1;
};
TextPlace placeOfOffset(std::string_view text, uint64_t offset);

// Where and why an XML document stops being well formed.
struct XMLSyntaxError {
  TextPlace place;
  std::string reason;  // the parser's words, plain text
};

// What an iXML document says of the audio.
struct IXMLFacts {
  std::optional<double> timecodeRate;  // frames a second
  std::optional<std::string> timecodeFlag;  // "DF" or "NDF"
  std::optional<uint32_t> fileSampleRate;
  std::optional<uint32_t> bitDepth;
  std::optional<uint64_t> timestampSamples;  // since midnight
  std::optional<uint32_t> trackCount;
};

// One production field of the document, named by its element's path below
// the root ("PROJECT", "SPEED/TIMECODE_RATE", "TRACK_LIST/TRACK"); its text
// trimmed. A track's text is "CHANNEL_INDEX: NAME", NUMBER counting the
// tracks from 1; SPEED/TIMESTAMP_SAMPLES_SINCE_MIDNIGHT joins the _HI and _LO
// elements into one number.
struct IXMLField {
  std::string_view path;
  std::string text;
  uint32_t number = 0;
};

// An iXML document, parsed with pugixml (which reads no DTD, expands no
// entity but the five predefined and character references, and opens
// nothing): its production fields in document order of their kinds, what
// it says of the audio, where a malformed document breaks (the fields
// before the break still read), and the document's text.
struct IXML {
  // The most of a chunk read as a document: iXML is a few kilobytes.
  static constexpr uint64_t kMostBytesRead = 4 * 1024 * 1024;

  // A chunk left blank (reserved room, never filled) holds no document.
  bool blank = false;
  std::vector<IXMLField> fields;
  IXMLFacts facts;
  std::optional<XMLSyntaxError> malformed;
  // The text without the NULs writers pad the chunk with.
  std::string document;

  // TEXT: the chunk's bytes.
  static IXML decode(std::string_view text);
};

// TEXT without the NUL bytes after its end.
std::string_view withoutTrailingNULs(std::string_view text);

}  // namespace auscult
