#pragma once

#include "doctors/MetadataFacts.h"

#include <cstdint>
#include <string_view>

namespace auscult {

class ChartEntry;

// An iXML document, parsed with pugixml (which reads no DTD, expands no
// entity but the five predefined and character references, and opens
// nothing): the production fields as rows, the whole document as the last
// row, and a malformed document flagged with the line and column where it
// breaks, the fields before the break still shown.
class IXMLSummary {
public:
  // The most of a chunk read as a document: iXML is a few kilobytes.
  static constexpr uint64_t kMostBytesRead = 4 * 1024 * 1024;

  // Adds the rows of the document TEXT (the chunk's bytes) to ENTRY and
  // what it says of the audio to FACTS.
  static void addRows(ChartEntry& entry, std::string_view text, IXMLFacts& facts);
};

// The line and column (both from 1) of OFFSET in TEXT.
struct TextPlace {
  uint64_t line = 1;
  uint64_t column = 1;
};
TextPlace placeOfOffset(std::string_view text, uint64_t offset);

}  // namespace auscult
