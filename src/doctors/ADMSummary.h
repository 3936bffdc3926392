#pragma once

#include "doctors/ChunkFieldReader.h"
#include "doctors/MetadataFacts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

class ChartEntry;

// The chunks of broadcast WAVE for object-based audio (ADM):
//   chna  a track count and a UID count (16-bit each), then 40-byte entries:
//         track index (16-bit, from 1), track UID (12 characters), track
//         format reference (14), pack format reference (11), a pad byte;
//   axml  the ADM document, XML;
//   bxml  the same document compressed with zlib (after a 2-byte version
//         where the stream does not start at once).
class ADMSummary {
public:
  static constexpr uint64_t kChnaEntrySize = 40;
  // The most XML read or inflated and parsed: a parsed document takes
  // several times its size, and diagnosis stays within its memory. A larger
  // document is not summarised (and not a finding).
  static constexpr uint64_t kMostXMLBytes = 4 * 1024 * 1024;

  static void addChnaRows(ChartEntry& entry, ChunkFieldReader& fields, MetadataFacts& facts);
  // The summary of an ADM document: counts of its programmes, contents,
  // objects, pack formats and track UIDs, the UIDs kept for the chna check.
  // Malformed XML is flagged with its line and column.
  static void addXMLRows(ChartEntry& entry, std::string_view xml, MetadataFacts& facts);
  static void addCompressedXMLRows(ChartEntry& entry, const std::vector<uint8_t>& bytes, MetadataFacts& facts);

  // The bytes a zlib or gzip stream inflates to; nothing when the stream is
  // damaged or inflates to more than LIMIT bytes (then TOO_LARGE is set).
  static std::optional<std::string> inflated(const uint8_t* data, size_t size, uint64_t limit,
                                             bool* tooLarge = nullptr);
};

}  // namespace auscult
